// Path lengths as the system counts them.
#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

namespace {

// Checks how UTF-8 text is measured and redrawn: its length in UTF-16 units, its conversion to the
// panel's one-byte characters, and the path limit. The first two tests walk tables of byte
// strings, valid and malformed, and compare each result with a figure worked out by hand. The last
// builds paths on either side of the limit by repeating one character, so that bytes, characters
// and units give different counts.
std::string Repeat(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(Utf8, LengthIsInUtf16CodeUnits) {
    struct Case {
        const char* what;
        std::string text;
        size_t units;
    };
    // A character up to U+FFFF counts one unit and a larger one two, so "a", U+1F600 and "z" make
    // 1 + 2 + 1 = 4. The cut four-byte case also gives 4, by another way: "a" and three bytes that
    // each count alone.
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "C:\\games\\trolvan.exe", 20},
        {"accents", "Caf\xC3\xA9 \xC3\xA0 l'\xC3\xA9t\xC3\xA9", 12},
        {"Cyrillic", "\xD0\x93\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8 \xD1\x91\xD0\xBB\xD0\xBA\xD0\xB8",
         10},
        {"Chinese", "\xE8\xB5\x9B\xE8\xBD\xA6 \xE6\xB8\xB8\xE6\x88\x8F", 5},
        {"beyond U+FFFF: two units", "a\xF0\x9F\x98\x80z", 4},
        {"largest character", "\xF4\x8F\xBF\xBF", 2},
        // Malformed: every byte that starts no character counts one.
        {"stray continuation", "a\x80z", 3},
        {"cut two-byte", "\xC3", 1},
        {"cut four-byte", "a\xF0\x9F\x98", 4},
        {"overlong slash", "\xC0\xAF", 2},
        {"overlong three-byte", "\xE0\x80\xAF", 3},
        {"surrogate", "\xED\xA0\x80", 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"invalid lead", "\xFF\xFE", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16Length(c.text.c_str()), c.units);
    }
}

TEST(Utf8, NamesBecomeThePanelsCharacters) {
    struct Case {
        const char* utf8;
        const char* drawn;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xC3\x91\xC3\xBA", "\xE9\xD1\xFA"}, // é Ñ ú
        {"5 \xE2\x82\xAC", "5 \x80"},                 // €
        {"\xE2\x80\x94\xC5\xB8", "\x97\x9F"},         // an em dash, Ÿ
        {"\xD0\x96!", "?!"},                          // Cyrillic: not in the font
        {"\xF0\x9F\x9A\x90", "?"},                    // beyond U+FFFF
        {"\xC2\x80", "?"},                            // a control character
        {"\xC3", "?"},                                // cut
        {"\xC0\xAF", "??"},                           // overlong
    };
    for (const Case& c : cases) {
        char out[32];
        Utf8ToWindows1252(c.utf8, out, sizeof out);
        EXPECT_STREQ(out, c.drawn) << c.utf8;
    }
    // Three bytes hold two characters and the terminator, so the text is cut to "ab" and still
    // ends properly.
    char small[3];
    Utf8ToWindows1252("abcdef", small, sizeof small);
    EXPECT_STREQ(small, "ab");
}

TEST(Utf8, PathLimitIs259Characters) {
    EXPECT_TRUE(FitsPathLimit(Repeat("\xD1\x91", 200).c_str())) << "200 Cyrillic characters";
    EXPECT_TRUE(FitsPathLimit(Repeat("\xE8\xB5\x9B", 259).c_str()));
    EXPECT_FALSE(FitsPathLimit(Repeat("\xD1\x91", 260).c_str()));
    EXPECT_FALSE(FitsPathLimit(Repeat("x", 261).c_str()));
    // 129 characters of two units and one "x" make 259, just within the limit; 130 of them make
    // 260 and are refused, though they are only 130 characters.
    EXPECT_TRUE(FitsPathLimit((Repeat("\xF0\x9F\x98\x80", 129) + "x").c_str()));
    EXPECT_FALSE(FitsPathLimit(Repeat("\xF0\x9F\x98\x80", 130).c_str()));
    // The longest path within the limit fits the byte buffers.
    EXPECT_LE(Repeat("\xE8\xB5\x9B", 259).size() + 1, static_cast<size_t>(kPathBytes));
}

} // namespace
