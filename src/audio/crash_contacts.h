// Which contacts are heard as a crash: one per knock. A van held against a hut or the van
// ahead touches, bounces and touches again several times a second; each of those touches is
// the same knock, and only the first is heard. Game thread; fixed storage, no allocation.
#pragma once

#include <cstdint>

#include "core/types.h"

// A contact as the race reports it: the van, and the other van (or -1 and the object's kind
// and index).
struct CrashContact {
    int32_t van = 0;
    int32_t otherVan = -1;
    int32_t objectKind = 0;
    int32_t objectIndex = 0;
    Vec3 vanAt;             // where the van stood when they touched
    bool began = false;     // they were apart in the frame before
    float closingSpeed = 0; // units a second
};

// A contact that ends and begins again within kCrashSameSeconds, or within kCrashSameUnits of
// where it last touched, is the same knock. A hard knock of the same contact is heard again
// once kCrashRepeatSeconds have passed since it was last heard.
constexpr float kCrashSameSeconds = 1.0f;
constexpr float kCrashSameUnits = 4.0f;
constexpr float kCrashRepeatSeconds = 3.0f;
// Contacts untouched this long are forgotten: the next touch there is a new knock.
constexpr float kCrashForgetSeconds = 10.0f;

class CrashContacts {
public:
    // Every contact frame of every contact, in the order of the frames. True when this one is
    // to be heard as a crash.
    bool Heard(const CrashContact& contact, float now);
    // A restart: the vans stand apart on the grid.
    void Clear() { count_ = 0; }

private:
    struct Entry {
        int32_t a = 0, b = 0; // the two parties, the lower first; objects above the vans
        Vec3 at;              // where the van stood at the last touch
        float lastTouch = 0;
        float lastHeard = 0;
    };
    static constexpr int kCapacity = 32;
    Entry entries_[kCapacity];
    int count_ = 0;
};
