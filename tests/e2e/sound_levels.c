/* Levels of a raw 16-bit stereo stream at 11025 Hz (SDL's disk audio driver).
   Usage:
     sound_levels FILE FROM TO
       prints "peak P fullscale N rms R" over FROM..TO seconds: the largest |sample|, how many
       samples sit at +-32767 or beyond, and the RMS of both channels in dBFS.
     sound_levels FILE --crash SKIP [UNTIL]
       finds the first crash after SKIP seconds (a 0.1 s window whose sample-to-sample
       difference energy is over three times the median: the crash is broadband noise, the
       engines are tones) and prints "crash T rise D crashpeak C enginepeak E": the largest
       window peak in the 0.5 s from the crash over the largest in the 2 s before it, in dB.
     sound_levels --wav FILE
       prints "peak P rms R" of a mono 16-bit WAV file's samples (after its 44-byte header),
       R in dBFS: what a flat voice at full gain adds to each channel.
     sound_levels --exact WITH WITHOUT MUSIC.WAV
       for two streams of the same race with and without the music: prints "frames N
       start S exact E gainstep G", where S is the first frame that differs, E how many frames
       from there on differ in both channels by exactly the music's next sample, looping, at
       one gain for each block of 1024 frames, G the largest change of that gain from one
       block to the next, in percent, and D the music's level against the rest of the mix.
     sound_levels FILE --music MUSIC.WAV FROM TO
       prints "correlation C lag L": the best normalised correlation of the sample-to-sample
       differences of the stream's left channel in FROM..TO with those of the music file (its
   44-byte header skipped), over the loop positions the music can have reached, and the position
   where it is found.
     sound_levels --gain LOUD QUIET FACTOR
       for two streams of the same race at two volumes: prints "frames N within W worst D level
       L": W frames of QUIET within 1.5 of LOUD times FACTOR in both channels, D the
       largest difference, L the level of QUIET against LOUD in dB. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kRate = 11025, kWindow = 1103 };

static short* ReadAll(const char* path, long* count) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        return NULL;
    }
    fseek(f, 0, SEEK_END);
    long bytes = ftell(f);
    fseek(f, 0, SEEK_SET);
    short* data = malloc(bytes > 0 ? (size_t)bytes : 1);
    *count = (long)fread(data, sizeof(short), (size_t)bytes / sizeof(short), f);
    fclose(f);
    return data;
}

static int Compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static int Levels(const short* s, long frames, double from, double to) {
    long a = (long)(from * kRate), b = (long)(to * kRate);
    if (b > frames) {
        b = frames;
    }
    if (a >= b) {
        return 1;
    }
    int peak = 0;
    long full = 0;
    double sum = 0;
    for (long i = 2 * a; i < 2 * b; ++i) {
        int v = abs(s[i]);
        peak = v > peak ? v : peak;
        full += v >= 32767;
        sum += (double)s[i] * s[i];
    }
    double rms = sqrt(sum / (2.0 * (b - a)));
    printf("peak %d fullscale %ld rms %.1f\n", peak, full,
           rms > 0 ? 20 * log10(rms / 32767) : -200);
    return 0;
}

static int Crash(const short* s, long frames, double skip) {
    long windows = frames / kWindow;
    double* energy = calloc((size_t)windows + 1, sizeof(double));
    double* sorted = calloc((size_t)windows + 1, sizeof(double));
    int* peak = calloc((size_t)windows + 1, sizeof(int));
    for (long w = 0; w < windows; ++w) {
        double sum = 0;
        for (long i = w * kWindow; i < (w + 1) * kWindow; ++i) {
            double d = i > 0 ? (double)s[2 * i] - s[2 * i - 2] : 0;
            sum += d * d;
            int l = abs(s[2 * i]), r = abs(s[2 * i + 1]);
            int v = l > r ? l : r;
            peak[w] = v > peak[w] ? v : peak[w];
        }
        energy[w] = sqrt(sum / kWindow);
    }
    long first = (long)(skip * kRate) / kWindow;
    if (windows - first < 10) {
        printf("crash none\n");
        return 1;
    }
    memcpy(sorted, energy + first, (size_t)(windows - first) * sizeof(double));
    qsort(sorted, (size_t)(windows - first), sizeof(double), Compare);
    double median = sorted[(windows - first) / 2] > 1 ? sorted[(windows - first) / 2] : 1;
    for (long w = first + 20; w < windows; ++w) {
        if (energy[w] > 3 * median) {
            int before = 0, during = 0;
            for (long k = w - 20; k < w; ++k) {
                before = peak[k] > before ? peak[k] : before;
            }
            for (long k = w; k < w + 5 && k < windows; ++k) {
                during = peak[k] > during ? peak[k] : during;
            }
            printf("crash %.1f rise %.1f crashpeak %d enginepeak %d\n", (double)w * kWindow / kRate,
                   20 * log10((double)during / (before > 0 ? before : 1)), during, before);
            return 0;
        }
    }
    printf("crash none\n");
    return 1;
}

static int Music(const short* s, long frames, const char* musicPath, double from, double to) {
    long bytes = 0;
    short* raw = ReadAll(musicPath, &bytes);
    if (!raw || bytes <= 22 + 16) {
        return 2;
    }
    /* The mixer wraps 16 samples before the end. */
    const short* m = raw + 22;
    long n = bytes - 22 - 16;
    long a = (long)(from * kRate), b = (long)(to * kRate);
    if (b > frames) {
        b = frames;
    }
    long len = b - a;
    if (a < 1 || len <= 0 || len > n) {
        return 2;
    }
    /* On sample-to-sample differences: the engines are low hums, the music is bright, so
       the differences keep most of the music and little of the engines. The loop's are
       written twice over, so that a window may run across its end. */
    double* md = malloc(sizeof(double) * 2 * (size_t)n);
    double* sd = malloc(sizeof(double) * (size_t)len);
    for (long i = 0; i < 2 * n; ++i) {
        md[i] = (double)m[i % n] - m[(i + n - 1) % n];
    }
    double ss = 0;
    for (long i = 0; i < len; ++i) {
        sd[i] = (double)s[2 * (a + i)] - s[2 * (a + i) - 2];
        ss += sd[i] * sd[i];
    }
    /* The music starts with the race, a little after the stream: its position at FROM lies
       up to 3 s before FROM's own sample number. */
    double best = 0;
    long bestLag = 0;
    for (long k = -3 * kRate; k <= kRate / 2; ++k) {
        long lag = ((a + k) % n + n) % n;
        double dot = 0, mm = 0;
        for (long i = 0; i < len; ++i) {
            dot += sd[i] * md[lag + i];
            mm += md[lag + i] * md[lag + i];
        }
        double c = dot / sqrt(ss * mm + 1);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    printf("correlation %.3f lag %ld\n", best, bestLag);
    free(md);
    free(sd);
    free(raw);
    return 0;
}

static int Exact(const char* withPath, const char* withoutPath, const char* musicPath) {
    long a = 0, b = 0, bytes = 0;
    short* with = ReadAll(withPath, &a);
    short* without = ReadAll(withoutPath, &b);
    short* raw = ReadAll(musicPath, &bytes);
    if (!with || !without || !raw || a != b || bytes <= 22 + 16) {
        printf("frames 0 start -1 exact 0\n");
        return 1;
    }
    const short* m = raw + 22;
    long n = bytes - 22 - 16, frames = a / 2, start = 0, exact = 0;
    while (start < frames && with[2 * start] == without[2 * start] &&
           with[2 * start + 1] == without[2 * start + 1]) {
        ++start;
    }
    /* The music may open on a few silent samples: find where in the loop it stands. */
    long offset = 0;
    while (offset < 64 && m[offset] == 0) {
        ++offset;
    }
    start -= offset;
    /* The music's gain follows the engines and changes only between blocks: in each block of
       1024 frames every frame must be the music's next sample at that block's one gain
       (g / 16384, rounded as the mixer rounds). */
    double steepest = 0, previous = 0;
    for (long block = start / 1024; block * 1024 < frames; ++block) {
        long from = block * 1024 > start ? block * 1024 : start, to = block * 1024 + 1024;
        to = to < frames ? to : frames;
        long loudest = from;
        for (long k = from; k < to; ++k) {
            loudest = abs(m[(k - start) % n]) > abs(m[(loudest - start) % n]) ? k : loudest;
        }
        /* The gains that give the loudest frame its difference, then the one that fits the
           whole block best. */
        long sample = m[(loudest - start) % n], d = with[2 * loudest] - without[2 * loudest];
        long low = 0, high = 65535;
        if (sample > 0) {
            low = (16384 * d - 8192 + sample - 1) / sample;
            high = (16384 * (d + 1) - 8192 - 1) / sample;
        } else if (sample < 0) {
            low = (16384 * (d + 1) - 8192 - 1) / sample;
            high = (16384 * d - 8192 + sample + 1) / sample;
        }
        low = low < 0 ? 0 : low;
        high = high > 65535 ? 65535 : high;
        long best = -1, bestGain = low;
        for (long g = low - 1; g <= high + 1 && best < to - from; ++g) {
            long count = 0;
            for (long k = from; k < to; ++k) {
                int left = with[2 * k] - without[2 * k];
                int right = with[2 * k + 1] - without[2 * k + 1];
                long want = (long)floor(((double)m[(k - start) % n] * g + 8192) / 16384);
                count += left == right && left == want;
            }
            if (count > best) {
                best = count;
                bestGain = g;
            }
        }
        exact += best;
        if (previous > 0 && bestGain > 0) {
            double step = fabs((double)bestGain / previous - 1);
            steepest = step > steepest ? step : steepest;
        }
        previous = (double)bestGain;
    }
    double musicEnergy = 0, restEnergy = 0;
    for (long k = start > 0 ? start : 0; k < frames; ++k) {
        for (int c = 0; c < 2; ++c) {
            double d = with[2 * k + c] - without[2 * k + c];
            musicEnergy += d * d;
            restEnergy += (double)without[2 * k + c] * without[2 * k + c];
        }
    }
    printf("frames %ld start %ld exact %ld gainstep %.1f musicdb %.1f\n", frames, start, exact,
           100 * steepest,
           restEnergy > 0 && musicEnergy > 0 ? 10 * log10(musicEnergy / restEnergy) : -200.0);
    return 0;
}

/* The same race mixed at two volumes: how many frames of QUIET are, in both channels, within
   a step and a half of LOUD's sample times FACTOR (the engines' sum is rounded once, and a
   crash mixed over it once more), the worst difference, and QUIET's level against LOUD's in dB
   over the whole stream. */
static int Gain(const char* loudPath, const char* quietPath, double factor) {
    long loudSamples = 0, quietSamples = 0;
    short* loud = ReadAll(loudPath, &loudSamples);
    short* quiet = ReadAll(quietPath, &quietSamples);
    if (!loud || !quiet || loudSamples != quietSamples || loudSamples < 2) {
        fprintf(stderr, "sound_levels: %s and %s are not two streams of one length\n", loudPath,
                quietPath);
        return 2;
    }
    long frames = loudSamples / 2, within = 0;
    double worst = 0, loudEnergy = 0, quietEnergy = 0;
    for (long k = 0; k < frames; ++k) {
        int inside = 1;
        for (int c = 0; c < 2; ++c) {
            double want = loud[2 * k + c] * factor, got = quiet[2 * k + c];
            double d = fabs(got - want);
            worst = d > worst ? d : worst;
            inside = inside && d <= 1.5;
            loudEnergy += (double)loud[2 * k + c] * loud[2 * k + c];
            quietEnergy += got * got;
        }
        within += inside;
    }
    printf("frames %ld within %ld worst %.2f level %.2f\n", frames, within, worst,
           loudEnergy > 0 && quietEnergy > 0 ? 10 * log10(quietEnergy / loudEnergy) : -200.0);
    free(loud);
    free(quiet);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3 || (argc < 4 && strcmp(argv[1], "--wav") != 0)) {
        fprintf(stderr, "usage: sound_levels FILE FROM TO | FILE --crash SKIP | "
                        "FILE --music MUSIC.WAV FROM TO\n");
        return 2;
    }
    long samples = 0;
    if (strcmp(argv[1], "--exact") == 0 && argc >= 5) {
        return Exact(argv[2], argv[3], argv[4]);
    }
    if (strcmp(argv[1], "--gain") == 0 && argc >= 5) {
        return Gain(argv[2], argv[3], atof(argv[4]));
    }
    if (strcmp(argv[1], "--wav") == 0) {
        short* w = ReadAll(argv[2], &samples);
        if (!w || samples <= 22) {
            return 2;
        }
        int peak = 0;
        double sum = 0;
        for (long i = 22; i < samples; ++i) {
            peak = abs(w[i]) > peak ? abs(w[i]) : peak;
            sum += (double)w[i] * w[i];
        }
        printf("peak %d rms %.1f\n", peak, 20 * log10(sqrt(sum / (samples - 22)) / 32767));
        free(w);
        return 0;
    }
    short* s = ReadAll(argv[1], &samples);
    if (!s) {
        return 2;
    }
    long frames = samples / 2;
    if (strcmp(argv[2], "--crash") == 0) {
        if (argc >= 5 && atof(argv[4]) * kRate < frames) {
            frames = (long)(atof(argv[4]) * kRate); /* only the stream's first UNTIL seconds */
        }
        return Crash(s, frames, atof(argv[3]));
    }
    if (strcmp(argv[2], "--music") == 0 && argc >= 6) {
        return Music(s, frames, argv[3], atof(argv[4]), atof(argv[5]));
    }
    return Levels(s, frames, atof(argv[2]), atof(argv[3]));
}
