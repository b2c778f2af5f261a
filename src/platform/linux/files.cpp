// Paths, files and folders on Linux: POSIX calls, no device. The null back end uses them
// too, so that tools and tests read and write real files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system.h"

namespace plat {

const char kPathSeparator = '/';

bool ExecutablePath(char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    const ssize_t length = readlink("/proc/self/exe", out, capacity);
    // readlink does not terminate; a full buffer may be a path cut short.
    if (length <= 0 || static_cast<size_t>(length) >= capacity) {
        out[0] = '\0';
        return false;
    }
    out[length] = '\0';
    return true;
}

int LastSeparatorIndex(const char* path) {
    const char* last = std::strrchr(path, '/');
    return last ? static_cast<int>(last - path) : -1;
}

// Linux file names are bytes, and the game's are UTF-8 already.
std::FILE* OpenFile(const char* utf8Path, const char* mode) {
    return std::fopen(utf8Path, mode);
}

std::FILE* OpenRegularFile(const char* utf8Path, bool& notAFile) {
    notAFile = false;
    // Without O_NONBLOCK a pipe with no writer would hold the open for ever.
    const int fd = open(utf8Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info {};
        notAFile = stat(utf8Path, &info) == 0 && !S_ISREG(info.st_mode);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notAFile = true;
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file =
        flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

bool RemoveFile(const char* utf8Path) {
    return std::remove(utf8Path) == 0;
}

bool ReplaceFileWith(const char* temporaryPath, const char* path) {
    return std::rename(temporaryPath, path) == 0;
}

bool FolderExists(const char* path) {
    struct stat info {};
    return path && path[0] && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolder(const char* path) {
    if (!path || !path[0]) {
        return false;
    }
    // Settings are the user's own: 0700, as the XDG folders are made.
    return mkdir(path, 0700) == 0 || (errno == EEXIST && FolderExists(path));
}

namespace {

// An XDG base folder: the variable when it names an absolute path (a relative one is invalid
// and ignored, like an empty one), else the default below HOME.
bool XdgFolder(char* out, size_t capacity, const char* variable, const char* belowHome) {
    if (!out || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    int written = -1;
    const char* xdg = std::getenv(variable);
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        written = std::snprintf(out, capacity, "%s", xdg);
    } else if (home && home[0] == '/') {
        written = std::snprintf(out, capacity, "%s/%s", home, belowHome);
    }
    if (written <= 0 || static_cast<size_t>(written) >= capacity) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace

bool UserConfigFolder(char* out, size_t capacity) {
    return XdgFolder(out, capacity, "XDG_CONFIG_HOME", ".config");
}

bool UserDataFolder(char* out, size_t capacity) {
    return XdgFolder(out, capacity, "XDG_DATA_HOME", ".local/share");
}

} // namespace plat
