/* Finds bursts in a raw 16-bit stereo stream at 11025 Hz (SDL's disk audio driver): the crash
   is broadband noise, the engines are tones, so a crash shows as a jump in the energy of the
   sample-to-sample difference. Prints the number of 0.1 s windows whose difference energy is
   more than three times the median, and that ratio's maximum.
   Usage: sound_bursts FILE [SKIP-SECONDS] */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static int Compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: sound_bursts FILE [SKIP-SECONDS]\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        return 2;
    }
    const long skip = argc > 2 ? (long)(atof(argv[2]) * 11025) : 0;
    enum { kWindow = 1103, kMaxWindows = 100000 };
    static double energy[kMaxWindows];
    int windows = 0;
    short frame[2];
    long index = 0;
    double sum = 0;
    int count = 0;
    int previous = 0;
    while (fread(frame, sizeof(short), 2, f) == 2 && windows < kMaxWindows) {
        if (index++ < skip) {
            previous = frame[0];
            continue;
        }
        double d = (double)frame[0] - previous;
        previous = frame[0];
        sum += d * d;
        if (++count == kWindow) {
            energy[windows++] = sqrt(sum / count);
            sum = 0;
            count = 0;
        }
    }
    fclose(f);
    if (windows < 10) {
        printf("0 0\n");
        return 1;
    }
    static double sorted[kMaxWindows];
    for (int i = 0; i < windows; ++i) {
        sorted[i] = energy[i];
    }
    qsort(sorted, windows, sizeof(double), Compare);
    const double median = sorted[windows / 2] > 1 ? sorted[windows / 2] : 1;
    int bursts = 0;
    double peak = 0;
    for (int i = 0; i < windows; ++i) {
        if (energy[i] / median > peak) {
            peak = energy[i] / median;
        }
        if (energy[i] > 3 * median) {
            ++bursts;
        }
    }
    printf("%d %.1f\n", bursts, peak);
    return 0;
}
