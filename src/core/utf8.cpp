#include "core/utf8.h"

#include <cstdint>

namespace {

// The byte count of the well-formed character at s, or 0 when there is none.
int SequenceLength(const unsigned char* s) {
    const unsigned char c = s[0];
    if (c < 0x80) {
        return 1;
    }
    int length;
    uint32_t code;
    uint32_t smallest;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1F;
        smallest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0F;
        smallest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // The terminator is no continuation byte, so a cut sequence stops here.
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (s[i] & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

size_t Utf16Length(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t units = 0;
    while (*s) {
        const int length = SequenceLength(s);
        if (length == 0) {
            ++units; // one replacement character for the stray byte
            ++s;
            continue;
        }
        units += length == 4 ? 2 : 1;
        s += length;
    }
    return units;
}
