// What the game's events sound like: the engines' pitch from speed or throttle, and the crash
// from a contact.
#include <cmath>

#include "audio/sound.h"

namespace {

// The loop's firing tone is 80 Hz at rate 1: idling at 40 Hz, 160 Hz flat out, the range a
// small speaker still carries.
constexpr float kIdleRate = 0.5f;
constexpr float kTopRate = 2.0f;
constexpr float kTopSpeed = 100;

float Clamped(float value, float low, float high) {
    if (!(value > low)) { // NaN too
        return low;
    }
    return value < high ? value : high;
}

} // namespace

float SoundEngineRate(float speed) {
    const float share = Clamped(std::fabs(speed) / kTopSpeed, 0, 1);
    return kIdleRate + (kTopRate - kIdleRate) * share;
}

float SoundCountdownEngineRate(float throttle) {
    // Revving a standing engine: full throttle reaches two thirds of the way to flat out.
    return kIdleRate + (kTopRate - kIdleRate) * (2.0f / 3.0f) * Clamped(std::fabs(throttle), 0, 1);
}

float SoundCrashLoudness(float closingSpeed) {
    // The energy of the knock grows with the closing speed, the loudness with its root; even
    // the gentlest crash stands clear of the engines and the music.
    const float share = std::sqrt(Clamped(closingSpeed, 0, kCrashFullImpact) / kCrashFullImpact);
    return kCrashQuietest + (1 - kCrashQuietest) * share;
}

bool SoundCrash(int32_t sound, const Vec3* position, bool contactBegan, float closingSpeed) {
    SoundMixer& m = soundMixer;
    if (sound < 0 || sound >= m.soundCount.load(std::memory_order_acquire)) {
        return false;
    }
    if (!contactBegan && !(closingSpeed >= kCrashHardKnock)) {
        return false; // still pressed together
    }
    const float loudness = SoundCrashLoudness(closingSpeed);
    {
        std::lock_guard<std::mutex> lock(m.handlerLock);
        const SoundVoice& voice = m.voices[sound];
        if (voice.playing.load(std::memory_order_relaxed) != 0 && voice.sampleCount > 0) {
            // What is left of the crash ringing now: it dies away over its length.
            const float left =
                1 - static_cast<float>(voice.playPosition) / static_cast<float>(voice.sampleCount);
            if (!(loudness > voice.loudness * left)) {
                return false;
            }
        }
    }
    // A pitch of 0.75 .. 1.25 from the mixer's own generator: the race's is not for sound.
    m.crashPitchSeed = m.crashPitchSeed * 1103515245u + 12345u;
    const float unit = static_cast<float>((m.crashPitchSeed >> 16) & 0x7FFF) / 32767.0f;
    SoundPlayAtLoudness(sound, position, 1 + 0.25f * (2 * unit - 1), false, loudness);
    return true;
}

bool SoundCrashContact(int32_t sound, const Vec3* position, const CrashContact& contact,
                       float now) {
    if (!soundMixer.crashContacts.Heard(contact, now)) {
        return false;
    }
    return SoundCrash(sound, position, true, contact.closingSpeed);
}
