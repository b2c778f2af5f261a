// Paths are UTF-8 text everywhere in the game; the system's limit on them counts characters.
#pragma once

#include <cstddef>
#include <cstdint>

// Windows' limit on a path: 260 UTF-16 code units, the terminator included. Both builds
// apply it, so a folder works on both or on neither.
constexpr int kPathCharacters = 260;
// The bytes a path within that limit may need in UTF-8: at most three per code unit.
constexpr int kPathBytes = 3 * (kPathCharacters - 1) + 1;

// The length of UTF-8 text in UTF-16 code units, as the system counts a path: a character
// beyond U+FFFF is two, any other one. A byte that does not begin a well-formed character
// (a stray continuation byte, an overlong or cut sequence, a surrogate) counts as one.
size_t Utf16Length(const char* text);

// UTF-8 text as the Windows-1252 characters the panel's font draws on both builds (names
// from the network come in UTF-8): a character outside them, or a byte that does not begin a
// well-formed one, becomes '?'. Writes at most capacity bytes, terminator included.
void Utf8ToWindows1252(const char* text, char* out, size_t capacity);

// The character a Windows-1252 byte stands for, as the panel's font draws it: '?' for the
// five bytes that stand for none.
uint32_t Windows1252ToUnicode(unsigned char c);

// Whether the text fits in the path limit above, terminator included.
inline bool FitsPathLimit(const char* text) {
    return Utf16Length(text) < static_cast<size_t>(kPathCharacters);
}
