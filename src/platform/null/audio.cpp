// No sound device: the open fails, so no block is ever asked for and the game runs silently.
#include "platform/audio.h"

namespace plat {

bool AudioOpen(AudioFillFn) {
    return false;
}

bool AudioStart() {
    return false;
}

void AudioClose() {}

} // namespace plat
