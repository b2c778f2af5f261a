// The one place that asks the game's track builder and the map checker about a village: its
// verdict, its corners and lap length, and the checker's picture made small.
#include <cstdio>
#include <memory>

#include "core/file.h"
#include "village/map_check.h"
#include "village/villages.h"

namespace {

// The first problem the checker names, as one line.
std::string FirstProblem(const std::string& words) {
    // For "problem: too short\nmore" this gives "too short"; without a line break the text runs to
    // the end, and without the mark the result is empty.
    const std::string mark = "problem: ";
    const size_t at = words.find(mark);
    if (at == std::string::npos)
        return "";
    const size_t begin = at + mark.size();
    const size_t end = words.find('\n', begin);
    return words.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Averages square blocks of the picture down to size x size.
RgbImage Shrink(const RgbImage& big, int size) {
    RgbImage small;
    small.width = size;
    small.height = size;
    small.rgb.assign(static_cast<size_t>(size) * size * 3, 0);
    // Too small a picture gives a black square. The test also keeps block at 1 or more, so the
    // division by block * block below never divides by zero.
    if (big.width < size || big.height < size)
        return small;
    // Blocks are whole pixels: a width of 200 at size 96 gives blocks of 2, which cover 192
    // columns and leave the last 8 out.
    const int block = big.width / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 0;
                for (int dy = 0; dy < block; ++dy)
                    for (int dx = 0; dx < block; ++dx)
                        sum += big.rgb[(static_cast<size_t>(y * block + dy) * big.width +
                                        static_cast<size_t>(x * block + dx)) *
                                           3 +
                                       channel];
                small.rgb[(static_cast<size_t>(y) * size + x) * 3 + channel] =
                    static_cast<uint8_t>(sum / (block * block));
            }
    return small;
}

} // namespace

void CheckVillageMap(VillageEntry& entry, bool withPicture) {
    // Cleared first because the early returns below leave the entry as it stands, and an older
    // result must not show through. reason is not cleared, so callers pass entries whose reason is
    // still empty.
    entry.ok = false;
    entry.corners = 0;
    entry.lapLength = 0;
    entry.picture = RgbImage{};
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(entry.path.c_str(), kVillageMapMaxBytes, bytes)) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::TooLarge:
        entry.reason = "too large: a map is a picture of a few kilobytes, this file is over 4 MB";
        return;
    case FileReadResult::Truncated:
        entry.reason = mapcheck::ReadFailureReason(BmpResult::Truncated);
        return;
    case FileReadResult::CannotOpen:
        entry.reason = mapcheck::ReadFailureReason(BmpResult::CannotOpen);
        return;
    case FileReadResult::NotAFile:
        entry.reason = kNotAFileLine;
        return;
    }
    if (bytes.empty()) {
        entry.reason = "empty: the file holds no bytes";
        return;
    }
    RgbImage map;
    // Parsed from the bytes already in memory, so the size limit above and the parse apply to the
    // same data.
    const BmpResult read = ReadBmp(bytes.data(), bytes.size(), map);
    if (read != BmpResult::Ok) {
        entry.reason = mapcheck::ReadFailureReason(read);
        return;
    }
    const std::unique_ptr<mapcheck::MapCheck> check = std::make_unique<mapcheck::MapCheck>();
    mapcheck::CheckMap(map, *check);
    // Copied before the verdict is known, so a broken village may carry numbers too; VillageLine
    // prints them only when ok is set.
    entry.corners = check->routeSlots;
    entry.lapLength = check->length;
    entry.ok = check->exitCode == 0;
    if (!entry.ok) {
        // Every path that leaves ok false must set a reason, since the list and FindVillage show
        // it; hence the fallback when the checker's words hold no problem line.
        entry.reason = FirstProblem(check->words);
        if (entry.reason.empty())
            entry.reason = "the lap does not close";
    }
    // A map that was read but failed the check still gets its picture; a file that could not be
    // read returned earlier with an empty one.
    if (withPicture)
        entry.picture = Shrink(mapcheck::DrawPicture(*check), kVillagePictureSize);
}
