// Positional voices: the geometry of listener and source turned into gains, leads, weights
// and the Doppler rate.
#include <cmath>

#include "test_audio_support.h"

using namespace audio_test;

namespace {

// Checks how a listener's eye and target and a sound's position become per-ear gains, leads, front
// and back weights and a playback rate. The fixture opens the mixer over the fake device with a
// range of 300 and loads one steady sound. SoundPlayAt stores the source's address and the
// starting distance, and each SoundUpdateVoice reads the eye, target and source again through
// their pointers. Tests therefore move things by assigning to those variables between calls, then
// read the voice straight from the mixer's table. No handler thread runs, so each step happens
// exactly when a test asks for it.
class PositionalTest : public AudioTest {
protected:
    int32_t sound = -1;
    void SetUp() override {
        AudioTest::SetUp();
        Open();
        // A steady nonzero level, so that any block mixed from it leaves nonzero history sums.
        sound = LoadSamples(std::vector<int16_t>(4000, 100));
        // The table starts empty, so the first load must land in entry 0; a fatal failure here
        // also skips the test body.
        ASSERT_EQ(sound, 0);
    }
    // A reference to the live table entry, so one taken before an update or restart shows the new
    // values afterwards.
    SoundVoice& Voice() { return soundMixer.voices[sound]; }
};

TEST_F(PositionalTest, Geometry) {
    struct Case {
        const char* name;
        Vec3 eye, target, source;
        float gainLeft, gainRight;
        int leadLeft, leadRight;
        float behind;
    };
    // Constant power: near ear att x sqrt(1 + 0.9 x side), far ear att x sqrt(1 - 0.9 x side),
    // side the sine of the angle off straight ahead; the near ear leads by 7 x side samples.
    const float att45 = static_cast<float>((300 - std::sqrt(2.0) * 100) / 300);
    // With a distance of 141.4 the attenuation is about 0.529 and side is 0.707, giving about
    // 0.676 near and 0.319 far. The lead of 7 x 0.707 = 4.95 is expected as 5, so it must be
    // rounded, not cut off.
    const float near45 = att45 * static_cast<float>(std::sqrt(1 + 0.9 * std::sqrt(0.5)));
    const float far45 = att45 * static_cast<float>(std::sqrt(1 - 0.9 * std::sqrt(0.5)));
    // Attenuation at distance 150 of the 300 range.
    const float half = 0.5f;
    const float nearSide = half * static_cast<float>(std::sqrt(1.9));
    const float farSide = half * static_cast<float>(std::sqrt(0.1));
    const Case cases[] = {
        {"at the eye: in the middle", {0, 0, 0}, {0, 0, 10}, {0, 0, 0}, 1, 1, 0, 0, 0},
        {"ahead at 150", {0, 0, 0}, {0, 0, 10}, {0, 0, 150}, half, half, 0, 0, 0},
        {"behind at 150", {0, 0, 0}, {0, 0, 10}, {0, 0, -150}, half, half, 0, 0, 1},
        {"45 degrees front right", {0, 0, 0}, {0, 0, 10}, {-100, 0, 100}, far45, near45, 0, 5, 0},
        {"facing -z, +x is the right",
         {0, 0, 0},
         {0, 0, -10},
         {150, 0, 0},
         farSide,
         nearSide,
         0,
         7,
         0},
        {"straight to the left", {0, 0, 0}, {0, 0, 10}, {150, 0, 0}, nearSide, farSide, 7, 0, 0},
        {"45 degrees behind left",
         {0, 0, 0},
         {0, 0, 10},
         {100, 0, -100},
         near45,
         far45,
         5,
         0,
         static_cast<float>(std::sqrt(0.5))},
        {"looking straight down: no side",
         {5, 50, 5},
         {5, 0, 5},
         {-145, 50, 5},
         half,
         half,
         0,
         0,
         0},
        {"above the eye: height only fades",
         {0, 0, 0},
         {0, 0, 10},
         {0, 150, 0},
         half,
         half,
         0,
         0,
         0},
        {"eye and target anywhere",
         {1000, 7, -20},
         {1000, 7, 80},
         {1000, 7, 130},
         half,
         half,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eye = c.eye;
        target = c.target;
        Vec3 source = c.source;
        SoundPlayAt(sound, &source, 1.5f, true);
        // The start already recorded this same distance, so the first update sees no movement and
        // the rate stays at 1.5.
        SoundUpdateVoice(sound);
        const SoundVoice& v = Voice();
        EXPECT_NEAR(v.gainLeft, c.gainLeft, 1e-6);
        EXPECT_NEAR(v.gainRight, c.gainRight, 1e-6);
        EXPECT_EQ(v.leadLeft, c.leadLeft);
        EXPECT_EQ(v.leadRight, c.leadRight);
        EXPECT_NEAR(v.behindWeight, c.behind, 1e-6);
        EXPECT_NEAR(v.directWeight, 1 - c.behind, 1e-6);
        EXPECT_FLOAT_EQ(v.rate, 1.5f); // started here: no Doppler step
    }
}

TEST_F(PositionalTest, OutOfRangeIsSilentAndKeepsTheRest) {
    for (float distance : {300.0f, 301.0f, 5000.0f}) {
        SCOPED_TRACE(distance);
        Vec3 near{-100, 0, 100};
        SoundPlayAt(sound, &near, 1, true);
        SoundUpdateVoice(sound); // leads and weights of a 45-degree source
        const SoundVoice& v = Voice();
        ASSERT_EQ(v.leadRight, 5);
        // Straight behind, where a recomputed voice would have a behind weight of 1 and no lead.
        // The old 5, 0 and 1 surviving shows that only the gains change; 300 itself already counts
        // as out of range.
        near = {0, 0, -distance};
        SoundUpdateVoice(sound);
        EXPECT_EQ(v.gainLeft, 0);
        EXPECT_EQ(v.gainRight, 0);
        EXPECT_EQ(v.leadRight, 5);
        EXPECT_EQ(v.behindWeight, 0);
        EXPECT_EQ(v.directWeight, 1);
    }
}

// Moves the source by `perBlock` units nearer for `blocks` blocks; the last rate heard.
float RateAfter(Vec3& source, float perBlock, int blocks, int32_t sound) {
    for (int i = 0; i < blocks; ++i) {
        source.z -= perBlock;
        SoundUpdateVoice(sound);
    }
    return soundMixer.voices[sound].rate;
}

TEST_F(PositionalTest, DopplerAsFromASpeedOfSoundWellAboveTheVans) {
    const double block = 1024.0 / 11025;
    const double semitone = std::pow(2.0, 1.0 / 12);
    Vec3 source{0, 0, 200};
    SoundPlayAt(sound, &source, 2, true);
    SoundUpdateVoice(sound);
    EXPECT_FLOAT_EQ(Voice().rate, 2); // standing: the note itself

    // A van passing at top speed (100 units a second) both ways: under two semitones from
    // coming to going, and each side about its half.
    const float coming = RateAfter(source, static_cast<float>(100 * block), 6, sound);
    EXPECT_GT(coming, 2.0f);
    const float going = RateAfter(source, static_cast<float>(-100 * block), 6, sound);
    EXPECT_LT(going, 2.0f);
    EXPECT_LT(coming / going, std::pow(semitone, 2));
    EXPECT_GT(coming / going, std::pow(semitone, 1.2));
    EXPECT_EQ(Voice().baseRate.load(), 2.0f); // the shift is never written back

    // Held still again: back to the note within a few blocks.
    EXPECT_NEAR(RateAfter(source, 0, 8, sound), 2.0f, 0.01f);

    // A jump (a restart, the camera catching up) takes the new place without a shift of its
    // own: the shift the motion before it left dies away, and the rate never moves further
    // from the note than it was.
    for (float jump : {40.0f, -40.0f, 1000.0f}) {
        SCOPED_TRACE(jump);
        float before = RateAfter(source, static_cast<float>(60 * block), 6, sound);
        ASSERT_GT(before, 2.0f);
        for (int b = 0; b < 3; ++b) {
            const float now = RateAfter(source, b == 0 ? jump : 0, 1, sound);
            EXPECT_GE(now, 2.0f);
            EXPECT_LT(now, before);
            before = now;
        }
    }
}

TEST_F(PositionalTest, ALoopsNoteGlidesAndAOneShotsDoesNot) {
    const double up = std::pow(2.0, 1.0 / 12) + 1e-4;
    const double down = std::pow(2.0, 0.5 / 12) + 1e-4;
    Vec3 source{0, 0, 100};
    SoundPlayAt(sound, &source, 0.5f, true);
    SoundUpdateVoice(sound);
    // Revving up from idle and back: never more than a semitone up or half of one down in a
    // block, and at the target once there.
    for (float target : {1.4f, 0.5f, 0.55f}) {
        SCOPED_TRACE(target);
        SoundSetBaseRate(sound, target);
        float last = Voice().rate;
        for (int block = 0; block < 40; ++block) {
            SoundUpdateVoice(sound);
            const float now = Voice().rate;
            EXPECT_LE(now / last, up);
            EXPECT_LE(last / now, down);
            last = now;
        }
        EXPECT_FLOAT_EQ(last, target);
    }
    SoundPlayAt(sound, &source, 1, false);
    SoundSetBaseRate(sound, 0.75f);
    SoundUpdateVoice(sound);
    EXPECT_FLOAT_EQ(Voice().rate, 0.75f);
}

TEST_F(PositionalTest, StartingResetsTheVoice) {
    Vec3 source{0, 0, -150};
    SoundPlayAt(sound, &source, 1, false);
    Complete(); // fills history, leads, weights, position
    SoundVoice& v = Voice();
    ASSERT_NE(v.historySumLeft, 0);
    ASSERT_GT(v.playPosition, 0u);

    eye = {0, 30, 0};
    Vec3 other{40, 0, 0};
    SoundPlayAt(sound, &other, 0.75f, true);
    EXPECT_EQ(v.playing, 1);
    EXPECT_EQ(v.looping, 1);
    EXPECT_EQ(v.source, &other);
    EXPECT_EQ(v.baseRate.load(), 0.75f);
    EXPECT_EQ(v.rate, 0.75f);
    EXPECT_EQ(v.playPosition, 0u);
    EXPECT_EQ(v.directWeight, 1);
    EXPECT_EQ(v.behindWeight, 0);
    EXPECT_EQ(v.leadLeft + v.leadRight, 0);
    EXPECT_EQ(v.historyIndexLeft + v.historyIndexRight, 0);
    EXPECT_EQ(v.historySumLeft + v.historySumRight, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(v.historyLeft[i], 0);
        EXPECT_EQ(v.historyRight[i], 0);
    }
    EXPECT_FLOAT_EQ(v.lastDistance, 50); // three-dimensional: (40, -30, 0)
}

TEST_F(PositionalTest, StartsWithTheMixerClosed) {
    SoundClose();
    // Closing emptied the table, so this load gets entry 0 again.
    ASSERT_EQ(LoadSamples(std::vector<int16_t>(100, 1)), 0);
    Vec3 source{3, 4, 0};
    SoundPlayAt(0, &source, 1, true);
    EXPECT_TRUE(SoundIsPlaying(0));
    EXPECT_FLOAT_EQ(soundMixer.voices[0].lastDistance, 5); // no listener yet: the origin
}

} // namespace
