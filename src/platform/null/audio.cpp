// No sound device: every open fails, so the mixer never starts and the game runs silently.
#include "platform/audio.h"

namespace plat {

namespace {
constexpr int kErrInvalidHandle = 5; // MMSYSERR_INVALHANDLE: no open device
constexpr int kErrNoDriver = 6;      // MMSYSERR_NODRIVER
} // namespace

int AudioOpen(AudioCallbackFn) {
    return kErrNoDriver;
}

int AudioPrepareBuffer(int, int16_t*, uint32_t) {
    return kErrInvalidHandle;
}

int AudioWriteBuffer(int) {
    return kErrInvalidHandle;
}

int AudioReset() {
    return kErrInvalidHandle;
}

int AudioUnprepareBuffer(int) {
    return kErrInvalidHandle;
}

int AudioClose() {
    return kErrInvalidHandle;
}

} // namespace plat
