// Clock, paths, file replacement and message boxes on Win32.
#include <windows.h>

#include "platform/system.h"
#include "platform/win32/module.h"

namespace win32 {

namespace {
HINSTANCE moduleInstance = nullptr;
}

HINSTANCE ModuleInstance() {
    return moduleInstance ? moduleInstance : GetModuleHandleA(nullptr);
}

void SetModuleInstance(HINSTANCE instance) {
    moduleInstance = instance;
}

} // namespace win32

namespace plat {

const char kPathSeparator = '\\';

uint32_t MillisecondClock() {
    return timeGetTime();
}

void BeginFineTimer() {
    timeBeginPeriod(1);
}

void EndFineTimer() {
    timeEndPeriod(1);
}

bool ExecutablePath(char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    const DWORD size = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    const DWORD length = GetModuleFileNameA(nullptr, out, size);
    // A full buffer means the path was cut short (and on older systems not terminated).
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

int LastSeparatorIndex(const char* path) {
    int last = -1;
    int i = 0;
    while (path[i] != '\0') {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(c) && path[i + 1] != '\0') {
            i += 2; // the trail byte may look like a backslash
            continue;
        }
        if (c == '\\') {
            last = i;
        }
        ++i;
    }
    return last;
}

bool ReplaceFileWith(const char* temporaryPath, const char* path) {
    return MoveFileExA(temporaryPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
}

bool FolderExists(const char* path) {
    if (!path || !path[0]) {
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const char* path) {
    if (!path || !path[0]) {
        return false;
    }
    return CreateDirectoryA(path, nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(path));
}

// A Windows copy of the game is always portable: its settings stay beside its media.
bool UserConfigFolder(char* out, size_t capacity) {
    if (out && capacity > 0) {
        out[0] = '\0';
    }
    return false;
}

int ShowMessageBox(const char* text, const char* caption, uint32_t flags) {
    // A waiting quit message would end the box's own loop at once: hold it back while the
    // box is up and put it back afterwards.
    MSG quit;
    const bool quitWaiting = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    const int answer = MessageBoxA(nullptr, text, caption, flags);
    if (quitWaiting) {
        ::PostQuitMessage(static_cast<int>(quit.wParam));
    }
    return answer;
}

} // namespace plat
