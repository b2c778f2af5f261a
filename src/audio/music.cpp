// The background music: one looping flat voice of the mixer.
#include "audio/sound.h"

int32_t SoundStartMusic(const char* fileName) {
    const int32_t sound = SoundLoadWav(fileName);
    SoundPlayFlat(sound, true); // a failed load is a negative number: nothing plays
    return sound;
}
