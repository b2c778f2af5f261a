// One crash per knock: a van held against a hut or the van ahead touches again and again, and
// is heard once; a new knock is heard again.
#include <gtest/gtest.h>

#include <vector>

#include "audio/crash_contacts.h"
#include "audio/sound.h"

namespace {

constexpr float kFrame = 0.03f;

CrashContact Touch(int other, float x, bool began, float closing) {
    CrashContact c;
    c.van = 0;
    c.otherVan = other; // -1: the hut
    c.objectKind = 5;
    c.objectIndex = 2;
    c.vanAt = Vec3{x, 0, 40};
    c.began = began;
    c.closingSpeed = closing;
    return c;
}

// A van pinned for `seconds`: it touches for two frames, bounces off for eight (0.3 s) and
// touches again a little further along, some of the knocks hard. The times heard.
std::vector<float> Pinned(CrashContacts& contacts, int other, float start, float seconds) {
    std::vector<float> heard;
    int frame = 0;
    for (float t = start; t < start + seconds; t += kFrame, ++frame) {
        const int phase = frame % 10;
        if (phase >= 2) {
            continue; // apart
        }
        const float closing = phase == 0 ? (frame % 30 == 0 ? 35.0f : 12.0f) : 0.0f;
        if (contacts.Heard(Touch(other, 0.05f * (frame % 40), phase == 0, closing), t)) {
            heard.push_back(t);
        }
    }
    return heard;
}

TEST(CrashContacts, PinnedAgainstAHutOrAVanIsOneCrashInThreeSecondsAtMost) {
    for (int other : {-1, 1}) {
        SCOPED_TRACE(other);
        CrashContacts contacts;
        const std::vector<float> heard = Pinned(contacts, other, 100, 30);
        ASSERT_FALSE(heard.empty());
        EXPECT_FLOAT_EQ(heard[0], 100) << "the first touch is heard at once";
        for (size_t i = 1; i < heard.size(); ++i) {
            EXPECT_GE(heard[i] - heard[i - 1], 3.0f - 1e-3f) << "at " << heard[i];
        }
        EXPECT_LE(heard.size(), 11u);
    }
}

TEST(CrashContacts, ANewKnockIsHeardAgain) {
    struct Case {
        const char* name;
        float after; // seconds since the last touch
        float x;     // where the van stands now (it stood at 0)
        int other;   // the other party (-1: the hut of the first touch)
        float closing;
        bool heard;
    };
    const Case cases[] = {
        {"the same spot half a second later", 0.5f, 0, -1, 12, false},
        {"the same spot, later still", 4, 1, -1, 12, false},
        {"elsewhere, but within a second", 0.6f, 10, -1, 12, false},
        {"elsewhere after a second and more", 1.5f, 10, -1, 12, true},
        {"another van at once", 0.1f, 0, 2, 12, true},
        {"a hard knock long after the first", 3.5f, 0, -1, 35, true},
        {"the same spot, forgotten", 12, 0, -1, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashContacts contacts;
        ASSERT_TRUE(contacts.Heard(Touch(-1, 0, true, 12), 50));
        EXPECT_FALSE(contacts.Heard(Touch(-1, 0, false, 0), 50 + kFrame)); // still touching
        const float t = 50 + kFrame + c.after;
        EXPECT_EQ(contacts.Heard(Touch(c.other, c.x, true, c.closing), t), c.heard);
        // Whatever it was, the bounce after it is the same knock.
        EXPECT_FALSE(contacts.Heard(Touch(c.other, c.x, true, 12), t + 0.3f));
    }
    // A contact met already touching (never begun here) is heard only as a hard knock.
    CrashContacts contacts;
    EXPECT_FALSE(contacts.Heard(Touch(3, 0, false, 5), 1));
    EXPECT_TRUE(contacts.Heard(Touch(3, 0, false, kCrashHardKnock), 1 + kFrame));
}

TEST(CrashContacts, MoreContactsThanItHoldsStillHearEachNewOne) {
    CrashContacts contacts;
    auto object = [](int k, bool began) {
        CrashContact c = Touch(-1, static_cast<float>(10 * k), began, 12);
        c.objectIndex = k;
        return c;
    };
    for (int k = 0; k < 40; ++k) {
        EXPECT_TRUE(contacts.Heard(object(k, true), static_cast<float>(k) * 0.1f)) << k;
    }
    // The latest is still remembered; the first was pushed out by newer ones: new again.
    EXPECT_FALSE(contacts.Heard(object(39, true), 4.1f));
    EXPECT_TRUE(contacts.Heard(object(0, true), 4.2f));
}

} // namespace
