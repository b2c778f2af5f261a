#include "core/media.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"

bool MakeMediaPath(char* out, const char* name) {
    char folder[kPathCapacity] = {};
    out[0] = '\0';
    if (!plat::ExecutablePath(folder, sizeof(folder))) {
        return false;
    }
    folder[kPathCapacity - 1] = '\0';
    int cut = plat::LastSeparatorIndex(folder);
    if (cut >= 0) {
        folder[cut] = '\0';
    }
    int written = std::snprintf(out, kPathCapacity, "%s%cmedia%c%s", folder, plat::kPathSeparator,
                                plat::kPathSeparator, name);
    if (written < 0 || written >= kPathCapacity) {
        // A path that does not fit is refused rather than cut short: the file counts as missing.
        out[0] = '\0';
        return false;
    }
    return true;
}

bool MakeMediaPathInPlace(char* buffer) {
    char name[kPathCapacity] = {};
    size_t length = strnlen(buffer, kPathCapacity - 1);
    std::memcpy(name, buffer, length);
    return MakeMediaPath(buffer, name);
}

bool MakeIconPath(char* out, int iconId) {
    char name[32];
    std::snprintf(name, sizeof(name), "icon%d.ico", iconId);
    return MakeMediaPath(out, name);
}
