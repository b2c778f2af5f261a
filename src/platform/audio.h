// Platform contract: the sound output. The device plays blocks of kAudioBlockFrames stereo
// frames (16-bit, left then right, at kAudioRate); the back end owns the device's buffers and
// asks the game to fill each one. Two blocks are always ahead of what is heard: AudioStart
// fills the first two, and every block played out is filled again with the next, on the
// device's own thread (or a worker it wakes). With no device AudioOpen fails and no fill ever
// comes: the game then runs silently.
#pragma once

#include <cstdint>

namespace plat {

constexpr int kAudioRate = 11025;
constexpr int kAudioChannels = 2;
constexpr int kAudioBlockFrames = 1024;
constexpr int kAudioBlockSamples = kAudioBlockFrames * kAudioChannels;
constexpr int kAudioBlocksAhead = 2;

// Writes the next kAudioBlockFrames frames into block. Never allocates, never waits long.
using AudioFillFn = void (*)(int16_t* block);

// Opens the device, silent until AudioStart. False when there is none (or one is open).
bool AudioOpen(AudioFillFn fill);
// Fills the first kAudioBlocksAhead blocks on the calling thread, in the order they will
// play, and starts the device. False when no device is open or it has started already.
bool AudioStart();
// Stops and closes the device: no fill runs once it returns. Nothing happens when none is open.
void AudioClose();

} // namespace plat
