/*
 * Shows the system's open-file dialog and hands the chosen path back in UTF-8. The texts are
 * widened first, then the filter list is built in a fixed buffer, and the result is converted into
 * the caller's buffer. Any failure, a cancelled dialog included, returns false, with path empty if
 * it has room for a terminator.
 */
#include "platform/file_dialog.h"

#include <windows.h>

#include <commdlg.h>

#include <cstring>
#include <cwchar>

#include "platform/win32/module.h"

namespace plat {

bool ChooseFileToOpen(Window* owner, const char* title, const char* filterName,
                      const char* extension, const char* folder, char* path, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    path[0] = '\0';
    wchar_t wideTitle[256], wideName[256], wideExtension[32], wideFolder[win32::kWideTextCapacity];
    // The limits of 200 and 30 keep the filter within its 600 characters: at most 199 for the name
    // and 29 for each use of the extension, 283 in all with the fixed parts.
    if (!win32::Utf8ToWide(title, wideTitle, 256) ||
        !win32::Utf8ToWide(filterName, wideName, 200) ||
        !win32::Utf8ToWide(extension, wideExtension, 30)) {
        return false;
    }
    // The filter: pairs of a name and a pattern, each ending in a null, the list in two.
    wchar_t filter[600] = {};
    // Each lone ++at below steps over a zero already in the buffer. "Maps" and ".map" give "Maps
    // (*.map)", "*.map", "All files (*.*)" and "*.*", each ended by a null, and the untouched
    // zeros after them close the list.
    size_t at = 0;
    auto put = [&](const wchar_t* text) {
        const size_t n = std::wcslen(text);
        std::memcpy(filter + at, text, n * sizeof(wchar_t));
        at += n;
    };
    put(wideName);
    put(L" (*");
    put(wideExtension);
    put(L")");
    ++at;
    put(L"*");
    put(wideExtension);
    ++at;
    put(L"All files (*.*)");
    ++at;
    put(L"*.*");
    // Must start empty, as the dialog takes the buffer's contents for the name to show first.
    wchar_t file[win32::kWideTextCapacity] = {};
    OPENFILENAMEW open = {};
    open.lStructSize = sizeof(open);
    open.hwndOwner = owner ? win32::ToHwnd(owner) : nullptr;
    open.lpstrFilter = filter;
    open.nFilterIndex = 1;
    open.lpstrFile = file;
    open.nMaxFile = win32::kWideTextCapacity;
    open.lpstrTitle = wideTitle;
    // A folder that is missing or cannot be converted is no error: the system then picks where to
    // start.
    if (folder && folder[0] && win32::Utf8ToWide(folder, wideFolder, win32::kWideTextCapacity)) {
        open.lpstrInitialDir = wideFolder;
    }
    // OFN_NOCHANGEDIR keeps the process's working folder, so relative paths still mean the same
    // after the dialog.
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&open)) {
        return false;
    }
    // A path longer than capacity is refused, not cut short.
    if (!win32::WideToUtf8(file, path, static_cast<int>(capacity))) {
        path[0] = '\0';
        return false;
    }
    return true;
}

} // namespace plat
