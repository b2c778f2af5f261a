// mediagen: writes every media file of the game into one folder.
//
//   mediagen <media-folder>
//   mediagen --contact-sheet <sheet.png> <media-folder>
//   mediagen --icon-png <size> <icon.png>      the icon for the desktop menus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "media.h"

namespace {

// Replaces an existing file. True means opening, writing and closing all succeeded; after a failed
// write a partial file can remain.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        return false;
    // An empty vector skips fwrite, as its data pointer may be null, and still leaves an empty
    // file that counts as success.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write; buffered bytes may fail
    // to reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Exit code 2 means a bad command line, 1 a failure while making or writing, 0 success.
int main(int argc, char** argv) {
    const char* sheet = nullptr;
    const char* folder = nullptr;
    if (argc == 2 && argv[1][0] != '-') {
        folder = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0) {
        sheet = argv[2];
        folder = argv[3];
    } else if (argc == 4 && std::strcmp(argv[1], "--icon-png") == 0) {
        // Text that is not a number becomes 0 and fails the range test.
        const int size = std::atoi(argv[2]);
        if (size < 8 || size > 512) {
            std::fprintf(stderr, "mediagen: icon size %s is not between 8 and 512\n", argv[2]);
            return 2;
        }
        if (!WriteFile(argv[3], media::IconPng(size))) {
            std::fprintf(stderr, "mediagen: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    } else {
        std::fprintf(stderr, "usage: mediagen [--contact-sheet <sheet.png>] <media-folder>\n"
                             "       mediagen --icon-png <size> <icon.png>\n");
        return 2;
    }

    // Everything is built in memory first, so a rejected map ends the run before the media folder
    // is touched.
    media::MediaFiles files;
    media::MakeModels(files);
    const std::string why = media::MakeTrackMap(files);
    if (!why.empty()) {
        std::fprintf(stderr, "mediagen: refusing to write the village %s\n", why.c_str());
        return 1;
    }
    media::MakeSounds(files);
    media::MakeDocuments(files);
    media::MakeTitlePicture(files);

    std::error_code error;
    // The error code is not read: a folder that could not be created shows up when WriteFile fails
    // to open a file in it.
    std::filesystem::create_directories(folder, error);
    std::filesystem::create_directories(std::filesystem::path(folder) / "villages", error);
    for (const auto& [name, bytes] : files.files)
        if (!WriteFile(std::filesystem::path(folder) / name, bytes)) {
            std::fprintf(stderr, "mediagen: cannot write %s in %s\n", name.c_str(), folder);
            return 1;
        }
    // Drawn last, so the media files are already on disk if the sheet fails.
    if (sheet && !media::WriteContactSheet(files, sheet)) {
        std::fprintf(stderr, "mediagen: cannot write the contact sheet %s\n", sheet);
        return 1;
    }
    return 0;
}
