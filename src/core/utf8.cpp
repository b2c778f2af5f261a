/*
 * Decodes UTF-8 by hand to convert it to Windows-1252 or to count its length in UTF-16 units. Both
 * walks ask SequenceLength about the byte they stand on and move on by the length it gives, or by
 * one byte when it gives 0, so they cannot pass the terminator. The table of the bytes 0x80 to
 * 0x9F serves the conversions in both directions.
 */
#include "core/utf8.h"

#include <cstdint>

namespace {

// U+0080 .. U+009F are not characters of 1252: its bytes 0x80 .. 0x9F stand for these (0: the
// five bytes that stand for none).
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte count of the well-formed character at s, or 0 when there is none.
int SequenceLength(const unsigned char* s) {
    const unsigned char c = s[0];
    if (c < 0x80) {
        return 1;
    }
    int length;
    uint32_t code;
    // The lowest code that needs this many bytes. Anything below it is overlong: 0xC0 0x80 decodes
    // to 0, under 0x80, and is refused.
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

uint32_t Windows1252ToUnicode(unsigned char c) {
    if (c < 0x80 || c >= 0xA0) {
        return c;
    }
    const uint16_t code = kWindows1252High[c - 0x80];
    return code != 0 ? code : '?';
}

void Utf8ToWindows1252(const char* text, char* out, size_t capacity) {
    if (capacity == 0) {
        return;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    size_t used = 0;
    // One byte is kept back for the terminator, so a capacity of 1 gives an empty string.
    while (*s && used + 1 < capacity) {
        const int length = SequenceLength(s);
        if (length == 0) {
            // Only one byte is skipped, so the next may begin a good character.
            out[used++] = '?';
            ++s;
            continue;
        }
        // The shift leaves the code bits of the first byte: 0x1F for length 2, 0x0F for 3, 0x07
        // for 4.
        uint32_t code = length == 1 ? s[0] : (s[0] & (0x7F >> length));
        for (int i = 1; i < length; ++i) {
            code = (code << 6) | (s[i] & 0x3F);
        }
        s += length;
        char c = '?';
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            c = static_cast<char>(code);
        } else {
            // U+0080 to U+009F come here too, match no entry and stay '?'.
            for (int i = 0; i < 32; ++i) {
                if (kWindows1252High[i] != 0 && kWindows1252High[i] == code) {
                    c = static_cast<char>(0x80 + i);
                }
            }
        }
        out[used++] = c;
    }
    out[used] = '\0';
}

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
