/*
 * Works out where the game's files lie and builds full paths to them. MakeIconPath and
 * MakeMediaPathInPlace lead to MakeMediaPath, which asks CurrentGameFolders for the media folder
 * and joins the name to it; CurrentGameFolders in turn hands the executable's folder to
 * FindGameFolders. Nothing is cached, so each media path looks at the disk again. Failure travels
 * upwards as false with an empty path.
 */
#include "core/media.h"

#include <cstdio>
#include <cstring>

#include "core/utf8.h"
#include "platform/system.h"

bool JoinPath(char* out, const char* a, const char* b) {
    const int written = std::snprintf(out, kPathCapacity, "%s%c%s", a, plat::kPathSeparator, b);
    // snprintf returns the length it wanted, so a value of kPathCapacity or more means the text
    // was cut. The second limit is tighter for plain ASCII: 300 letters fit the 778 bytes but not
    // the 259 characters.
    if (written < 0 || written >= kPathCapacity || !FitsPathLimit(out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void FindGameFolders(const char* executableFolder, const char* configHome, GameFolders& out) {
    out.media[0] = '\0';
    out.settings[0] = '\0';
    out.installed = false;
    char beside[kPathCapacity];
    if (!JoinPath(beside, executableFolder, "media")) {
        return; // too deep a folder: every file counts as missing
    }
    if (!plat::FolderExists(beside)) {
        // <prefix>/games/trolvan -> <prefix>/share/games/trolvan-races/media
        char prefix[kPathCapacity];
        // Cannot be cut short: the longer path in beside has already fitted a buffer of this size.
        std::snprintf(prefix, sizeof(prefix), "%s", executableFolder);
        const int cut = plat::LastSeparatorIndex(prefix);
        char installed[kPathCapacity];
        const char sep = plat::kPathSeparator;
        if (cut >= 0) {
            prefix[cut] = '\0';
            const int written =
                std::snprintf(installed, sizeof(installed),
                              "%s%cshare%cgames%ctrolvan-races%cmedia", prefix, sep, sep, sep, sep);
            if (written > 0 && written < kPathCapacity && plat::FolderExists(installed)) {
                std::memcpy(out.media, installed, static_cast<size_t>(written) + 1);
                out.installed = true;
                if (configHome && configHome[0]) {
                    // When this join fails it leaves settings empty, the same as having no
                    // configuration folder.
                    JoinPath(out.settings, configHome, "trolvan-races");
                }
                return;
            }
        }
    }
    // Reached when the folder beside the executable exists and also when neither does; installed
    // stays false in both cases.
    std::memcpy(out.media, beside, sizeof(beside));
    std::memcpy(out.settings, beside, sizeof(beside));
}

bool CurrentGameFolders(GameFolders& out) {
    // Room for an executable's path longer than any media path: its own name may be long.
    char folder[4096] = {};
    out.media[0] = '\0';
    out.settings[0] = '\0';
    out.installed = false;
    if (!plat::ExecutablePath(folder, sizeof(folder))) {
        return false;
    }
    int cut = plat::LastSeparatorIndex(folder);
    if (cut >= 0) {
        folder[cut] = '\0';
    }
    // Starts empty, which FindGameFolders takes as having no configuration folder.
    char config[kPathCapacity] = {};
    plat::UserConfigFolder(config, sizeof(config));
    FindGameFolders(folder, config, out);
    return out.media[0] != '\0';
}

bool CreateFolders(const char* path) {
    char partial[kPathCapacity];
    const size_t length = strnlen(path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) {
        return false;
    }
    std::memcpy(partial, path, length + 1);
    // Each parent first; a level that cannot be made (a drive, a folder we may not list) is
    // left to the last test.
    for (size_t i = 1; i < length; ++i) {
        // Starting at index 1 keeps a leading separator from being cut to an empty path: "/a/b"
        // tries "/a" here and "/a/b" after the loop.
        if (partial[i] == plat::kPathSeparator) {
            partial[i] = '\0';
            if (!plat::FolderExists(partial)) {
                plat::CreateFolder(partial);
            }
            partial[i] = plat::kPathSeparator;
        }
    }
    return plat::CreateFolder(partial);
}

bool MakeMediaPath(char* out, const char* name) {
    out[0] = '\0';
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        return false;
    }
    // A path that does not fit is refused rather than cut short: the file counts as missing.
    return JoinPath(out, folders.media, name);
}

bool MakeMediaPathInPlace(char* buffer) {
    char name[kPathCapacity] = {};
    // The name is copied out first because MakeMediaPath empties its output before joining. The
    // buffer must hold kPathCapacity bytes, since the longer result goes back into it.
    size_t length = strnlen(buffer, kPathCapacity - 1);
    std::memcpy(name, buffer, length);
    return MakeMediaPath(buffer, name);
}

bool MakeIconPath(char* out, int iconId) {
    char name[32];
    std::snprintf(name, sizeof(name), "icon%d.ico", iconId);
    return MakeMediaPath(out, name);
}
