// The file names --add accepts for a village in the player's folder.
#include <cctype>

#include "village/map_check.h"
#include "village/shipped.h"

namespace mapcheck {

namespace {

// tolower is undefined for negative values, hence the casts. Both texts must end together:
// "market" matches "Market", "markets" does not.
bool SameLetters(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

} // namespace

// Gives the first problem found, or an empty string for a name that passes. The length test comes
// first because fileName[0] and size() - 4 further down rely on it.
std::string VillageNameProblem(const std::string& fileName) {
    if (fileName.size() <= 4)
        return "a village needs a name before its \".bmp\"";
    if (fileName.size() > 120)
        return "the name is too long: at most 120 characters";
    for (const char c : fileName) {
        // As a signed char, a byte of a UTF-8 letter would be negative and fall below 0x20; as
        // unsigned it is 0x80 or more and passes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "a control character is no part of a file name";
        if (c == '/' || c == '\\' || c == ':')
            return "a plain file name, without folders: the village goes into the villages "
                   "folder";
        // Windows refuses these in a file name: both builds take the same names.
        if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return "the characters < > \" | ? * cannot be in a file name";
    }
    if (fileName.find("..") != std::string::npos)
        return "\"..\" cannot be in a village's name";
    if (fileName[0] == '.' || fileName[0] == ' ')
        return "a name that starts with a dot or a space would not be listed";
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    // Two comparisons, since a file name need not match its village's: "lowland.bmp" is caught by
    // its stem, "MAP.bmp" by the whole file name. FindVillage also looks among the shipped names
    // first, so a player's Lowland could not be reached by name.
    for (const ShippedVillage& village : kShippedVillages)
        if (SameLetters(stem, village.name) || SameLetters(fileName, village.fileName))
            return std::string("the name of a shipped village (") + village.name +
                   "): the game's own villages are never replaced";
    return "";
}

} // namespace mapcheck
