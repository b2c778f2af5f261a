// The mixer's device side and its inner loop: one block mixed each time the device asks for
// one.
#include <cmath>
#include <cstring>
#include <new>

#include "audio/sound.h"

SoundMixer soundMixer;

namespace {

constexpr SoundDevice kPlatformDevice = {plat::AudioOpen, plat::AudioStart, plat::AudioClose};

const SoundDevice& Device() {
    return soundMixer.device != nullptr ? *soundMixer.device : kPlatformDevice;
}

void ClearVoice(SoundVoice& voice) {
    voice.playing.store(0, std::memory_order_relaxed);
    if (voice.sharesSamples == 0) {
        delete[] voice.samples;
    }
    voice.samples = nullptr;
    voice.sharesSamples = 0;
    std::memset(voice.historyLeft, 0, sizeof voice.historyLeft);
    std::memset(voice.historyRight, 0, sizeof voice.historyRight);
    voice.baseRate.store(0, std::memory_order_relaxed);
    voice.rate = 0;
    voice.glideRate = 0;
    voice.closingSpeed = 0;
    voice.source = nullptr;
    voice.lastDistance = 0;
    voice.gainRight = voice.gainLeft = 0;
    voice.leadRight = voice.leadLeft = 0;
    voice.looping = 0;
    voice.playPosition = 0;
    voice.playFraction = 0;
    voice.sampleCount = 0;
    voice.loudness = 1;
    voice.blockEnergy = 0;
    voice.weigher = SoundWeigher{};
    voice.directWeight = voice.behindWeight = 0;
    voice.historyIndexLeft = voice.historyIndexRight = 0;
    voice.historySumLeft = voice.historySumRight = 0;
    voice.flat = 0;
}

int16_t AddSaturated(int16_t sample, int32_t add) {
    int32_t sum = sample + add;
    if (sum > 32767) {
        return 32767;
    }
    if (sum < -32767) {
        return -32767;
    }
    return static_cast<int16_t>(sum);
}

int32_t ClampLead(int32_t lead) {
    // The kernel reads three samples past the lead, all within the loop's repeated start.
    constexpr int32_t kMostLead = kSoundLead - 3;
    return lead < 0 ? 0 : (lead > kMostLead ? kMostLead : lead);
}

int32_t ToGain(float gain) {
    const double g = static_cast<double>(gain) * (1 << kSoundGainBits);
    if (!(g > 0)) {
        return 0;
    }
    return g < 65535 ? static_cast<int32_t>(std::lround(g)) : 65535;
}

// Steps in 1 / 65536 of a sample. A rate of 0 or less holds; a runaway one is cut to 16.
int64_t ToStep(double rate) {
    if (!(rate > 0)) {
        return 0;
    }
    return rate < 16 ? std::llround(rate * (1 << kSoundFractionBits))
                     : int64_t{16} << kSoundFractionBits;
}

// Catmull-Rom through p1 .. p2 at t / 32768 of the way: four samples, integer arithmetic.
// Images of the resampling stand 30 dB or more under anything below a fifth of the rate.
inline int32_t Interpolate(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int64_t t) {
    const int64_t a = 3 * (p1 - p2) + p3 - p0;
    const int64_t b = 2 * p0 - 5 * p1 + 4 * p2 - p3;
    const int64_t c = p2 - p0;
    const int64_t inner = ((((a * t) >> 15) + b) * t) >> 15;
    return p1 + static_cast<int32_t>(((inner + c) * t) >> 16);
}

// The music's gain from the engines' level in this block and the music's own, smoothed: it
// sits kMusicUnderEngines under them and moves gently. Until the engines are heard it stays.
void FollowEngines(SoundMixer& m, int64_t engines) {
    bool music = false;
    const int32_t count = m.soundCount.load(std::memory_order_acquire);
    for (int32_t k = 0; k < count; ++k) {
        const SoundVoice& v = m.voices[k];
        music = music || (v.flat != 0 && v.playing.load(std::memory_order_relaxed) != 0);
    }
    if (!music || m.musicLevel <= 0 || (engines <= 0 && m.engineLevel <= 0)) {
        return;
    }
    const bool first = m.engineLevel <= 0;
    m.engineLevel =
        first ? engines : m.engineLevel + ((engines - m.engineLevel) >> kMusicLevelShift);
    double target = kMusicUnderEngines * std::sqrt(static_cast<double>(m.engineLevel) /
                                                   static_cast<double>(m.musicLevel));
    target = target < kMusicGainMost ? target : kMusicGainMost;
    const double now = m.musicGain;
    double next = target;
    if (!first) {
        if (next > now * kMusicGainStep) {
            next = now * kMusicGainStep;
        } else if (next < now / kMusicGainStep) {
            next = now / kMusicGainStep;
        }
    }
    m.musicGain = static_cast<float>(next);
}

void MixEntry(int32_t k, int16_t* block, int32_t volume) {
    SoundVoice& voice = soundMixer.voices[k];
    voice.blockEnergy = 0;
    if (voice.playing.load(std::memory_order_acquire) == 0) {
        return;
    }
    SoundUpdateVoice(k);
    SoundMixVoice(voice, block, volume);
}

// Rounds to nearest, halves up: at kSoundUnityGain every sample comes back as it was.
inline int32_t ApplyGain(int64_t sample, int64_t gain) {
    constexpr int64_t kHalf = int64_t{1} << (kSoundGainBits - 1);
    return static_cast<int32_t>((sample * gain + kHalf) >> kSoundGainBits);
}

// The weighted energy of the block as it stands, both channels together.
int64_t WeighBlock(SoundMixer& m, const int16_t* block) {
    int64_t energy = 0;
    for (int f = 0; f < kBlockFrames; ++f) {
        energy += m.weigher.Step(block[2 * f] + block[2 * f + 1]);
    }
    return energy;
}

// Mixes the next block from every playing entry into the given output buffer:
// the engines (looping positional voices), then what the music follows is weighed, then the
// one-shots, then the music.
// The pause's gain on the positional voices, from where the last block ended to where this
// one ends, sample by sample: no click at either end of a pause.
void RampBlock(int16_t* block, int32_t from, int32_t to) {
    for (int f = 0; f < kBlockFrames; ++f) {
        const int64_t gain = from + (static_cast<int64_t>(to - from) * (f + 1)) / kBlockFrames;
        block[2 * f] = static_cast<int16_t>(ApplyGain(block[2 * f], gain));
        block[2 * f + 1] = static_cast<int16_t>(ApplyGain(block[2 * f + 1], gain));
    }
}

// The music's share of the pause: down to kSoundPausedMusic and back, a step a block.
int32_t MusicPauseVolume(SoundMixer& m, bool paused, int32_t music) {
    const double target = paused ? kSoundPausedMusic : 1.0;
    double now = m.musicPause;
    if (target > now * kSoundPauseMusicStep) {
        now *= kSoundPauseMusicStep;
    } else if (target < now / kSoundPauseMusicStep) {
        now /= kSoundPauseMusicStep;
    } else {
        now = target;
    }
    m.musicPause = static_cast<float>(now);
    return now == 1.0 ? music : ApplyGain(music, ToGain(m.musicPause));
}

// Mixes the next block into the device's block, from silence.
void MixNextBlock(SoundMixer& m, int16_t* block) {
    std::memset(block, 0, kBlockBytes);
    const int32_t count = m.soundCount.load(std::memory_order_acquire);
    const int32_t effects = m.effectsGain.load(std::memory_order_relaxed);
    const bool paused = m.paused.load(std::memory_order_relaxed);
    const int32_t music =
        MusicPauseVolume(m, paused, m.musicVolumeGain.load(std::memory_order_relaxed));
    const int32_t pauseFrom = m.pauseGain;
    const int32_t pauseTo = paused ? 0 : kSoundUnityGain;
    m.pauseGain = pauseTo;
    // Paused and faded out: the positional voices hold where they are until the game goes on.
    const bool held = pauseFrom == 0 && pauseTo == 0;
    bool engines = false;
    for (int32_t k = 0; k < count && !held; ++k) {
        if (m.voices[k].flat == 0 && m.voices[k].looping != 0) {
            engines = engines || m.voices[k].playing.load(std::memory_order_relaxed) != 0;
            MixEntry(k, block, kSoundUnityGain);
        }
    }
    // The music follows the engines as they are at full volume, so that the two volumes stay
    // apart; only then are the engines turned down.
    const int64_t weighed = held ? 0 : WeighBlock(m, block); // kept running: no start step
    m.engineEnergy = engines ? weighed : 0;
    if (effects != kSoundUnityGain) {
        for (int i = 0; i < kBlockSamples; ++i) {
            block[i] = static_cast<int16_t>(ApplyGain(block[i], effects));
        }
    }
    for (int32_t k = 0; k < count && !held; ++k) {
        if (m.voices[k].flat == 0 && m.voices[k].looping == 0) {
            MixEntry(k, block, effects);
        }
    }
    const bool starting = m.startFade;
    m.startFade = false;
    if (pauseFrom != kSoundUnityGain || pauseTo != kSoundUnityGain) {
        RampBlock(block, pauseFrom, pauseTo);
    }
    if (starting || (pauseFrom == kSoundUnityGain && pauseTo == kSoundUnityGain)) {
        FollowEngines(m, m.engineEnergy); // a pause leaves the music's follow where it was
    }
    for (int32_t k = 0; k < count; ++k) {
        if (m.voices[k].flat != 0) {
            MixEntry(k, block, music);
            const int64_t e = m.voices[k].blockEnergy;
            if (e > 0) {
                m.musicLevel = m.musicLevel + ((e - m.musicLevel) >> kMusicLevelShift);
            }
        }
    }
}

} // namespace

int32_t SoundVolumeGain(int percent) {
    const int p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return (kSoundUnityGain * p * p + 5000) / 10000;
}

void SoundSetVolumes(int effectsPercent, int musicPercent) {
    soundMixer.effectsGain.store(SoundVolumeGain(effectsPercent), std::memory_order_relaxed);
    soundMixer.musicVolumeGain.store(SoundVolumeGain(musicPercent), std::memory_order_relaxed);
}

void SoundSetPaused(bool paused) {
    soundMixer.paused.store(paused, std::memory_order_relaxed);
}

void SoundUseDevice(const SoundDevice* device) {
    if (!soundMixer.isOpen.load(std::memory_order_acquire)) {
        soundMixer.device = device;
    }
}

bool SoundOpen(float maxDistance, const Vec3* listenerEye, const Vec3* listenerTarget) {
    SoundMixer& m = soundMixer;
    if (m.isOpen.load(std::memory_order_acquire)) {
        SoundClose();
    }
    {
        std::lock_guard<std::mutex> lock(m.handlerLock);
        m.maxDistance = maxDistance;
        m.listenerEye = listenerEye;
        m.listenerTarget = listenerTarget;
        m.outputStarted = false;
        m.engineLevel = m.musicLevel = m.engineEnergy = 0;
        m.weigher = SoundWeigher{};
        m.musicGain = 1;
        m.crashPitchSeed = 1;
        m.paused.store(false, std::memory_order_relaxed);
        m.pauseGain = kSoundUnityGain;
        m.musicPause = 1;
        m.crashContacts.Clear();
    }
    // Open even without a device, so that the game's calls stay the same: it plays silently.
    const bool playing = Device().open(SoundFillBlock);
    m.isOpen.store(true, std::memory_order_release);
    return playing;
}

bool SoundStartOutput() {
    SoundMixer& m = soundMixer;
    {
        std::lock_guard<std::mutex> lock(m.handlerLock);
        if (!m.isOpen.load(std::memory_order_acquire) || m.outputStarted) {
            return false;
        }
        m.outputStarted = true;
        // The engines fade in over the first block, as from a pause: the device starts from
        // silence, and their first samples are anything but.
        m.pauseGain = m.paused.load(std::memory_order_relaxed) ? kSoundUnityGain : 0;
        m.startFade = true;
    }
    // The device fills its first blocks through SoundFillBlock, here on this thread.
    return Device().start();
}

void SoundUnloadAll() {
    SoundMixer& m = soundMixer;
    std::lock_guard<std::mutex> lock(m.handlerLock);
    m.soundCount.store(0, std::memory_order_release);
    for (SoundVoice& voice : m.voices) {
        ClearVoice(voice);
    }
}

void SoundClose() {
    SoundMixer& m = soundMixer;
    if (!m.isOpen.load(std::memory_order_acquire)) {
        return;
    }
    {
        // Waits for a fill in progress; every later one (a device draining) fills silence.
        std::lock_guard<std::mutex> lock(m.handlerLock);
        m.isOpen.store(false, std::memory_order_release);
        m.listenerEye = nullptr; // not ours: they may not outlive the mixer
        m.listenerTarget = nullptr;
    }
    Device().close();
    SoundUnloadAll();
}

void SoundFillBlock(int16_t* block) {
    SoundMixer& m = soundMixer;
    std::lock_guard<std::mutex> lock(m.handlerLock);
    if (!m.isOpen.load(std::memory_order_acquire)) {
        std::memset(block, 0, kBlockBytes); // a device still draining hears silence
        return;
    }
    MixNextBlock(m, block);
}

void SoundMixVoice(SoundVoice& voice, int16_t* block, int32_t volume) {
    if (voice.samples == nullptr || voice.sampleCount <= kSoundLead) {
        // Too short to read with a lead: never mixed. A one-shot has ended at once.
        if (voice.looping == 0) {
            voice.playPosition = 0;
            voice.playFraction = 0;
            voice.playing.store(0, std::memory_order_release);
        }
        return;
    }
    const int16_t* samples = voice.samples;
    const int64_t step = ToStep(voice.rate);
    int64_t gainLeft = ToGain(voice.gainLeft);
    int64_t gainRight = ToGain(voice.gainRight);
    if (volume != kSoundUnityGain) {
        const int64_t v = volume < 0 ? 0 : volume;
        gainLeft = ApplyGain(gainLeft, v);
        gainRight = ApplyGain(gainRight, v);
    }
    const int32_t leadLeft = ClampLead(voice.leadLeft);
    const int32_t leadRight = ClampLead(voice.leadRight);
    const int64_t directWeight = ToGain(voice.directWeight);
    const int64_t behindWeight = ToGain(voice.behindWeight);
    const uint32_t limit = static_cast<uint32_t>(voice.sampleCount - kSoundLead);
    const uint64_t loopLength = static_cast<uint64_t>(limit) << kSoundFractionBits;
    const bool looping = voice.looping != 0;
    const bool weighSource = voice.flat != 0;
    // Before the first sample: a loop's last one, silence for a one-shot.
    const int32_t beforeFirst = looping ? samples[limit - 1] : 0;
    constexpr int64_t kHalf = int64_t{1} << (kSoundGainBits - 1);

    uint64_t position =
        (static_cast<uint64_t>(voice.playPosition) << kSoundFractionBits) + voice.playFraction;
    int64_t energy = 0;
    for (int f = 0; f < kBlockFrames; ++f) {
        if ((position >> kSoundFractionBits) >= limit) {
            if (!looping) {
                voice.playPosition = static_cast<uint32_t>(position >> kSoundFractionBits);
                voice.playFraction = 0;
                voice.playing.store(0, std::memory_order_release);
                voice.blockEnergy = energy;
                return;
            }
            // The loop goes on in this very frame, with its fraction: no seam.
            position %= loopLength;
        }
        const uint32_t index = static_cast<uint32_t>(position >> kSoundFractionBits);
        const int64_t t = static_cast<int64_t>((position >> 1) & 0x7FFF);

        const uint32_t atLeft = index + static_cast<uint32_t>(leadLeft);
        const uint32_t atRight = index + static_cast<uint32_t>(leadRight);
        const int32_t sourceLeft =
            Interpolate(atLeft > 0 ? samples[atLeft - 1] : beforeFirst, samples[atLeft],
                        samples[atLeft + 1], samples[atLeft + 2], t);
        const int32_t sourceRight =
            atRight == atLeft
                ? sourceLeft
                : Interpolate(atRight > 0 ? samples[atRight - 1] : beforeFirst, samples[atRight],
                              samples[atRight + 1], samples[atRight + 2], t);
        int32_t left = static_cast<int32_t>((sourceLeft * gainLeft + kHalf) >> kSoundGainBits);
        int32_t right = static_cast<int32_t>((sourceRight * gainRight + kHalf) >> kSoundGainBits);

        voice.historySumLeft += left - voice.historyLeft[voice.historyIndexLeft];
        voice.historyLeft[voice.historyIndexLeft] = left;
        voice.historyIndexLeft = (voice.historyIndexLeft + 1) & 15;
        voice.historySumRight += right - voice.historyRight[voice.historyIndexRight];
        voice.historyRight[voice.historyIndexRight] = right;
        voice.historyIndexRight = (voice.historyIndexRight + 1) & 15;

        if (behindWeight > 0) {
            // Blend in the average of the last 16 contributions: a low pass for sources behind.
            left = static_cast<int32_t>(
                (left * directWeight + ((voice.historySumLeft * behindWeight) >> 4) + kHalf) >>
                kSoundGainBits);
            right = static_cast<int32_t>(
                (right * directWeight + ((voice.historySumRight * behindWeight) >> 4) + kHalf) >>
                kSoundGainBits);
        }

        if (weighSource) {
            // Weighed as WeighBlock weighs the engines, before the voice's gain.
            energy += voice.weigher.Step(2 * sourceLeft);
        }

        block[2 * f] = AddSaturated(block[2 * f], left);
        block[2 * f + 1] = AddSaturated(block[2 * f + 1], right);
        position += static_cast<uint64_t>(step);
    }
    voice.blockEnergy = energy;
    voice.playPosition = static_cast<uint32_t>(position >> kSoundFractionBits);
    voice.playFraction = static_cast<uint32_t>(position & 0xFFFF);
}
