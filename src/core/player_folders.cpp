/*
 * Builds paths below the media folder or, when the game is installed, the user's data folder; out
 * is emptied first, so that a failure before the last join still leaves an empty result.
 */
#include "core/player_folders.h"

#include "platform/system.h"

bool PlayerDataFile(const GameFolders& folders, const char* name, char* out) {
    out[0] = '\0';
    if (!folders.installed) {
        return folders.media[0] && JoinPath(out, folders.media, name);
    }
    char data[kPathCapacity], game[kPathCapacity];
    return plat::UserDataFolder(data, sizeof(data)) && JoinPath(game, data, "trolvan-races") &&
           JoinPath(out, game, name);
}

bool PlayerFolder(const GameFolders& folders, PlayerFolderKind kind, char* out) {
    return PlayerDataFile(folders, kind == PlayerFolderKind::Villages ? "villages" : "replays",
                          out);
}
