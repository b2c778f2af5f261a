// Sound in the page: WebAudio at the game's own rate, fed block by block from the game's
// mixer (page.js keeps two filled blocks ahead of the one playing). Browsers start sound only
// after the player has used the page: until the first click or key the blocks wait.
#include "platform/audio.h"

#include <emscripten/emscripten.h>

#include "platform/web/page.h"

namespace plat {

namespace {

AudioFillFn filler = nullptr;
bool started = false;
int16_t block[kAudioBlockSamples];

} // namespace

} // namespace plat

// page.js asks for each block when one has played out; it reads it from trolvan_sound_block.
extern "C" EMSCRIPTEN_KEEPALIVE void trolvan_fill_sound() {
    if (plat::filler != nullptr) {
        plat::filler(plat::block);
    }
}

namespace plat {

bool AudioOpen(AudioFillFn fill) {
    if (fill == nullptr || filler != nullptr || !trolvan_audio_available()) {
        return false;
    }
    filler = fill;
    return true;
}

bool AudioStart() {
    if (filler == nullptr || started) {
        return false;
    }
    started = trolvan_audio_start(block, kAudioBlockFrames, kAudioRate, kAudioBlocksAhead) != 0;
    return started;
}

void AudioClose() {
    if (filler == nullptr) {
        return;
    }
    trolvan_audio_stop();
    filler = nullptr;
    started = false;
}

} // namespace plat
