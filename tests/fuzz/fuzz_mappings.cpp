// The check of a player's gamecontrollerdb.txt on arbitrary bytes: never reads outside them,
// names a line that exists, and a good file stays good cut at any line's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input/gamepad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t lines = size > 0 ? 1 : 0;
    for (size_t i = 0; i + 1 < size; ++i) {
        lines += data[i] == '\n' ? 1 : 0;
    }
    const size_t bad = FirstBadMappingLine(data, size);
    if (bad > lines) {
        std::abort();
    }
    if (bad == 0) {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n' && FirstBadMappingLine(data, i + 1) != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
