// The software mixer: WAV sounds, the blocks the device asks for, and positional voices.
//
// Threads: the game thread loads, starts and re-pitches sounds; the device's thread runs
// SoundFillBlock. handlerLock is held by the fill for its whole run, and taken by the game
// thread wherever it rewrites what the fill reads (starting a sound, closing).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "audio/crash_contacts.h"
#include "core/types.h"
#include "formats/wav.h"
#include "platform/audio.h"

constexpr int kSoundTableSize = 16;
// A block is what the device asks for at a time: 1024 stereo frames of 16 bits (93 ms at the
// device's 11025 Hz).
constexpr int kBlockFrames = plat::kAudioBlockFrames;
constexpr int kBlockSamples = plat::kAudioBlockSamples; // stereo samples in one block
constexpr int kBlockBytes = kBlockSamples * 2;
constexpr int kSoundLead = 16; // the most samples an ear reads ahead

// SoundLoadWav's codes besides those of the file's own checks (-1 .. -6).
constexpr int32_t kSoundFileEndsEarly = kWavEndsEarly; // the file ended before its data chunk
constexpr int32_t kSoundNoRoom = -8; // table full or the samples could not be allocated

// Fixed-point scales of the mixer's inner loop: integer arithmetic, so that every build mixes
// the same bytes.
constexpr int kSoundGainBits = 14;     // gains and weights: 1 << 14 is 1
constexpr int kSoundFractionBits = 16; // play positions and steps: 1 << 16 is one sample
constexpr int kSoundEarDelay = 7;      // samples between the ears at the side (0.63 ms)

// How loud a stream is to the ear, roughly: x[n] + x[n-1] - x[n-3] - x[n-4] follows the
// A-weighting within 2.5 dB from 100 Hz to 2.5 kHz (relative to 1 kHz), where the game's
// sounds lie. Step gives the weighted energy of one more sample.
struct SoundWeigher {
    int32_t x[4] = {}; // the last four samples, newest first
    int64_t Step(int32_t v) {
        const int64_t w = static_cast<int64_t>(v) + x[0] - x[2] - x[3];
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = v;
        return w * w;
    }
};

struct SoundVoice {
    int16_t* samples = nullptr;
    uint8_t sharesSamples = 0; // samples of an earlier entry, which frees them
    int32_t historyLeft[16] = {};
    int32_t historyRight[16] = {};
    std::atomic<float> baseRate{0}; // rewritten by the game thread every tick
    float rate = 0;
    // The pitch heard before the Doppler term: a loop's follows baseRate gently, as an
    // engine's note moves, so that a change of what the note follows is no jump.
    float glideRate = 0;
    float closingSpeed = 0; // units a second the source came nearer, smoothed over blocks
    const Vec3* source = nullptr;
    float lastDistance = 0;
    float gainRight = 0;
    float gainLeft = 0;
    int32_t leadRight = 0;
    int32_t leadLeft = 0;
    std::atomic<uint8_t> playing{0}; // set last by SoundPlayAt, cleared by the mixer at the end
    uint8_t looping = 0;
    uint32_t playPosition = 0;
    uint32_t playFraction = 0; // below playPosition, in 1 / 65536 of a sample
    int32_t sampleCount = 0;
    float directWeight = 0;
    float behindWeight = 0;
    float loudness = 1; // set at the start: a crash as hard as its impact
    int32_t historyIndexLeft = 0;
    int32_t historyIndexRight = 0;
    int32_t historySumLeft = 0;
    int32_t historySumRight = 0;
    // Heard as it is, the same in both ears wherever the camera is: no fade, pan, lead,
    // Doppler or muffling (the background music). Its gain follows the engines.
    uint8_t flat = 0;
    // A flat voice's last mixed block's loudness before its gain, weighted roughly as the
    // ear weighs it.
    int64_t blockEnergy = 0;
    SoundWeigher weigher;
};

// Music that sits under the engines: its gain follows their weighted level this far under it
// (0.5 is 6 dB), smoothed over
// a few seconds and changing by at most kMusicGainStep a block. It never goes over the file's
// own level, so four engines, a full crash and the music still cannot reach full scale.
constexpr double kMusicUnderEngines = 0.5;
constexpr int kMusicLevelShift = 5;     // the levels average over 32 blocks (about 3 s)
constexpr double kMusicGainStep = 1.02; // 0.17 dB a block, under 2 dB a second
constexpr double kMusicGainMost = 1.0;

// A loop's pitch moves at most this much a block (93 ms): up by 1 semitone, down by half of
// one, about as fast as an engine winds up and down.
constexpr double kSoundGlideUp = 1.0595;
constexpr double kSoundGlideDown = 1.0293;
// The Doppler shift as from a speed of sound of kSoundSpeedOfSound units a second (vans race
// at up to 100): a van passing at top speed drops under two semitones. A source whose
// distance changes faster than kSoundJumpSpeed has jumped (a restart, the camera catching
// up): it takes its new place without a shift.
constexpr double kSoundSpeedOfSound = 2000;
constexpr double kSoundJumpSpeed = 220;
constexpr double kSoundBlockSeconds = static_cast<double>(kBlockFrames) / plat::kAudioRate;
// The music while the game is paused: 8 dB down, reached at 1 dB a block.
constexpr double kSoundPausedMusic = 0.4;
constexpr double kSoundPauseMusicStep = 1.122;

// The player's two volumes, 0 .. 100 %, as gains of kSoundGainBits: the square of the
// fraction, so that each step sounds about as large as the last (50 % is -12 dB). 100 % is
// exactly 1: the mix stays bit for bit as it is without the setting.
constexpr int kSoundUnityGain = 1 << kSoundGainBits;
int32_t SoundVolumeGain(int percent);

// The device calls the mixer makes (platform/audio.h's). The platform's by default; tests put
// a recording device in its place so that no real output interferes with what they check.
struct SoundDevice {
    bool (*open)(plat::AudioFillFn fill);
    bool (*start)();
    void (*close)();
};

struct SoundMixer {
    const Vec3* listenerEye = nullptr;
    const Vec3* listenerTarget = nullptr;
    float maxDistance = 0;
    SoundVoice voices[kSoundTableSize];
    const SoundDevice* device = nullptr; // nullptr: the platform's
    std::atomic<bool> isOpen{false};
    std::atomic<int32_t> soundCount{0};
    bool outputStarted = false; // the device started with sound (SoundStartOutput)
    // The music follow: smoothed weighted block energies, 0 until the first block with sound.
    int64_t engineLevel = 0;
    int64_t musicLevel = 0;
    int64_t engineEnergy = 0; // the engines of the last block together, weighted
    SoundWeigher weigher;     // of the engines' part of the mix
    float musicGain = 1;
    uint32_t crashPitchSeed = 1;
    // The volumes' gains: effects (the engines and the crashes) and the music. Kept over
    // SoundOpen and SoundClose: they are settings, not a race's state.
    std::atomic<int32_t> effectsGain{kSoundUnityGain};
    std::atomic<int32_t> musicVolumeGain{kSoundUnityGain};
    // The game's pause: the positional voices fade out over a block and then hold where they
    // are; the music plays on at kSoundPausedMusic. pauseGain is where the last block ended.
    std::atomic<bool> paused{false};
    int32_t pauseGain = kSoundUnityGain;
    bool startFade = false; // the output's first block: the engines fade in
    float musicPause = 1;
    CrashContacts crashContacts; // game thread only
    std::mutex handlerLock;      // held by the fill for its whole run
};

extern SoundMixer soundMixer;

// Opens the device, but starts it only at SoundStartOutput, so that the first thing it plays
// is the game's first block of sound. The mixer opens without a device too (the game then
// runs silently): true when a device will play.
bool SoundOpen(float maxDistance, const Vec3* listenerEye, const Vec3* listenerTarget);
// Starts the device, which fills its first blocks from what is playing now: the game calls it
// once its sounds are started, right before its first frame. False without a device, and for
// every later call.
bool SoundStartOutput();
void SoundClose();
// Reads a WAV file of the media folder into the next table entry: the sound number, or -6
// (cannot open), -1 (RIFF), -2 (WAVE), -3 (fmt), -4 (not PCM), -5 (not 16-bit),
// kSoundFileEndsEarly or kSoundNoRoom. A data chunk longer than the file keeps only the
// samples present: sampleCount counts what was read, never more.
int32_t SoundLoadWav(const char* fileName);
// The same on bytes in memory; the file reader's core, also used by tools and tests.
int32_t SoundLoadWavBytes(const uint8_t* data, size_t size);
// Frees every loaded sound and empties the table (SoundClose does this too). For a table
// filled while the mixer was closed.
void SoundUnloadAll();
// The device's fill (plat::AudioFillFn): mixes the next block into block (kBlockSamples). A
// closed mixer fills silence.
void SoundFillBlock(int16_t* block);
// Starts (or restarts) a loaded sound from its first sample. Other numbers do nothing.
void SoundPlayAt(int32_t sound, const Vec3* source, float rate, bool loop);
// The same with a loudness (1 is full, the most is 2) that stays with the voice until its
// next start.
void SoundPlayAtLoudness(int32_t sound, const Vec3* source, float rate, bool loop, float loudness);
// Starts (or restarts) a loaded sound as a flat voice from its first sample: full gain in
// both ears at its own rate, whatever the listener does. Other numbers do nothing.
void SoundPlayFlat(int32_t sound, bool loop);
// Loads the named file and starts it as a looping flat voice: the sound number, or the
// loader's negative code (nothing then plays and the table is unchanged).
int32_t SoundStartMusic(const char* fileName);
// Recomputes rate, gains, leads and weights of one entry from the current geometry; a flat
// entry keeps its gains and plays at its base rate.
void SoundUpdateVoice(int32_t sound);
// Mixes one entry into a block of kBlockSamples (the fill's inner step), its gains scaled
// by volume (kSoundUnityGain leaves them as they are).
void SoundMixVoice(SoundVoice& voice, int16_t* block, int32_t volume = kSoundUnityGain);
// The volumes in percent (clamped to 0 .. 100); the next block mixed follows them.
void SoundSetVolumes(int effectsPercent, int musicPercent);
bool SoundIsPlaying(int32_t sound);
// The game's pause, from the next block on.
void SoundSetPaused(bool paused);
void SoundSetBaseRate(int32_t sound, float rate);

// Engine pitch, as the rate of the engine loop: idling at 0.5 (its fundamental at 40 Hz),
// rising with the speed to 2 at a speed of 100 (either way). Revving in the countdown raises
// it the same way with the throttle (either way): full throttle gives 1.5.
float SoundEngineRate(float speed);
float SoundCountdownEngineRate(float throttle);

// The crash: how hard a contact must close (units a second) to sound when the two were
// already touching, and the loudness of a crash closing at a given speed (0.7 .. 1).
constexpr float kCrashHardKnock = 20;
constexpr float kCrashFullImpact = 60;
constexpr float kCrashQuietest = 0.7f;
float SoundCrashLoudness(float closingSpeed);
// One contact of a vehicle: sounds the crash at the position when the contact began this
// frame or closes as a hard knock, never again for two vehicles that stay pressed together.
// A crash still ringing is cut only by a louder one. Returns whether it started the sound.
bool SoundCrash(int32_t sound, const Vec3* position, bool contactBegan, float closingSpeed);

// A contact of the race heard through the mixer's CrashContacts: the crash sounds once per
// knock (audio/crash_contacts.h), at full start, as SoundCrash starts it.
bool SoundCrashContact(int32_t sound, const Vec3* position, const CrashContact& contact, float now);

// nullptr restores the platform's device. Only while the mixer is closed.
void SoundUseDevice(const SoundDevice* device);

// Positions the mixer follows are read on the device thread while the game thread moves
// them. A reading may mix two ticks (harmless); these keep each float whole and let a
// sanitizer see the accesses as intended. A null pointer reads as the origin.
Vec3 SoundReadPosition(const Vec3* position);
void SoundPublishPosition(Vec3* position, const Vec3& value);
