/* Preloaded into the Linux game by bench/sound_report.sh: notes when the game window's first
   frame is shown (the first SDL_GL_SwapWindow) and when SDL's disk audio driver writes the
   first stream buffer that is not silent, with the offset of its first sound in frames, on
   CLOCK_MONOTONIC, into the file named by SOUND_ONSET_LOG:
     frame T
     sound T OFFSET
   Build: cc -shared -fPIC -O2 -o sound_onset_shim.so sound_onset_shim.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void Note(const char* what, double t, long offset) {
    const char* path = getenv("SOUND_ONSET_LOG");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (f == NULL) {
        return;
    }
    if (offset >= 0) {
        fprintf(f, "%s %.6f %ld\n", what, t, offset);
    } else {
        fprintf(f, "%s %.6f\n", what, t);
    }
    fclose(f);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = NULL;
    static int shown = 0;
    if (real == NULL) {
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    real(window);
    if (!shown) {
        shown = 1;
        Note("frame", Now(), -1);
    }
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static size_t (*real)(const void*, size_t, size_t, FILE*) = NULL;
    static int heard = 0;
    if (real == NULL) {
        real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    }
    /* The stream's buffers: 1024 stereo 16-bit frames. */
    if (!heard && size * count == 4096) {
        const int16_t* s = (const int16_t*)data;
        for (long i = 0; i < 2048; ++i) {
            if (s[i] != 0) {
                heard = 1;
                Note("sound", Now(), i / 2);
                break;
            }
        }
    }
    return real(data, size, count, stream);
}
