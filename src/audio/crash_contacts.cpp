// One crash per knock: the contacts heard recently, by who touched whom.
#include "audio/crash_contacts.h"

#include "audio/sound.h"

namespace {

// The parties of a contact as two numbers: vans are 0 .. 255, an object is 256 and above.
void Parties(const CrashContact& c, int32_t& a, int32_t& b) {
    if (c.otherVan >= 0) {
        a = c.van < c.otherVan ? c.van : c.otherVan;
        b = c.van < c.otherVan ? c.otherVan : c.van;
        return;
    }
    a = c.van;
    b = 256 + (c.objectKind & 0xFF) * 65536 + (c.objectIndex & 0xFFFF);
}

float SquaredDistance(const Vec3& p, const Vec3& q) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool CrashContacts::Heard(const CrashContact& contact, float now) {
    int32_t a = 0, b = 0;
    Parties(contact, a, b);
    // A hard knock while pressed together sounds as a new contact would.
    const bool knock = contact.began || contact.closingSpeed >= kCrashHardKnock;
    Entry* found = nullptr;
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].a == a && entries_[i].b == b) {
            found = &entries_[i];
            break;
        }
    }
    Entry* stale = nullptr;
    if (found != nullptr && !(now - found->lastTouch <= kCrashForgetSeconds)) {
        stale = found; // long apart (or the clock went back): a new knock, in the same place
        found = nullptr;
    }
    if (found == nullptr) {
        if (!knock) {
            return false; // touching since before we listened: nothing began
        }
        int slot = 0;
        if (stale != nullptr) {
            slot = static_cast<int>(stale - entries_);
        } else if (count_ < kCapacity) {
            slot = count_++;
        } else {
            for (int i = 1; i < kCapacity; ++i) { // the longest untouched makes room
                if (entries_[i].lastTouch < entries_[slot].lastTouch) {
                    slot = i;
                }
            }
        }
        entries_[slot] = Entry{a, b, contact.vanAt, now, now};
        return true;
    }
    Entry& e = *found;
    const bool same = !contact.began || now - e.lastTouch <= kCrashSameSeconds ||
                      SquaredDistance(contact.vanAt, e.at) <= kCrashSameUnits * kCrashSameUnits;
    e.lastTouch = now;
    e.at = contact.vanAt;
    if (!knock) {
        return false;
    }
    if (same &&
        !(contact.closingSpeed >= kCrashHardKnock && now - e.lastHeard >= kCrashRepeatSeconds)) {
        return false;
    }
    e.lastHeard = now;
    return true;
}
