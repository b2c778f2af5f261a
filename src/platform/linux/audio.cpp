// The sound output on Linux: an SDL audio device fed from two blocks the game fills.
//
// Every SDL callback plays out the oldest filled block (silence when none is filled), then
// has the game fill it again with the next and queues it behind the other, so that two blocks
// stay ahead of what is heard. The queue has its own small lock, never held while the game
// fills, so no SDL lock is taken inside the callback.
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

constexpr uint32_t kBlockBytes = kAudioBlockSamples * sizeof(int16_t);

struct AudioDevice {
    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
    bool started = false;
    AudioFillFn fill = nullptr;
    std::mutex queueLock;
    int16_t blocks[kAudioBlocksAhead][kAudioBlockSamples] = {};
    int queue[kAudioBlocksAhead] = {}; // filled blocks in the order they play
    int queued = 0;
    uint32_t frontOffset = 0; // bytes of queue[0] already played
};

AudioDevice gAudio;

void Queue(int block) {
    std::lock_guard<std::mutex> lock(gAudio.queueLock);
    gAudio.queue[gAudio.queued++] = block;
}

void SDLCALL PlayBlocks(void*, Uint8* stream, int length) {
    int played[kAudioBlocksAhead] = {};
    int playedCount = 0;
    int filled = 0;
    {
        std::lock_guard<std::mutex> lock(gAudio.queueLock);
        while (filled < length && gAudio.queued > 0) {
            const int block = gAudio.queue[0];
            const auto* bytes = reinterpret_cast<const uint8_t*>(gAudio.blocks[block]);
            const uint32_t take =
                std::min(kBlockBytes - gAudio.frontOffset, static_cast<uint32_t>(length - filled));
            std::memcpy(stream + filled, bytes + gAudio.frontOffset, take);
            filled += static_cast<int>(take);
            gAudio.frontOffset += take;
            if (gAudio.frontOffset >= kBlockBytes) {
                played[playedCount++] = block;
                for (int i = 1; i < gAudio.queued; ++i)
                    gAudio.queue[i - 1] = gAudio.queue[i];
                --gAudio.queued;
                gAudio.frontOffset = 0;
            }
        }
    }
    if (filled < length)
        std::memset(stream + filled, 0, static_cast<size_t>(length - filled));
    for (int i = 0; i < playedCount; ++i) {
        gAudio.fill(gAudio.blocks[played[i]]);
        Queue(played[i]);
    }
}

} // namespace

bool AudioOpen(AudioFillFn fill) {
    if (gAudio.device || !fill)
        return false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        gAudio.subsystemStarted = true;
    }
    gAudio.fill = fill;
    gAudio.started = false;
    gAudio.queued = 0;
    gAudio.frontOffset = 0;

    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioChannels;
    want.samples = kAudioBlockFrames;
    want.callback = PlayBlocks;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware plays.
    gAudio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!gAudio.device) {
        gAudio.fill = nullptr;
        if (gAudio.subsystemStarted) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            gAudio.subsystemStarted = false;
        }
        return false;
    }
    // It plays silence until the game's first blocks are filled.
    SDL_PauseAudioDevice(gAudio.device, 0);
    return true;
}

bool AudioStart() {
    if (!gAudio.device || gAudio.started)
        return false;
    gAudio.started = true;
    // Nothing is queued yet, so the callback does not touch the blocks while they fill.
    for (int b = 0; b < kAudioBlocksAhead; ++b)
        gAudio.fill(gAudio.blocks[b]);
    for (int b = 0; b < kAudioBlocksAhead; ++b)
        Queue(b);
    return true;
}

void AudioClose() {
    if (!gAudio.device)
        return;
    SDL_CloseAudioDevice(gAudio.device); // returns after a running callback has finished
    gAudio.device = 0;
    gAudio.fill = nullptr;
    gAudio.started = false;
    gAudio.queued = 0;
    gAudio.frontOffset = 0;
    if (gAudio.subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gAudio.subsystemStarted = false;
    }
}

} // namespace plat
