/*
 * Turns a replay into the bytes of its file and back, and keeps a folder of numbered files.
 * Encoding lays the head out first and appends the coded frames as they are. Decoding goes through
 * the format, the header, the start state and the frames in that order, since each stage relies on
 * the checks before it, and the first one that objects ends it with a result and a line for why.
 * Saving goes through a temporary file and removes old replays only once the new one is in place.
 */
#include "replay/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/bytes.h"
#include "core/file.h"
#include "core/media.h"
#include "platform/system.h"
#include "replay/frame_codec.h"
#include "replay/whole_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kMagic[4] = {'T', 'R', 'V', 'R'};
constexpr size_t kTouchingPackedBytes = (kReplayTouchingBytes + 7) / 8;
// The 48 is the sum of the fixed fields EncodeReplayHead writes before the start state: 4 + 2 + 2
// + 8 + 4 + 4 + 4 + 4 + 8 + 8. DecodeReplay takes the frames from kReplayHeaderBytes on, so a
// field added to the head must be counted there as well.
static_assert(kReplayHeaderBytes == 48 + kReplayStateWords * 4 + kTouchingPackedBytes);

void AppendLe64(std::vector<uint8_t>& out, uint64_t v) {
    AppendLe32(out, static_cast<uint32_t>(v));
    AppendLe32(out, static_cast<uint32_t>(v >> 32));
}

uint64_t ReadLe64(const uint8_t* p) {
    return ReadLe32(p) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

// Everything of the file before the frames.
std::vector<uint8_t> EncodeReplayHead(const Replay& r, size_t reserve) {
    std::vector<uint8_t> out;
    out.reserve(kReplayHeaderBytes + reserve);
    for (uint8_t b : kMagic) {
        out.push_back(b);
    }
    AppendLe16(out, r.header.formatVersion);
    AppendLe16(out, r.header.simulationVersion);
    AppendLe64(out, r.header.mapDigest);
    AppendLe32(out, r.header.seed);
    // The cut mark shares this word with the race's options: a hard time trial that was cut is
    // 0x102 | 0x10000 = 0x10102. DecodeHeader takes the two apart again.
    AppendLe32(out, r.header.raceOptions | (r.cut ? kReplayCutShort : 0));
    AppendLe32(out, r.frameCount);
    AppendLe32(out, static_cast<uint32_t>(r.frames.size()));
    AppendLe64(out, r.startDigest);
    AppendLe64(out, r.endDigest);
    for (uint32_t w : r.start.words) {
        AppendLe32(out, w);
    }
    for (size_t i = 0; i < kTouchingPackedBytes; ++i) {
        uint8_t packed = 0;
        // Contact i * 8 + b goes into bit b, lowest first, so contact 10 is bit 2 of the second
        // byte. The second condition stops at the last contact and leaves the spare bits 0, which
        // DecodeStart insists on.
        for (size_t b = 0; b < 8 && i * 8 + b < kReplayTouchingBytes; ++b) {
            packed |= static_cast<uint8_t>((r.start.touching[i * 8 + b] & 1) << b);
        }
        out.push_back(packed);
    }
    return out;
}

} // namespace

std::vector<uint8_t> EncodeReplay(const Replay& r) {
    std::vector<uint8_t> out = EncodeReplayHead(r, r.frames.size());
    out.insert(out.end(), r.frames.begin(), r.frames.end());
    return out;
}

bool WriteReplay(std::FILE* file, const Replay& replay) {
    const std::vector<uint8_t> head = EncodeReplayHead(replay, 0);
    const size_t frames = replay.frames.size();
    // An empty vector may have a null data pointer, so a replay without frames makes no second
    // call.
    return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
           (frames == 0 || std::fwrite(replay.frames.data(), 1, frames, file) == frames);
}

namespace {

// The file's mark and format; format gets the latter.
ReplayReadResult DecodeFormat(const uint8_t* data, size_t size, uint16_t& format,
                              std::string& why) {
    char line[160];
    if (size == 0) {
        why = "an empty file";
        return ReplayReadResult::Empty;
    }
    // Just the bytes present are compared, so a file of the two bytes "TR" passes here and is
    // called cut below, while "TX" is no replay at all. The empty file is answered first because
    // comparing nothing counts as a match.
    if (std::memcmp(data, kMagic, std::min<size_t>(size, 4)) != 0) {
        why = "not a replay: it does not begin as one";
        return ReplayReadResult::NotAReplay;
    }
    if (size < 8) {
        why = "cut short: it ends inside its header";
        return ReplayReadResult::Cut;
    }
    format = ReadLe16(data + 4);
    if (format > kReplayFormatVersion) {
        std::snprintf(line, sizeof line,
                      "written by a newer game: replay format %u, this game reads up to %u", format,
                      kReplayFormatVersion);
        why = line;
        return ReplayReadResult::FutureFormat;
    }
    if (format == 0) {
        why = "damaged: replay format 0";
        return ReplayReadResult::Damaged;
    }
    return ReplayReadResult::Ok;
}

// The header's fields, and whether the file is as long as they say.
ReplayReadResult DecodeHeader(const uint8_t* data, size_t size, uint16_t format, Replay& out,
                              uint32_t& frameBytes, std::string& why) {
    char line[160];
    if (size < kReplayHeaderBytes) {
        why = "cut short: it ends inside its header";
        return ReplayReadResult::Cut;
    }
    // Clears what an earlier read left behind. From here on a failed decode leaves out partly
    // filled, so callers must look at the result before they use it.
    out = Replay{};
    out.header.formatVersion = format;
    out.header.simulationVersion = ReadLe16(data + 6);
    out.header.mapDigest = ReadLe64(data + 8);
    out.header.seed = ReadLe32(data + 16);
    out.header.raceOptions = ReadLe32(data + 20) & ~kReplayCutShort;
    out.cut = (ReadLe32(data + 20) & kReplayCutShort) != 0;
    out.frameCount = ReadLe32(data + 24);
    frameBytes = ReadLe32(data + 28);
    out.startDigest = ReadLe64(data + 32);
    out.endDigest = ReadLe64(data + 40);
    // Both limits come before the sums below. frameBytes could claim up to 4294967295; capping it
    // keeps header and frames together within kReplayMaxBytes, the same limit ReadReplayFile puts
    // on the file.
    if (out.frameCount > kReplayMaxFrames || frameBytes > kReplayMaxBytes - kReplayHeaderBytes) {
        why = "damaged: it claims more frames than any race has";
        return ReplayReadResult::Damaged;
    }
    if (size < kReplayHeaderBytes + frameBytes) {
        std::snprintf(line, sizeof line, "cut short: %zu of its %zu bytes", size,
                      kReplayHeaderBytes + frameBytes);
        why = line;
        return ReplayReadResult::Cut;
    }
    if (size > kReplayHeaderBytes + frameBytes) {
        why = "damaged: bytes follow its last frame";
        return ReplayReadResult::Damaged;
    }
    // Without the time trial bit only the skill may be left, 0 to 2. So 0x102 passes as 2, while
    // 0x103 leaves 3 and 0x200 leaves 0x200, and both are refused.
    if ((out.header.raceOptions & ~kRaceOptionTimeTrial) > 2) {
        why = "damaged: race options this game does not have";
        return ReplayReadResult::Damaged;
    }
    return ReplayReadResult::Ok;
}

ReplayReadResult DecodeStart(const uint8_t* data, Replay& out, std::string& why) {
    const uint8_t* p = data + 48;
    for (uint32_t& w : out.start.words) {
        w = ReadLe32(p);
        p += 4;
    }
    for (size_t i = 0; i < kReplayTouchingBytes; ++i) {
        out.start.touching[i] = (p[i / 8] >> (i % 8)) & 1;
    }
    const size_t padBits = kTouchingPackedBytes * 8 - kReplayTouchingBytes;
    // The unused high bits of the last byte must be 0. Ten contacts, for example, would take 2
    // bytes with 6 spare bits, and the last byte shifted right by 2 would have to be 0.
    if (padBits > 0 && (p[kTouchingPackedBytes - 1] >> (8 - padBits)) != 0) {
        why = "damaged: its start has contacts no race has";
        return ReplayReadResult::Damaged;
    }
    if (!StartStateIsPossible(out.start)) {
        why = "damaged: its start has values no race has";
        return ReplayReadResult::Damaged;
    }
    return ReplayReadResult::Ok;
}

// Every frame decodes, and there are as many as the header says.
ReplayReadResult CheckFrames(const Replay& out, uint16_t format, std::string& why) {
    char line[160];
    ReplayFrameReader reader(out.frames.data(), out.frames.size(), StartStateTime(out.start),
                             format);
    FrameInputs in;
    uint32_t n = 0;
    // The limit is <= and not <, so that one frame more than promised is tried: with 5 promised
    // and 6 present n reaches 6 and the mismatch shows below.
    while (n <= out.frameCount && reader.Next(in)) {
        ++n;
    }
    if (reader.failed() || n != out.frameCount || !reader.atEnd()) {
        std::snprintf(line, sizeof line, "damaged: frame %u of %u does not decode", n + 1,
                      out.frameCount);
        why = line;
        return ReplayReadResult::Damaged;
    }
    return ReplayReadResult::Ok;
}

} // namespace

ReplayReadResult DecodeReplay(const uint8_t* data, size_t size, Replay& out, std::string& why) {
    uint16_t format = 0;
    uint32_t frameBytes = 0;
    ReplayReadResult result = DecodeFormat(data, size, format, why);
    if (result == ReplayReadResult::Ok) {
        result = DecodeHeader(data, size, format, out, frameBytes, why);
    }
    if (result == ReplayReadResult::Ok) {
        result = DecodeStart(data, out, why);
    }
    if (result != ReplayReadResult::Ok) {
        return result;
    }
    // DecodeHeader has matched the size by now, so this range lies within data. CheckFrames needs
    // the frames in out, and the start state too, because the frames count from its clock.
    out.frames.assign(data + kReplayHeaderBytes, data + kReplayHeaderBytes + frameBytes);
    return CheckFrames(out, format, why);
}

ReplayReadResult ReadReplayFile(const char* path, Replay& out, std::string& why) {
    static constexpr FileReadFailures<ReplayReadResult> kFailures = {
        {ReplayReadResult::TooLarge, "not a replay: longer than any replay"},
        ReplayReadResult::Cut,
        {ReplayReadResult::CannotOpen, "cannot be opened"},
        ReplayReadResult::CannotOpen};
    return DecodeWholeFile(
        path, kReplayMaxBytes, kFailures, why,
        [&](const uint8_t* data, size_t size) { return DecodeReplay(data, size, out, why); });
}

namespace {

// Going through char8_t makes the library read the name as UTF-8; a plain char path would be taken
// in the local code page on Windows.
fs::path PathOf(const char* utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The number of a file named replay-NNNNNN.trr, or -1.
long ReplayNumber(const std::string& name) {
    unsigned long n = 0;
    char tail[8] = {};
    // 17 is 7 for the prefix, 6 for the digits and 4 for the extension: replay-000012.trr gives
    // 12, and replay-000012.bak fails on its tail.
    if (name.size() != 17 || name.compare(0, 7, "replay-") != 0 ||
        std::sscanf(name.c_str() + 7, "%6lu%4s", &n, tail) != 2 ||
        std::strcmp(tail, kReplayExtension) != 0) {
        return -1;
    }
    return static_cast<long>(n);
}

template <typename Write>
std::string SaveInFolder(const char* folder, Write write, std::string& why) {
    if (!folder || !folder[0] || !CreateFolders(folder)) {
        why = "the replays folder cannot be made";
        return "";
    }
    std::vector<long> numbers;
    std::error_code error;
    fs::directory_iterator it(PathOf(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const long n = ReplayNumber(Utf8Of(it->path().filename()));
        if (n >= 0) {
            numbers.push_back(n);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // One past the highest, without filling gaps: with 3 and 7 in the folder the next is 8. A
    // higher number thus means a newer replay, which the removal below relies on.
    const long next = numbers.empty() ? 1 : numbers.back() + 1;
    char name[32], path[kPathCapacity], temporary[kPathCapacity];
    std::snprintf(name, sizeof name, "replay-%06ld%s", next, kReplayExtension);
    if (!JoinPath(path, folder, name) || !JoinPath(temporary, folder, ".replay.new")) {
        why = "the replays folder's path is too long";
        return "";
    }
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        why = "the replay cannot be written";
        return "";
    }
    // CommitTemporaryFile is handed the outcome of the writing along with both paths. A failure
    // returns here, before an old replay is removed.
    if (!CommitTemporaryFile(file, write(file), temporary, path)) {
        why = "the replay could not be written whole";
        return "";
    }
    numbers.push_back(next);
    std::sort(numbers.begin(), numbers.end());
    // The sum stands on the left because size() - kReplaysKept would wrap when fewer than 20 are
    // there. With 22 numbers i stops at 2, so the two lowest go and 20 stay.
    for (size_t i = 0; i + kReplaysKept < numbers.size(); ++i) {
        char old[32], oldPath[kPathCapacity];
        std::snprintf(old, sizeof old, "replay-%06ld%s", numbers[i], kReplayExtension);
        if (JoinPath(oldPath, folder, old)) {
            plat::RemoveFile(oldPath);
        }
    }
    return path;
}

} // namespace

std::string SaveReplayBytesInFolder(const char* folder, const std::vector<uint8_t>& bytes,
                                    std::string& why) {
    return SaveInFolder(
        folder,
        [&](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        why);
}

std::string SaveReplayInFolder(const char* folder, const Replay& replay, std::string& why) {
    return SaveInFolder(
        folder, [&](std::FILE* file) { return WriteReplay(file, replay); }, why);
}
