// Paths, files and folders on Win32: the wide calls, so that any folder name works; no
// device. The null back end uses them too, so that tools and tests read and write real files.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "platform/system.h"
#include "platform/win32/module.h"

namespace win32 {

bool Utf8ToWide(const char* text, wchar_t* out, int capacity) {
    if (!out || capacity <= 0) {
        return false;
    }
    // Malformed text is refused rather than opened under some replaced name.
    if (!text || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, capacity) == 0) {
        out[0] = L'\0';
        return false;
    }
    return true;
}

bool WideToUtf8(const wchar_t* text, char* out, int capacity) {
    if (!out || capacity <= 0) {
        return false;
    }
    if (!text || WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, capacity,
                                     nullptr, nullptr) == 0) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace win32

namespace plat {

const char kPathSeparator = '\\';

bool ExecutablePath(char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    // The wide name: the narrow one turns every character outside the code page into '?'.
    wchar_t wide[win32::kWideTextCapacity];
    const DWORD length = GetModuleFileNameW(nullptr, wide, win32::kWideTextCapacity);
    // A full buffer means the path was cut short (and on older systems not terminated).
    const int size = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
    if (length == 0 || length >= win32::kWideTextCapacity || !win32::WideToUtf8(wide, out, size)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

int LastSeparatorIndex(const char* path) {
    const char* last = std::strrchr(path, '\\');
    return last ? static_cast<int>(last - path) : -1;
}

std::FILE* OpenFile(const char* utf8Path, const char* mode) {
    wchar_t widePath[win32::kWideTextCapacity];
    wchar_t wideMode[16];
    if (!win32::Utf8ToWide(utf8Path, widePath, win32::kWideTextCapacity) ||
        !win32::Utf8ToWide(mode, wideMode, 16)) {
        return nullptr;
    }
    return _wfopen(widePath, wideMode);
}

std::FILE* OpenRegularFile(const char* utf8Path, bool& notAFile) {
    notAFile = false;
    wchar_t widePath[win32::kWideTextCapacity];
    if (!win32::Utf8ToWide(utf8Path, widePath, win32::kWideTextCapacity)) {
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(widePath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Listed in its folder yet without attributes: a pipe or a device of the system below
        // (Wine's view of a Unix FIFO or /dev/zero), never a file to read.
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(widePath, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            notAFile = true;
        }
        return nullptr;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        notAFile = true;
        return nullptr;
    }
    const HANDLE handle = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // A console, a printer port or a pipe is no file on a disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        notAFile = true;
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

bool RemoveFile(const char* utf8Path) {
    wchar_t widePath[win32::kWideTextCapacity];
    return win32::Utf8ToWide(utf8Path, widePath, win32::kWideTextCapacity) &&
           DeleteFileW(widePath) != 0;
}

bool ReplaceFileWith(const char* temporaryPath, const char* path) {
    wchar_t wideTemporary[win32::kWideTextCapacity];
    wchar_t widePath[win32::kWideTextCapacity];
    return win32::Utf8ToWide(temporaryPath, wideTemporary, win32::kWideTextCapacity) &&
           win32::Utf8ToWide(path, widePath, win32::kWideTextCapacity) &&
           MoveFileExW(wideTemporary, widePath,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FolderExists(const char* path) {
    wchar_t widePath[win32::kWideTextCapacity];
    if (!path || !path[0] || !win32::Utf8ToWide(path, widePath, win32::kWideTextCapacity)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(widePath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const char* path) {
    wchar_t widePath[win32::kWideTextCapacity];
    if (!path || !path[0] || !win32::Utf8ToWide(path, widePath, win32::kWideTextCapacity)) {
        return false;
    }
    return CreateDirectoryW(widePath, nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(path));
}

// A Windows copy of the game is always portable: its settings stay beside its media.
bool UserConfigFolder(char* out, size_t capacity) {
    if (out && capacity > 0) {
        out[0] = '\0';
    }
    return false;
}

bool UserDataFolder(char* out, size_t capacity) {
    return UserConfigFolder(out, capacity); // none either: the player's files stay in media
}

} // namespace plat
