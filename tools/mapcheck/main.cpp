// trolvan-mapcheck MAP.bmp [--picture OUT.bmp] [--race [SEED]]
//
// Exit codes: 0 the map can be raced, 1 the game loads it but cannot race it, 2 the file is
// not a readable map (or the command line or the picture file is wrong).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapcheck.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: trolvan-mapcheck MAP.bmp [--picture OUT.bmp] [--race [SEED]]\n");
    return 2;
}

bool IsNumber(const char* s) {
    if (*s == '\0' || std::strlen(s) > 9) {
        return false;
    }
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* mapPath = nullptr;
    const char* picturePath = nullptr;
    bool race = false;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--picture") == 0) {
            if (i + 1 >= argc) {
                return Usage();
            }
            picturePath = argv[++i];
        } else if (std::strcmp(argv[i], "--race") == 0) {
            race = true;
            if (i + 1 < argc && IsNumber(argv[i + 1])) {
                seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage();
        } else if (mapPath == nullptr) {
            mapPath = argv[i];
        } else {
            return Usage();
        }
    }
    if (mapPath == nullptr) {
        return Usage();
    }

    RgbImage map;
    const BmpResult read = ReadBmpFile(mapPath, map);
    if (read != BmpResult::Ok) {
        const char* reason = mapcheck::ReadFailureReason(read);
        if (read == BmpResult::Truncated) {
            if (std::FILE* f = std::fopen(mapPath, "rb")) {
                if (std::fgetc(f) == EOF) {
                    reason = "empty: the file holds no bytes";
                }
                std::fclose(f);
            }
        }
        std::fprintf(stderr, "trolvan-mapcheck: %s: %s\n", mapPath, reason);
        return 2;
    }

    mapcheck::MapCheck check;
    mapcheck::CheckMap(map, check);
    std::printf("Map: %s\n%s", mapPath, check.words.c_str());
    int exitCode = check.exitCode;

    std::string summary = check.summary;
    if (race) {
        std::printf("\n");
        std::fflush(stdout); // the race takes a moment: what is known so far goes out first
        const mapcheck::RaceOutcome outcome = mapcheck::RaceMap(map, seed);
        std::printf("%s", outcome.words.c_str());
        summary += outcome.summary;
        if (outcome.winner < 0) {
            exitCode = 1; // no van could finish: the map cannot be raced
        }
    }
    if (picturePath != nullptr) {
        if (WriteBmp24File(picturePath, mapcheck::DrawPicture(check))) {
            std::printf("\nPicture: %s (%d x enlarged)\n", picturePath, mapcheck::kPictureScale);
        } else {
            std::fprintf(stderr, "trolvan-mapcheck: %s: the picture cannot be written\n",
                         picturePath);
            exitCode = 2;
        }
    }
    std::printf("\n%s", summary.c_str());
    std::fflush(stdout);
    return exitCode;
}
