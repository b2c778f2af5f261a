// Platform contract: the audio output, in the shape of Windows' wave-out. Two buffers of 1024
// stereo frames (16-bit, 11025 Hz) alternate in the device; every finished buffer is reported
// once through the callback, on the device's own thread (or a worker it wakes). With no device
// the opens fail and no callback ever comes: the game then runs silently.
#pragma once

#include <cstdint>

namespace plat {

constexpr uint32_t kAudioBufferDone = 0x3BD; // WOM_DONE

// Called for every finished buffer with kAudioBufferDone.
using AudioCallbackFn = void (*)(uint32_t message);

// Each returns 0 on success or a nonzero error code, like the wave-out calls they stand for.
int AudioOpen(AudioCallbackFn callback); // 11025 Hz, 2 channels, 16-bit
int AudioPrepareBuffer(int buffer, int16_t* samples, uint32_t bytes); // buffer 0 or 1
int AudioWriteBuffer(int buffer);                                     // queue it
int AudioReset();                                                     // return queued buffers
int AudioUnprepareBuffer(int buffer);
int AudioClose();

} // namespace plat
