/* Compares two pictures of the 3-D scene (binary PPM, P6, maxval 255) the way a viewer would:
   a pixel of one picture matches when a pixel of the other within RADIUS pixels (a square
   neighbourhood) has every channel within THRESHOLD of it, so that an edge one pixel away
   passes. A pixel differs when it has no match in either direction (a model missing from the
   second picture shows in the first, one added shows in the second). Differing pixels are then
   grouped by 8-connectivity: a scattered difference is rasterisation, a large blob is
   something on screen that should not be (or is not where it should be).
   Usage:
     scene_diff REFERENCE.ppm SHOT.ppm [--threshold T] [--radius R] [--mask X,Y,W,H]...
                [--max-differing N] [--max-blob N] [--out DIFF.ppm]
   Prints "size W H differing N largest-blob M at X Y W H" (the blob's bounding box).
   Masked rectangles are left out of the comparison. --out writes the shot darkened, with the
   differing pixels in red. Exit code 0: within the limits given; 1: over one of them;
   2: a picture cannot be read, or the two differ in size. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxSide = 8192, kMaxMasks = 16 };

typedef struct {
    int width, height;
    unsigned char* rgb;
} Image;

typedef struct {
    int x, y, w, h;
} Rect;

/* The next header number of a PPM, skipping white space and comments; -1 on anything else. */
static long HeaderNumber(FILE* f) {
    int c = fgetc(f);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = fgetc(f);
        if (c != '#')
            break;
        while (c != '\n' && c != EOF)
            c = fgetc(f);
    }
    if (c < '0' || c > '9')
        return -1;
    long v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > 1000000)
            return -1;
        c = fgetc(f);
    }
    /* exactly one white space character ends the header's last number */
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        return -1;
    return v;
}

static int ReadPpm(const char* path, Image* image) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "scene_diff: cannot open %s\n", path);
        return 0;
    }
    int ok = fgetc(f) == 'P' && fgetc(f) == '6';
    long w = ok ? HeaderNumber(f) : -1;
    long h = w > 0 ? HeaderNumber(f) : -1;
    long maxval = h > 0 ? HeaderNumber(f) : -1;
    ok = w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && maxval == 255;
    if (ok) {
        size_t bytes = (size_t)w * (size_t)h * 3;
        image->rgb = malloc(bytes);
        ok = image->rgb != NULL && fread(image->rgb, 1, bytes, f) == bytes;
        image->width = (int)w;
        image->height = (int)h;
    }
    fclose(f);
    if (!ok) {
        free(image->rgb);
        image->rgb = NULL;
        fprintf(stderr, "scene_diff: %s is not a whole 8-bit binary PPM\n", path);
    }
    return ok;
}

static int Masked(const Rect* masks, int count, int x, int y) {
    for (int i = 0; i < count; ++i)
        if (x >= masks[i].x && x < masks[i].x + masks[i].w && y >= masks[i].y &&
            y < masks[i].y + masks[i].h)
            return 1;
    return 0;
}

/* Whether pixel (x, y) of a has a pixel of b within radius whose channels are all close. */
static int HasMatch(const Image* a, const Image* b, int x, int y, int radius, int threshold) {
    const unsigned char* p = a->rgb + ((size_t)y * a->width + x) * 3;
    for (int dy = -radius; dy <= radius; ++dy) {
        int yy = y + dy;
        if (yy < 0 || yy >= b->height)
            continue;
        for (int dx = -radius; dx <= radius; ++dx) {
            int xx = x + dx;
            if (xx < 0 || xx >= b->width)
                continue;
            const unsigned char* q = b->rgb + ((size_t)yy * b->width + xx) * 3;
            if (abs(p[0] - q[0]) <= threshold && abs(p[1] - q[1]) <= threshold &&
                abs(p[2] - q[2]) <= threshold)
                return 1;
        }
    }
    return 0;
}

static int WriteDiff(const char* path, const Image* shot, const unsigned char* differs) {
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fprintf(f, "P6\n%d %d\n255\n", shot->width, shot->height);
    size_t n = (size_t)shot->width * shot->height;
    for (size_t i = 0; i < n; ++i) {
        unsigned char px[3] = {255, 0, 0};
        if (!differs[i])
            for (int c = 0; c < 3; ++c)
                px[c] = (unsigned char)(shot->rgb[i * 3 + c] / 3);
        fwrite(px, 1, 3, f);
    }
    return fclose(f) == 0;
}

static int Usage(void) {
    fprintf(stderr, "usage: scene_diff REFERENCE.ppm SHOT.ppm [--threshold T] [--radius R] "
                    "[--mask X,Y,W,H]... [--max-differing N] [--max-blob N] [--out DIFF.ppm]\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    int threshold = 40, radius = 1;
    long maxDiffering = -1, maxBlob = -1;
    const char* outPath = NULL;
    Rect masks[kMaxMasks];
    int maskCount = 0;
    for (int i = 3; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        if (value == NULL)
            return Usage();
        if (strcmp(argv[i], "--threshold") == 0) {
            threshold = atoi(value);
        } else if (strcmp(argv[i], "--radius") == 0) {
            radius = atoi(value);
        } else if (strcmp(argv[i], "--max-differing") == 0) {
            maxDiffering = atol(value);
        } else if (strcmp(argv[i], "--max-blob") == 0) {
            maxBlob = atol(value);
        } else if (strcmp(argv[i], "--out") == 0) {
            outPath = value;
        } else if (strcmp(argv[i], "--mask") == 0 && maskCount < kMaxMasks) {
            Rect* r = &masks[maskCount++];
            if (sscanf(value, "%d,%d,%d,%d", &r->x, &r->y, &r->w, &r->h) != 4)
                return Usage();
        } else {
            return Usage();
        }
        ++i;
    }
    if (threshold < 0 || radius < 0 || radius > 8)
        return Usage();

    Image ref = {0, 0, NULL}, shot = {0, 0, NULL};
    int sizes = ReadPpm(argv[1], &ref) && ReadPpm(argv[2], &shot);
    if (sizes && (ref.width != shot.width || ref.height != shot.height)) {
        fprintf(stderr, "scene_diff: the pictures are %dx%d and %dx%d\n", ref.width, ref.height,
                shot.width, shot.height);
        sizes = 0;
    }
    const int w = ref.width, h = ref.height;
    const size_t n = (size_t)w * h;
    unsigned char* differs = sizes ? calloc(n, 1) : NULL;
    int* stack = sizes ? malloc(n * sizeof(int)) : NULL;
    if (differs == NULL || stack == NULL) {
        free(stack);
        free(differs);
        free(ref.rgb);
        free(shot.rgb);
        return 2;
    }

    long differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (Masked(masks, maskCount, x, y))
                continue;
            if (!HasMatch(&ref, &shot, x, y, radius, threshold) ||
                !HasMatch(&shot, &ref, x, y, radius, threshold)) {
                differs[(size_t)y * w + x] = 1;
                ++differing;
            }
        }

    /* 8-connected blobs of differing pixels, by an explicit stack; 2 marks a visited pixel. */
    long largest = 0;
    int box[4] = {0, 0, 0, 0};
    for (size_t start = 0; start < n; ++start) {
        if (differs[start] != 1)
            continue;
        long size = 0, top = 0;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        stack[top++] = (int)start;
        differs[start] = 2;
        while (top > 0) {
            int at = stack[--top];
            int x = at % w, y = at / w;
            ++size;
            x0 = x < x0 ? x : x0;
            x1 = x > x1 ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y > y1 ? y : y1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    size_t k = (size_t)yy * w + xx;
                    if (differs[k] == 1) {
                        differs[k] = 2;
                        stack[top++] = (int)k;
                    }
                }
        }
        if (size > largest) {
            largest = size;
            box[0] = x0;
            box[1] = y0;
            box[2] = x1 - x0 + 1;
            box[3] = y1 - y0 + 1;
        }
    }

    printf("size %d %d differing %ld largest-blob %ld at %d %d %d %d\n", w, h, differing, largest,
           box[0], box[1], box[2], box[3]);
    int written = outPath == NULL || WriteDiff(outPath, &shot, differs);
    if (!written)
        fprintf(stderr, "scene_diff: cannot write %s\n", outPath);
    free(stack);
    free(differs);
    free(ref.rgb);
    free(shot.rgb);
    if (!written)
        return 2;
    if ((maxDiffering >= 0 && differing > maxDiffering) || (maxBlob >= 0 && largest > maxBlob))
        return 1;
    return 0;
}
