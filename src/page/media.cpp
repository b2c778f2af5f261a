// The page downloads no media: it makes them at start with the generators that write the
// desktop builds' media folders, into the file system's /game/media, where the game looks.
#include <cstdio>
#include <string>

#include <emscripten/emscripten.h>

#include "core/media.h"
#include "media.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Returns the number of files written, or -1 (with a line on standard error) when the media
// cannot be made.
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_make_media() {
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        std::fprintf(stderr, "the game's folder cannot be found\n");
        return -1;
    }
    media::MediaFiles files;
    media::MakeModels(files);
    const std::string why = media::MakeTrackMap(files);
    if (!why.empty()) {
        std::fprintf(stderr, "the village cannot be made: %s\n", why.c_str());
        return -1;
    }
    media::MakeSounds(files);
    media::MakeDocuments(files);
    media::MakeTitlePicture(files);
    const std::string folder = folders.media;
    if (!CreateFolders((folder + "/villages").c_str())) {
        std::fprintf(stderr, "the media folder %s cannot be made\n", folder.c_str());
        return -1;
    }
    int written = 0;
    for (const auto& [name, bytes] : files.files) {
        if (!WriteFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "the media file %s cannot be written\n", name.c_str());
            return -1;
        }
        ++written;
    }
    return written;
}
