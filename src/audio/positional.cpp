// Positional sound: a voice's rate, ear gains, ear leads and muffling from where it is
// relative to the camera, recomputed once per mixed block.
#include <cmath>
#include <cstring>

#include "audio/sound.h"

namespace {

bool IsLoaded(int32_t sound) {
    return sound >= 0 && sound < soundMixer.soundCount.load(std::memory_order_acquire);
}

// The game's thread writes the positions the mixer's thread reads. The compilers' atomic
// built-ins are what std::atomic_ref is made of, and every library of ours has them (the
// page's libc++ has no atomic_ref).
float ReadFloat(const float& value) {
    float read;
    __atomic_load(&value, &read, __ATOMIC_RELAXED);
    return read;
}

void WriteFloat(float& to, float value) {
    __atomic_store(&to, &value, __ATOMIC_RELAXED);
}

double Distance(const Vec3& a, const Vec3& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How many samples the near ear reads ahead: the inter-ear delay, nearest whole sample, for a
// source at `side` (0 ahead or behind, 1 at the side).
int32_t NearEarLead(double side) {
    const double lead = side * kSoundEarDelay + 0.5;
    if (!(lead > 0)) {
        return 0;
    }
    return lead < kSoundEarDelay ? static_cast<int32_t>(lead) : kSoundEarDelay;
}

// Constant power: the squares of the two ear gains add up to 2 (each ear at 1 straight ahead,
// as before). At the side the far ear keeps a little (the head shades it, -13 dB under the
// near one), so a van passing by moves from one ear to the other without a hole.
constexpr double kPanWidth = 0.9;

// The note a loop plays: baseRate approached by at most one glide step a block (a one-shot
// plays at its own rate at once).
double GlideRate(SoundVoice& voice) {
    const double target = voice.baseRate.load(std::memory_order_relaxed);
    double now = voice.glideRate;
    if (voice.looping == 0 || !(now > 0) || !(target > 0)) {
        now = target;
    } else if (target > now * kSoundGlideUp) {
        now *= kSoundGlideUp;
    } else if (target < now / kSoundGlideDown) {
        now /= kSoundGlideDown;
    } else {
        now = target;
    }
    voice.glideRate = static_cast<float>(now);
    return now;
}

// The rate heard at this distance: the glided note, shifted as the source approaches or
// recedes. The closing speed is smoothed over two blocks, since the positions move in frames
// and a block holds three or four of them.
double HeardRate(SoundVoice& voice, double distance) {
    const double note = GlideRate(voice);
    double closing = (voice.lastDistance - distance) / kSoundBlockSeconds;
    if (!(closing >= -kSoundJumpSpeed && closing <= kSoundJumpSpeed)) {
        closing = 0; // a jump: no motion heard in it, the shift dies away from where it was
    }
    const double smoothed = 0.5 * (voice.closingSpeed + closing);
    voice.closingSpeed = static_cast<float>(smoothed);
    return note * kSoundSpeedOfSound / (kSoundSpeedOfSound - smoothed);
}

} // namespace

Vec3 SoundReadPosition(const Vec3* position) {
    if (position == nullptr) {
        return Vec3{};
    }
    return Vec3{ReadFloat(position->x), ReadFloat(position->y), ReadFloat(position->z)};
}

void SoundPublishPosition(Vec3* position, const Vec3& value) {
    WriteFloat(position->x, value.x);
    WriteFloat(position->y, value.y);
    WriteFloat(position->z, value.z);
}

bool SoundIsPlaying(int32_t sound) {
    return IsLoaded(sound) && soundMixer.voices[sound].playing.load(std::memory_order_acquire) != 0;
}

void SoundSetBaseRate(int32_t sound, float rate) {
    if (IsLoaded(sound)) {
        soundMixer.voices[sound].baseRate.store(rate, std::memory_order_relaxed);
    }
}

namespace {

// Everything a start resets; the caller holds handlerLock and sets playing afterwards.
void ResetForStart(SoundVoice& voice, float rate, bool loop) {
    voice.baseRate.store(rate, std::memory_order_relaxed);
    voice.rate = rate;
    voice.glideRate = rate;
    voice.closingSpeed = 0;
    voice.looping = loop ? 1 : 0;
    voice.playPosition = 0;
    voice.playFraction = 0;
    voice.loudness = 1;
    voice.blockEnergy = 0;
    voice.weigher = SoundWeigher{};
    voice.directWeight = 1;
    voice.behindWeight = 0;
    voice.leadLeft = voice.leadRight = 0;
    voice.historyIndexLeft = voice.historyIndexRight = 0;
    voice.historySumLeft = voice.historySumRight = 0;
    std::memset(voice.historyLeft, 0, sizeof voice.historyLeft);
    std::memset(voice.historyRight, 0, sizeof voice.historyRight);
}

} // namespace

void SoundPlayAt(int32_t sound, const Vec3* source, float rate, bool loop) {
    SoundPlayAtLoudness(sound, source, rate, loop, 1);
}

void SoundPlayAtLoudness(int32_t sound, const Vec3* source, float rate, bool loop, float loudness) {
    if (!IsLoaded(sound)) {
        return;
    }
    SoundMixer& m = soundMixer;
    SoundVoice& voice = m.voices[sound];
    // The handler may be mixing this very entry (a restart): let it finish first.
    std::lock_guard<std::mutex> lock(m.handlerLock);
    ResetForStart(voice, rate, loop);
    voice.loudness = loudness > 0 ? (loudness < 2 ? loudness : 2) : 0;
    voice.flat = 0;
    voice.source = source;
    // From the present distance, so the first block has no Doppler step.
    voice.lastDistance =
        static_cast<float>(Distance(SoundReadPosition(source), SoundReadPosition(m.listenerEye)));
    voice.playing.store(1, std::memory_order_release);
}

void SoundPlayFlat(int32_t sound, bool loop) {
    if (!IsLoaded(sound)) {
        return;
    }
    SoundMixer& m = soundMixer;
    SoundVoice& voice = m.voices[sound];
    std::lock_guard<std::mutex> lock(m.handlerLock);
    ResetForStart(voice, 1, loop);
    voice.flat = 1;
    voice.source = nullptr;
    voice.lastDistance = 0;
    voice.gainLeft = voice.gainRight = 1;
    // The music's level before it has played a block: the whole file's, weighed as the
    // mixer weighs it per block.
    int64_t energy = 0;
    SoundWeigher weigher;
    for (int32_t i = 0; i < voice.sampleCount; ++i) {
        energy += weigher.Step(2 * voice.samples[i]);
    }
    const int64_t blocks = voice.sampleCount / kBlockFrames;
    m.musicLevel = blocks > 0 ? energy / blocks : energy;
    m.engineLevel = 0; // and the engines' level afresh from the next block
    voice.playing.store(1, std::memory_order_release);
}

void SoundUpdateVoice(int32_t sound) {
    if (!IsLoaded(sound)) {
        return;
    }
    const SoundMixer& m = soundMixer;
    SoundVoice& voice = soundMixer.voices[sound];
    if (voice.flat != 0) {
        voice.rate = voice.baseRate.load(std::memory_order_relaxed);
        voice.gainLeft = voice.gainRight = m.musicGain;
        return;
    }
    // One copy of each position per block; a copy may mix two ticks, which is harmless.
    const Vec3 source = SoundReadPosition(voice.source);
    const Vec3 eye = SoundReadPosition(m.listenerEye);
    const Vec3 target = SoundReadPosition(m.listenerTarget);

    const double dx = static_cast<double>(source.x) - eye.x;
    const double dy = static_cast<double>(source.y) - eye.y;
    const double dz = static_cast<double>(source.z) - eye.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);

    voice.rate = static_cast<float>(HeardRate(voice, distance));
    voice.lastDistance = static_cast<float>(distance);

    const double maxDistance = m.maxDistance;
    const double att = (maxDistance - distance) / maxDistance;
    if (!(att > 0)) {
        // Out of range: silent, but still advancing, so a loop keeps its place.
        voice.gainLeft = voice.gainRight = 0;
        return;
    }

    const double h = std::sqrt(dx * dx + dz * dz);
    const double nx = h > 0 ? dx / h : 0;
    const double nz = h > 0 ? dz / h : 0;
    const double fx = static_cast<double>(target.x) - eye.x;
    const double fz = static_cast<double>(target.z) - eye.z;
    const double facing = std::sqrt(fx * fx + fz * fz);
    const double ux = facing > 0 ? fx / facing : 0;
    const double uz = facing > 0 ? fz / facing : 0;

    const double dot = nx * ux + nz * uz;  // 1 ahead, -1 behind
    const double side = nz * ux - nx * uz; // 0 or more: on the right

    const double behind = dot < 0 ? -dot : 0;
    voice.behindWeight = static_cast<float>(behind);
    voice.directWeight = static_cast<float>(1 - behind);

    // Constant-power panning by how far to the side the source is; the near ear also hears
    // it a little earlier.
    const double pan = kPanWidth * (side >= 0 ? side : -side);
    const double loudness = voice.loudness;
    const float nearGain = static_cast<float>(att * loudness * std::sqrt(1 + pan));
    const float farGain = static_cast<float>(att * loudness * std::sqrt(1 - pan));
    const int32_t lead = NearEarLead(side >= 0 ? side : -side);
    if (side >= 0) {
        voice.gainRight = nearGain;
        voice.gainLeft = farGain;
        voice.leadRight = lead;
        voice.leadLeft = 0;
    } else {
        voice.gainLeft = nearGain;
        voice.gainRight = farGain;
        voice.leadLeft = lead;
        voice.leadRight = 0;
    }
}
