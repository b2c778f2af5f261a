// The villages' list: the shipped ones, then whatever the player's villages folder holds.
#include "village/villages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/player_folders.h"
#include "village/shipped.h"

namespace {

namespace fs = std::filesystem;

// The char8_t text tells the library that the bytes are UTF-8; plain char would be taken in the
// platform's narrow encoding, which on Windows may be a code page.
fs::path PathOf(const char* utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Five characters at least, so ".bmp" alone does not count. Only A to Z are lowered, whatever the
// locale: "MAP.BMP" ends in ".bmp".
bool EndsWithBmp(const std::string& name) {
    if (name.size() < 5)
        return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return end == ".bmp";
}

// A name the list can print on one line: control characters become '?'.
std::string Printable(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

// Opens no map: ok stays false until CheckVillageMap has run. An empty path marks one that did not
// fit, which ListVillages tests for.
VillageEntry Shipped(const GameFolders& folders, const ShippedVillage& village) {
    VillageEntry entry;
    entry.name = village.name;
    entry.shipped = true;
    entry.description = village.description;
    char path[kPathCapacity];
    if (ShippedVillagePath(folders, village, path))
        entry.path = path;
    return entry;
}

// The files of the player's folder, by name; never more than the limit, and nothing but the
// folder's own entries (no recursion, no following into subfolders).
std::vector<VillageEntry> PlayerFiles(const GameFolders& folders, bool portable) {
    // The entries come back unchecked. A reason already set means the file must not be opened; an
    // empty one means it is ready for CheckVillageMap.
    std::vector<VillageEntry> found;
    char folder[kPathCapacity];
    if (!PlayerFolder(folders, PlayerFolderKind::Villages, folder))
        return found;
    std::error_code error;
    fs::directory_iterator it(PathOf(folder), fs::directory_options::skip_permission_denied, error);
    if (error)
        return found;
    std::vector<std::pair<std::string, bool>> names; // file name, a regular file
    // Hidden names, folders and skipped shipped maps do not count towards the limit; other entries
    // do, even when they turn out to be no map.
    for (; it != fs::directory_iterator() && names.size() < kPlayerVillageLimit;
         it.increment(error)) {
        if (error)
            break;
        const std::string name = Utf8Of(it->path().filename());
        if (name.empty() || name[0] == '.')
            continue; // hidden files, and our own temporary ones
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        // Callers pass portable as !folders.installed; only then is a file such as riverside.bmp
        // dropped here.
        if (portable && FindShippedVillageFile(name.c_str()))
            continue; // listed already, under its own name
        // The test follows links: a link to a map counts as regular, a link to nothing does not
        // and is listed with its reason.
        names.push_back({name, it->is_regular_file(typeError) && !typeError});
    }
    // Order is by bytes, so "Zebra.bmp" comes before "apple.bmp".
    std::sort(names.begin(), names.end());
    for (const auto& [name, regular] : names) {
        VillageEntry entry;
        // A file without the ending keeps its full name and stays in the list, where the check
        // gives its verdict.
        entry.name = Printable(EndsWithBmp(name) ? name.substr(0, name.size() - 4) : name);
        char path[kPathCapacity];
        if (!JoinPath(path, folder, name.c_str())) {
            entry.reason = "its path is longer than the game's 259 characters";
        } else if (!regular) {
            // A pipe or a device could keep the reader waiting for ever.
            entry.path = path;
            entry.reason = "not a file: a pipe, a device or a link to nothing";
        } else {
            entry.path = path;
        }
        found.push_back(std::move(entry));
    }
    return found;
}

} // namespace

std::vector<VillageEntry> ListVillages(const GameFolders& folders, bool withPictures) {
    std::vector<VillageEntry> list;
    for (const ShippedVillage& village : kShippedVillages) {
        list.push_back(Shipped(folders, village));
        // A village that fails stays in the list with its reason, so the list can say why it
        // cannot be raced.
        if (list.back().path.empty())
            list.back().reason = "its path is longer than the game's 259 characters";
        else
            CheckVillageMap(list.back(), withPictures);
    }
    for (VillageEntry& entry : PlayerFiles(folders, !folders.installed)) {
        // Skipping the check here is what keeps pipes and devices from being opened.
        if (entry.reason.empty())
            CheckVillageMap(entry, withPictures);
        list.push_back(std::move(entry));
    }
    return list;
}

std::string VillageLine(const VillageEntry& village) {
    // Only the numbers go through the fixed buffer; name and reason have no set length and are
    // joined as strings. The lap is rounded: 812.6 prints as 813.
    char line[160];
    if (village.ok)
        std::snprintf(line, sizeof(line), " corners %d lap %.0f ok", village.corners,
                      village.lapLength);
    else
        std::snprintf(line, sizeof(line), " broken: ");
    std::string text = village.name + line;
    if (!village.ok)
        text += village.reason;
    return text;
}

// Tries a shipped name, then a listed player's name, then a path. A map file called Market in the
// working directory is therefore hidden by the village, while "./Market" reaches it.
bool FindVillage(const GameFolders& folders, const char* nameOrFile, VillageEntry& out,
                 std::string& why) {
    // Reset so that nothing of an earlier result remains, above all ok, which decides the return
    // value.
    out = VillageEntry{};
    if (const ShippedVillage* shipped = FindShippedVillage(nameOrFile)) {
        out = Shipped(folders, *shipped);
    } else {
        bool named = false;
        for (VillageEntry& entry : PlayerFiles(folders, !folders.installed))
            if (entry.name == nameOrFile) {
                // Listed names can repeat: a.BMP and a.bmp are both "a". The first in sort order
                // is taken, here a.BMP.
                out = std::move(entry);
                named = true;
                break;
            }
        if (!named) {
            // Not a village's name: a map file's path.
            std::error_code error;
            const fs::path file = PathOf(nameOrFile);
            if (!fs::exists(file, error)) {
                why = std::string("no village called \"") + nameOrFile +
                      "\" and no such map file (trolvan --list-villages lists them)";
                return false;
            }
            const std::string name = Utf8Of(file.filename());
            out.name = Printable(EndsWithBmp(name) ? name.substr(0, name.size() - 4) : name);
            out.path = nameOrFile;
            if (!fs::is_regular_file(file, error))
                out.reason = "not a file: a pipe, a device or a folder";
        }
    }
    // With a reason already set the file is not opened, and ok is still false from the reset
    // above.
    if (out.reason.empty())
        CheckVillageMap(out, false);
    if (!out.ok) {
        why = out.name + ": " + out.reason;
        return false;
    }
    return true;
}

void ChooseVillage(const VillageEntry& village) {
    // Both tests are needed: a player's file may be listed as Lowland too and must be raced from
    // its own path. The default is passed on as "", which ChosenVillageMapPath turns into map.bmp;
    // a blank entry has an empty path and ends up there as well.
    const bool today = village.shipped && village.name == kDefaultVillageName;
    ChooseVillageMap(today ? "" : village.path.c_str());
}
