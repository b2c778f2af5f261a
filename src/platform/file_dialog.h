// The system's own file chooser, to open one file.
#pragma once

#include <cstddef>

#include "platform/window.h"

namespace plat {

// Asks for a file to open, starting in folder (when it exists) and showing the files whose
// names end in extension (".trr") under filterName. path gets the UTF-8 path; false when the
// player cancels or the path does not fit.
bool ChooseFileToOpen(Window* owner, const char* title, const char* filterName,
                      const char* extension, const char* folder, char* path, size_t capacity);

} // namespace plat
