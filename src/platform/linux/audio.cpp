// The audio output on Linux: an SDL audio device fed from the game's two alternating buffers,
// behaving like the wave-out device the mixer was written for.
//
// Every SDL callback is one completion: it copies the oldest queued buffer into the stream
// (silence when none is queued), marks it done and reports kAudioBufferDone. The mixer then
// refills that buffer and queues it again from inside the report, so the queue keeps its two
// buffers. The queue has its own small lock, never held while the report runs, so no SDL lock
// is taken inside the callback.
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// The wave-out error codes the callers know.
constexpr int kErrNone = 0;
constexpr int kErrInvalidHandle = 5; // MMSYSERR_INVALHANDLE: no open device
constexpr int kErrNoDriver = 6;      // MMSYSERR_NODRIVER
constexpr int kErrAllocated = 4;     // MMSYSERR_ALLOCATED: already open
constexpr int kErrInvalidParam = 11; // MMSYSERR_INVALPARAM
constexpr int kErrStillPlaying = 33; // WAVERR_STILLPLAYING
constexpr int kErrUnprepared = 34;   // WAVERR_UNPREPARED

struct AudioBuffer {
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    bool prepared = false;
    bool queued = false;
};

struct AudioDevice {
    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
    AudioCallbackFn callback = nullptr;
    std::mutex queueLock;
    AudioBuffer buffers[2];
    int queue[2] = {0, 0}; // buffer numbers in the order they were written
    int queued = 0;
    uint32_t frontOffset = 0; // bytes of queue[0] already played
};

AudioDevice gAudio;

// What a call naming a buffer answers before it looks at the buffer: no device, or no such
// buffer.
int CheckBufferCall(int buffer) {
    if (!gAudio.device)
        return kErrInvalidHandle;
    if (buffer != 0 && buffer != 1)
        return kErrInvalidParam;
    return kErrNone;
}

void SDLCALL FillStream(void*, Uint8* stream, int length) {
    int doneCount = 0;
    int filled = 0;
    {
        std::lock_guard<std::mutex> lock(gAudio.queueLock);
        while (filled < length && gAudio.queued > 0) {
            AudioBuffer& b = gAudio.buffers[gAudio.queue[0]];
            uint32_t left = b.bytes - std::min(gAudio.frontOffset, b.bytes);
            uint32_t take = std::min<uint32_t>(left, static_cast<uint32_t>(length - filled));
            if (take > 0)
                std::memcpy(stream + filled, b.data + gAudio.frontOffset, take);
            filled += static_cast<int>(take);
            gAudio.frontOffset += take;
            if (gAudio.frontOffset >= b.bytes) {
                // Played out: the buffer is done.
                b.queued = false;
                ++doneCount;
                gAudio.queue[0] = gAudio.queue[1];
                --gAudio.queued;
                gAudio.frontOffset = 0;
            }
        }
    }
    if (filled < length)
        std::memset(stream + filled, 0, static_cast<size_t>(length - filled));
    AudioCallbackFn callback = gAudio.callback;
    for (int i = 0; i < doneCount; ++i)
        if (callback)
            callback(kAudioBufferDone);
}

} // namespace

int AudioOpen(AudioCallbackFn callback) {
    if (gAudio.device)
        return kErrAllocated;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return kErrNoDriver;
        gAudio.subsystemStarted = true;
    }
    gAudio.callback = callback;
    gAudio.queued = 0;
    gAudio.frontOffset = 0;
    for (AudioBuffer& b : gAudio.buffers)
        b = AudioBuffer{};

    SDL_AudioSpec want{};
    want.freq = 11025;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = FillStream;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware plays.
    gAudio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!gAudio.device) {
        gAudio.callback = nullptr;
        if (gAudio.subsystemStarted) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            gAudio.subsystemStarted = false;
        }
        return kErrNoDriver;
    }
    SDL_PauseAudioDevice(gAudio.device, 0);
    return kErrNone;
}

int AudioPrepareBuffer(int buffer, int16_t* samples, uint32_t bytes) {
    if (const int error = CheckBufferCall(buffer))
        return error;
    if (!samples || bytes == 0)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(gAudio.queueLock);
    AudioBuffer& b = gAudio.buffers[buffer];
    if (b.queued)
        return kErrStillPlaying;
    b.data = reinterpret_cast<const uint8_t*>(samples);
    b.bytes = bytes;
    b.prepared = true;
    return kErrNone;
}

int AudioWriteBuffer(int buffer) {
    if (const int error = CheckBufferCall(buffer))
        return error;
    std::lock_guard<std::mutex> lock(gAudio.queueLock);
    AudioBuffer& b = gAudio.buffers[buffer];
    if (!b.prepared)
        return kErrUnprepared;
    if (b.queued)
        return kErrStillPlaying;
    b.queued = true;
    gAudio.queue[gAudio.queued++] = buffer;
    return kErrNone;
}

int AudioReset() {
    if (!gAudio.device)
        return kErrInvalidHandle;
    SDL_PauseAudioDevice(gAudio.device, 1);
    SDL_LockAudioDevice(gAudio.device); // waits for a callback in progress
    {
        std::lock_guard<std::mutex> lock(gAudio.queueLock);
        for (AudioBuffer& b : gAudio.buffers)
            b.queued = false;
        gAudio.queued = 0;
        gAudio.frontOffset = 0;
    }
    SDL_UnlockAudioDevice(gAudio.device);
    // Like a reset wave-out device, it plays again as soon as buffers are written.
    SDL_PauseAudioDevice(gAudio.device, 0);
    return kErrNone;
}

int AudioUnprepareBuffer(int buffer) {
    if (const int error = CheckBufferCall(buffer))
        return error;
    std::lock_guard<std::mutex> lock(gAudio.queueLock);
    AudioBuffer& b = gAudio.buffers[buffer];
    if (b.queued)
        return kErrStillPlaying;
    b = AudioBuffer{};
    return kErrNone;
}

int AudioClose() {
    if (!gAudio.device)
        return kErrInvalidHandle;
    SDL_CloseAudioDevice(gAudio.device); // returns after a running callback has finished
    gAudio.device = 0;
    gAudio.callback = nullptr;
    gAudio.queued = 0;
    for (AudioBuffer& b : gAudio.buffers)
        b = AudioBuffer{};
    if (gAudio.subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gAudio.subsystemStarted = false;
    }
    return kErrNone;
}

} // namespace plat
