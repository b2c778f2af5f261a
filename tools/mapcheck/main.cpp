// trolvan-mapcheck MAP.bmp [--picture OUT.bmp] [--race [SEED]]
// trolvan-mapcheck --template OUT.bmp
// trolvan-mapcheck --add MAP.bmp [NAME]
//
// Exit codes: 0 the map can be raced (or the template or the village was written), 1 the game
// loads it but cannot race it, 2 the file is not a readable map (or the command line or a file
// to write is wrong).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/player_folders.h"
#include "game/assets.h"
#include "platform/system.h"
#include "village/map_check.h"
#include "village/shipped.h"
#include "village/villages.h"

namespace {

// Checks a map picture, races it or adds it to the player's villages, and turns what the mapcheck
// functions find into printed words and an exit code. main picks one of three modes: --template
// and --add count only as the first argument, and other command lines are read as a check with its
// options. A check reads the map, runs CheckMap, then the race and the picture when asked, and
// either of those two can worsen the exit code. AddVillage puts a map through the same check and
// race before it writes to the villages folder. File and command-line errors go to standard error
// with code 2.
int Usage() {
    std::fprintf(stderr, "usage: trolvan-mapcheck MAP.bmp [--picture OUT.bmp] [--race [SEED]]\n"
                         "       trolvan-mapcheck --template OUT.bmp\n"
                         "       trolvan-mapcheck --add MAP.bmp [NAME]\n");
    return 2;
}

// The file name --add gives the village: NAME, or the map's own file name, with ".bmp".
std::string VillageFileName(const char* mapPath, const char* name) {
    // The name starts one past the last separator: in "maps/Bukid.bmp" the separator is at index
    // 4, so the name is taken from index 5.
    return mapcheck::WithBmpExtension(
        name != nullptr ? name : mapPath + plat::LastSeparatorIndex(mapPath) + 1);
}

int AddVillage(const char* mapPath, const char* name) {
    const std::string file = VillageFileName(mapPath, name);
    // The name is judged before the map is read or raced, so a bad NAME is refused at once.
    const std::string why = mapcheck::VillageNameProblem(file);
    if (!why.empty()) {
        std::fprintf(stderr, "trolvan-mapcheck: \"%s\": %s\n", name ? name : mapPath, why.c_str());
        return 2;
    }
    // Two forms of one file: bytes is what gets written to the villages folder, so the painter's
    // file is not encoded again, and map is the picture that is checked and raced.
    std::vector<uint8_t> bytes;
    RgbImage map;
    const std::string unreadable = mapcheck::ReadMapFile(mapPath, bytes, map);
    if (!unreadable.empty()) {
        std::fprintf(stderr, "trolvan-mapcheck: %s: %s\n", mapPath, unreadable.c_str());
        return 2;
    }
    mapcheck::MapCheck check;
    mapcheck::CheckMap(map, check);
    std::printf("Map: %s\n%s\n", mapPath, check.words.c_str());
    std::fflush(stdout);
    // Seed 1 is also main's default, so a plain --race shows the race that decides here.
    const mapcheck::RaceOutcome outcome = mapcheck::RaceMap(map, 1, LoadRaceShapes);
    std::printf("%s\n", outcome.words.c_str());
    if (check.exitCode != 0 || !outcome.Raceable()) {
        std::printf("Not added: the game cannot race this map (the problems above).\n");
        return 1;
    }

    GameFolders folders;
    char folder[kPathCapacity], path[kPathCapacity], temporary[kPathCapacity];
    const std::string hidden = "." + file + ".part"; // the villages' list skips hidden files
    // The order matters: each call needs what the one before it filled in, and || stops at the
    // first failure.
    if (!CurrentGameFolders(folders) ||
        !PlayerFolder(folders, PlayerFolderKind::Villages, folder) ||
        !JoinPath(path, folder, file.c_str()) || !JoinPath(temporary, folder, hidden.c_str())) {
        std::fprintf(stderr, "trolvan-mapcheck: there is no villages folder to add to\n");
        return 2;
    }
    if (std::FILE* existing = plat::OpenFile(path, "rb")) {
        std::fclose(existing);
        std::fprintf(stderr,
                     "trolvan-mapcheck: %s exists already: remove it first, or give another "
                     "NAME\n",
                     path);
        return 2;
    }
    bool written = CreateFolders(folder);
    if (written) {
        // The village is written under the hidden name and renamed once complete, so a
        // half-written file never stands under the village's own name.
        std::FILE* out = plat::OpenFile(temporary, "wb");
        written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // fclose stands left of && so that it runs even after a failed write. Its result counts
        // too, because buffered bytes may fail to reach the disk only on closing.
        if (out != nullptr)
            written = std::fclose(out) == 0 && written;
        written = written && plat::ReplaceFileWith(temporary, path);
        if (!written)
            plat::RemoveFile(temporary);
    }
    if (!written) {
        std::fprintf(stderr, "trolvan-mapcheck: %s: the village cannot be written\n", path);
        return 2;
    }
    // Cutting four characters drops ".bmp", so "Bukid.bmp" is listed as "Bukid".
    std::printf("Added: %s, listed as \"%s\".\n", path, file.substr(0, file.size() - 4).c_str());
    return 0;
}

bool IsNumber(const char* s) {
    // Nine digits at most keep the value at 999999999 or below, which fits a uint32_t.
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
    if (argc >= 2 && std::strcmp(argv[1], "--template") == 0) {
        if (argc != 3)
            return Usage();
        if (!WriteBmp24File(argv[2], mapcheck::TemplateMap())) {
            std::fprintf(stderr, "trolvan-mapcheck: %s: the template cannot be written\n", argv[2]);
            return 2;
        }
        std::printf("Template: %s, a closed lap of four corners to paint over.\n", argv[2]);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--add") == 0) {
        if (argc != 3 && argc != 4)
            return Usage();
        return AddVillage(argv[2], argc == 4 ? argv[3] : nullptr);
    }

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
            // The seed is optional: in "--race 7 MAP.bmp" the 7 is taken, while in "--race
            // MAP.bmp" the next argument is no number and stays for the loop to read as the map.
            if (i + 1 < argc && IsNumber(argv[i + 1])) {
                seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" does not come here; it is taken as a file name.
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
        // An empty file also reads as truncated, so a second look for a first byte gives the
        // painter the plainer reason.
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
    // The check sets the starting code; a lost race makes it 1, and a picture that cannot be
    // written makes it 2 whatever came before.
    int exitCode = check.exitCode;

    // The summary is gathered here and printed after everything else, so that scripts find it in
    // the last lines.
    std::string summary = check.summary;
    if (race) {
        std::printf("\n");
        std::fflush(stdout); // the race takes a moment: what is known so far goes out first
        const mapcheck::RaceOutcome outcome = mapcheck::RaceMap(map, seed, LoadRaceShapes);
        std::printf("%s", outcome.words.c_str());
        summary += outcome.summary;
        if (!outcome.Raceable()) {
            exitCode = 1; // jammed, held up, unfinished or robbed of laps: not raceable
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
