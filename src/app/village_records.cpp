/*
 * Reads the player's records from disk and turns a village's map digest into the path of its best
 * race's replay; both functions look up the game's folders afresh on each call.
 */
#include "app/village_records.h"

#include <cstdio>

#include "core/media.h"
#include "core/player_folders.h"
#include "replay/replay.h"

Records ReadPlayerRecords() {
    Records records;
    GameFolders folders;
    char path[kPathCapacity];
    std::string why;
    if (CurrentGameFolders(folders) && PlayerRecordsFile(folders, path)) {
        const RecordsReadResult read = ReadRecordsFile(path, records, why);
        // A missing file passes quietly; any other failure is printed here, and the caller is not
        // told of it separately.
        if (read != RecordsReadResult::Ok && read != RecordsReadResult::Missing) {
            std::fprintf(stderr, "trolvan: the records were not read: %s\n", why.c_str());
        }
    }
    return records;
}

bool BestRaceReplay(const Records& records, uint64_t mapDigest, char* out, std::string& why) {
    const VillageRecords* village = records.Find(mapDigest);
    if (village == nullptr || !village->race.Set()) {
        why = "no race of this village has been won yet";
        return false;
    }
    if (village->race.replay[0] == '\0') {
        why = "its best race was kept without a replay";
        return false;
    }
    GameFolders folders;
    char folder[kPathCapacity];
    // The order matters: the folder must be filled in before JoinPath uses it, and out is not
    // touched before that last step.
    if (!CurrentGameFolders(folders) || !PlayerFolder(folders, PlayerFolderKind::Replays, folder) ||
        !JoinPath(out, folder, village->race.replay)) {
        why = "there is no replays folder";
        return false;
    }
    return true;
}
