// The records file, its reader and writer, and the watch that tells a record falling.
#include "replay/records.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/file.h"
#include "core/player_folders.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "replay/whole_file.h"

namespace {

constexpr const char* kFirstLine = "trolvan records 1";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The next space-separated word of a line; false at its end.
bool NextWord(const char*& p, const char* end, const char*& word, size_t& length) {
    // Only spaces separate words, so a tab stays part of one. p is left just behind the word,
    // ready for the next call, and at the end of the line the length is 0.
    while (p < end && *p == ' ') {
        ++p;
    }
    word = p;
    while (p < end && *p != ' ') {
        ++p;
    }
    length = static_cast<size_t>(p - word);
    return length > 0;
}

// Takes exactly what "%016" PRIx64 writes: sixteen digits, leading zeros kept, letters in lower
// case. A shorter number or an upper-case letter is refused. out may hold a partial value after a
// false.
bool ParseHex64(const char* s, size_t n, uint64_t& out) {
    if (n != 16) {
        return false;
    }
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        const int v = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
        if (v < 0) {
            return false;
        }
        out = (out << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

bool ParseCentiseconds(const char* s, size_t n, int32_t& out) {
    // Eight digits at most keep v below 100,000,000, so the sum cannot overflow before the range
    // check. A leading zero is refused because the writer puts none down: "5123" is 51.23 seconds,
    // "05123" is an error.
    if (n == 0 || n > 8 || (n > 1 && s[0] == '0')) {
        return false;
    }
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(s[i])) {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    if (v <= 0 || v > kRecordMaxCentiseconds) {
        return false;
    }
    out = v;
    return true;
}

// out needs 11 bytes, ten characters and the terminator, and is written only on success. Month and
// day are checked for range alone, so a 31st passes in any month.
bool ParseDate(const char* s, size_t n, char* out) {
    if (n != 10 || s[4] != '-' || s[7] != '-') {
        return false;
    }
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(s[i])) {
            return false;
        }
    }
    const int month = (s[5] - '0') * 10 + (s[6] - '0');
    const int day = (s[8] - '0') * 10 + (s[9] - '0');
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    std::memcpy(out, s, 10);
    out[10] = '\0';
    return true;
}

// One line after the first; false when it is anything but a record this game writes.
bool ParseLine(const char* p, const char* end, uint64_t& digest, bool& lap, RecordTime& time,
               std::string& why) {
    const char* word[6];
    size_t length[6];
    int words = 0;
    // There is room for a sixth word only so that a line with too many is noticed and refused,
    // instead of losing its tail unseen.
    while (words < 6 && NextWord(p, end, word[words], length[words])) {
        ++words;
    }
    const char* rest;
    size_t restLength;
    if (words != 5 || NextWord(p, end, rest, restLength)) {
        why = "not five words";
        return false;
    }
    if (!ParseHex64(word[0], length[0], digest)) {
        why = "a village that is no digest";
        return false;
    }
    // The length is compared first, which keeps memcmp inside the word and stops a longer word
    // that merely begins with "lap" from matching.
    lap = length[1] == 3 && std::memcmp(word[1], "lap", 3) == 0;
    const bool race = length[1] == 4 && std::memcmp(word[1], "race", 4) == 0;
    if (!lap && !race) {
        why = "a record of neither a lap nor a race";
        return false;
    }
    if (!ParseCentiseconds(word[2], length[2], time.centiseconds)) {
        why = "a time no race has";
        return false;
    }
    if (!ParseDate(word[3], length[3], time.date)) {
        why = "a date that is no date";
        return false;
    }
    // A lone "-" means the record has no replay. time.replay is then left as it came in, so the
    // caller has to pass a fresh RecordTime.
    if (!(length[4] == 1 && word[4][0] == '-')) {
        // A name as long as the array is refused too, since the terminator needs the last byte.
        if (length[4] >= sizeof(time.replay)) {
            why = "a replay name too long";
            return false;
        }
        std::memcpy(time.replay, word[4], length[4]);
        time.replay[length[4]] = '\0';
        if (!IsRecordReplayName(time.replay)) {
            why = "a replay name outside the replays folder";
            return false;
        }
    }
    return true;
}

// A small positive whole number without leading zeros, up to limit.
bool ParseCount(const char* s, size_t n, int32_t limit, int32_t& out) {
    // At most four digits without a leading zero means 1 to 9999, so v cannot overflow and zero is
    // never a count, whatever the limit.
    if (n == 0 || n > 4 || s[0] == '0') {
        return false;
    }
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(s[i])) {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    if (v > limit) {
        return false;
    }
    out = v;
    return true;
}

// Whether a line's second word says it is a cup's.
bool IsCupLine(const char* p, const char* end) {
    const char* word;
    size_t length;
    return NextWord(p, end, word, length) && NextWord(p, end, word, length) && length == 3 &&
           std::memcmp(word, "cup", 3) == 0;
}

// A cup's line: digest, "cup", points, date, villages.
bool ParseCupLine(const char* p, const char* end, CupRecord& cup, std::string& why) {
    // The second word is not checked here: ParseRecords calls this only after IsCupLine has found
    // "cup" there. p is a copy in both, so each starts again at the line's beginning.
    const char* word[6];
    size_t length[6];
    int words = 0;
    while (words < 6 && NextWord(p, end, word[words], length[words])) {
        ++words;
    }
    if (words != 5) {
        why = "not five words";
        return false;
    }
    if (!ParseHex64(word[0], length[0], cup.listDigest)) {
        why = "a cup that is no digest";
        return false;
    }
    if (!ParseCount(word[2], length[2], kCupRecordMaxPoints, cup.points)) {
        why = "cup points no cup gives";
        return false;
    }
    if (!ParseDate(word[3], length[3], cup.date)) {
        why = "a date that is no date";
        return false;
    }
    // A cup gives from 1 to 10 points a village, so three villages allow 3 to 30 and a line
    // claiming 31 is refused. The villages must parse before the products are compared, hence the
    // order of the tests.
    if (!ParseCount(word[4], length[4], kCupRecordMaxVillages, cup.villages) ||
        cup.points > 10 * cup.villages || cup.points < cup.villages) {
        why = "a cup of villages its points do not fit";
        return false;
    }
    return true;
}

std::string CupLine(const CupRecord& c) {
    char line[96];
    std::snprintf(line, sizeof line, "%016" PRIx64 " cup %" PRId32 " %s %" PRId32, c.listDigest,
                  c.points, c.date, c.villages);
    return line;
}

// The line the writer puts down for one record.
std::string RecordLine(uint64_t digest, bool lap, const RecordTime& t) {
    char line[160];
    // An empty replay name is written as "-", because an empty word would leave four words on the
    // line and ParseLine would refuse it.
    std::snprintf(line, sizeof line, "%016" PRIx64 " %s %" PRId32 " %s %s", digest,
                  lap ? "lap" : "race", t.centiseconds, t.date, t.replay[0] ? t.replay : "-");
    return line;
}

} // namespace

// The pointer reaches into the villages vector, so it is good only until a village is added. Null
// means that the village has no entry.
const VillageRecords* Records::Find(uint64_t mapDigest) const {
    for (const VillageRecords& v : villages) {
        if (v.mapDigest == mapDigest) {
            return &v;
        }
    }
    return nullptr;
}

const CupRecord* Records::FindCup(uint64_t listDigest) const {
    for (const CupRecord& c : cups) {
        if (c.listDigest == listDigest) {
            return &c;
        }
    }
    return nullptr;
}

// Returns true only when the list changed and needs writing. The bounds are those of ParseCupLine,
// so whatever is kept here can be read back from the file.
bool Records::KeepCup(uint64_t listDigest, int32_t points, int32_t villageCount, const char* date) {
    if (villageCount < 1 || villageCount > kCupRecordMaxVillages || points < villageCount ||
        points > 10 * villageCount) {
        return false;
    }
    char day[11];
    // ParseDate both checks the date and makes a terminated copy, and that copy is what is stored
    // below.
    if (date == nullptr || !ParseDate(date, std::strlen(date), day)) {
        return false; // a file that says so could not be read again
    }
    CupRecord* kept = nullptr;
    for (CupRecord& c : cups) {
        if (c.listDigest == listDigest) {
            kept = &c;
        }
    }
    // Equal points do not replace the kept cup, so its first date stands: with 24 kept, another 24
    // returns false and 25 is stored.
    if (kept != nullptr && kept->points >= points) {
        return false;
    }
    if (kept == nullptr) {
        cups.push_back(CupRecord{});
        kept = &cups.back();
        kept->listDigest = listDigest;
    }
    kept->points = points;
    kept->villages = villageCount;
    std::memcpy(kept->date, day, sizeof day);
    return true;
}

// The reference points into the vector and is lost when another village is added. Fill it in
// before calling this again.
VillageRecords& Records::FindOrAdd(uint64_t mapDigest) {
    for (VillageRecords& v : villages) {
        if (v.mapDigest == mapDigest) {
            return v;
        }
    }
    villages.push_back(VillageRecords{});
    villages.back().mapDigest = mapDigest;
    return villages.back();
}

// The name is joined to the replays folder and is also one word of a records line. Separators,
// colons and spaces are therefore refused, and a leading dot rules out "..", as well as the
// temporary name that SaveReplayAs uses.
bool IsRecordReplayName(const char* name) {
    const size_t n = std::strlen(name);
    if (n == 0 || n >= sizeof(RecordTime::replay) || name[0] == '.') {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
              c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

// Goes line by line and keeps what it can: a bad line lands in setAside and the reading goes on.
// Damaged therefore still comes with every record that could be kept, and why tells of the first
// bad line only. On TooLarge all three lists are empty.
RecordsReadResult ParseRecords(const uint8_t* data, size_t size, Records& out, std::string& why) {
    out.villages.clear();
    out.cups.clear();
    out.setAside.clear();
    if (size > kRecordsMaxBytes) {
        why = "not a records file: longer than any";
        return RecordsReadResult::TooLarge;
    }
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    size_t lineNumber = 0;
    auto setAside = [&](const char* from, const char* to, const char* reason) {
        if (out.setAside.empty()) {
            char line[160];
            std::snprintf(line, sizeof line, "line %zu: %s", lineNumber, reason);
            why = line;
        }
        // The text is copied, so the set-aside lines outlive the data they were read from.
        out.setAside.emplace_back(from, to);
    };
    while (p < end) {
        ++lineNumber;
        // The search is bounded by what is left of the data, which has no terminator of its own.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const bool cut = lineEnd == nullptr;
        if (cut) {
            lineEnd = end;
        }
        // A carriage return before the line feed is dropped, so a file saved with CRLF line ends
        // reads the same.
        const char* textEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        const char* next = cut ? end : lineEnd + 1;
        if (textEnd == p) {
            p = next; // a blank line says nothing
            continue;
        }
        const size_t n = std::strlen(kFirstLine);
        if (lineNumber == 1 && static_cast<size_t>(textEnd - p) == n &&
            std::memcmp(p, kFirstLine, n) == 0) {
            p = next;
            continue;
        }
        uint64_t digest = 0;
        bool lap = false;
        RecordTime time;
        std::string reason;
        // A line without its end may have lost more than the end: it is never trusted.
        if (cut) {
            setAside(p, textEnd, "cut short: the last line has no end");
        } else if (std::memchr(p, '\0', textEnd - p) != nullptr) {
            // The parsers go by length, but IsRecordReplayName stops at the first zero. A replay
            // name with a zero inside would pass on its first part alone, so such a line is
            // stopped before it is parsed.
            setAside(p, textEnd, "a line with a zero byte");
        } else if (IsCupLine(p, textEnd)) {
            CupRecord cup;
            CupRecord* held = nullptr;
            const bool read = ParseCupLine(p, textEnd, cup, reason);
            for (CupRecord& c : out.cups) {
                // held stays null when the line did not parse, since cup may then be only half
                // filled. At most one cup can match, as a second one with the same digest is never
                // appended.
                held = read && c.listDigest == cup.listDigest ? &c : held;
            }
            if (!read) {
                setAside(p, textEnd, reason.c_str());
            } else if (held != nullptr) {
                // The same cup twice: the more points stand, the other is kept aside.
                const std::string fewer = CupLine(held->points >= cup.points ? cup : *held);
                // The loser is written out before held is overwritten. With 12 points held and 15
                // read, the line for 12 goes aside and 15 takes its place; with 15 held, a second
                // 15 or a 12 goes aside itself.
                setAside(fewer.data(), fewer.data() + fewer.size(), "one record given twice");
                if (cup.points > held->points) {
                    *held = cup;
                }
            } else if (out.cups.size() >= kRecordsMaxVillages) {
                setAside(p, textEnd, "more cups than any player has");
            } else {
                out.cups.push_back(cup);
            }
        } else if (!ParseLine(p, textEnd, digest, lap, time, reason)) {
            setAside(p, textEnd, reason.c_str());
        } else {
            VillageRecords* village = nullptr;
            for (VillageRecords& v : out.villages) {
                if (v.mapDigest == digest) {
                    village = &v;
                }
            }
            // The limit stops only new villages. A line for one already in the list is still taken
            // when the list is full, and the pointer is taken after the push, which may have moved
            // the vector.
            if (village == nullptr && out.villages.size() < kRecordsMaxVillages) {
                out.villages.push_back(VillageRecords{});
                village = &out.villages.back();
                village->mapDigest = digest;
            }
            if (village == nullptr) {
                setAside(p, textEnd, "more villages than any player has");
            } else {
                RecordTime& slot = lap ? village->lap : village->race;
                // One slot for each village and kind. With 5123 held, a line with 5090 sends a
                // rebuilt line for 5123 aside and takes the slot, while a second 5123 or anything
                // slower goes aside as it was read.
                if (!slot.Set()) {
                    slot = time;
                } else if (time.centiseconds < slot.centiseconds) {
                    // The same record twice: the better one stands, the other is kept aside.
                    const std::string slower = RecordLine(digest, lap, slot);
                    setAside(slower.data(), slower.data() + slower.size(),
                             "one record given twice");
                    slot = time;
                } else {
                    setAside(p, textEnd, "one record given twice");
                }
            }
        }
        p = next;
    }
    return out.setAside.empty() ? RecordsReadResult::Ok : RecordsReadResult::Damaged;
}

RecordsReadResult ReadRecordsFile(const char* path, Records& out, std::string& why) {
    // Cleared before the file is touched, so that a failed read leaves no villages or cups from an
    // earlier one. ReadRecordsToChange relies on this when it takes a missing file as an empty
    // list.
    out.villages.clear();
    out.cups.clear();
    static constexpr FileReadFailures<RecordsReadResult> kFailures = {
        {RecordsReadResult::TooLarge, "not a records file: longer than any"},
        RecordsReadResult::TooLarge,
        {RecordsReadResult::Missing, "no records yet"},
        RecordsReadResult::NotAFile};
    return DecodeWholeFile(
        path, kRecordsMaxBytes, kFailures, why,
        [&](const uint8_t* data, size_t size) { return ParseRecords(data, size, out, why); });
}

// Writes the kept records only, laps before races and cups last. Lines in setAside are not
// written, so they have to be stored elsewhere before a damaged file is replaced with this text.
std::string FormatRecords(const Records& records) {
    std::string text = kFirstLine;
    text += '\n';
    for (const VillageRecords& v : records.villages) {
        for (const bool lap : {true, false}) {
            const RecordTime& t = lap ? v.lap : v.race;
            if (t.Set()) {
                text += RecordLine(v.mapDigest, lap, t);
                text += '\n';
            }
        }
    }
    for (const CupRecord& c : records.cups) {
        text += CupLine(c);
        text += '\n';
    }
    return text;
}

namespace {
// The bytes into temporary, then in place of path only once they are all written; why says
// which step failed.
bool WriteThroughTemporary(const void* bytes, size_t size, const char* temporary, const char* path,
                           const char* cannotOpen, const char* notWhole, std::string& why) {
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        why = cannotOpen;
        return false;
    }
    // A short write is not returned from here: the result goes to CommitTemporaryFile together
    // with the open file, which this function does not close itself.
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    if (!CommitTemporaryFile(file, written, temporary, path)) {
        why = notWhole;
        return false;
    }
    return true;
}
} // namespace

bool WriteRecordsFile(const char* path, const Records& records, std::string& why) {
    char temporary[kPathCapacity];
    // snprintf returns the length it needed, so a result at or above the capacity means the name
    // was cut short.
    if (std::snprintf(temporary, sizeof temporary, "%s.new", path) >= kPathCapacity) {
        why = "the records file's path is too long";
        return false;
    }
    // The installed game's data folder may not be there before the first record.
    char folder[kPathCapacity];
    // No length check is needed: the path with ".new" added has just been shown to fit a buffer of
    // the same size.
    std::memcpy(folder, path, std::strlen(path) + 1);
    const int separator = plat::LastSeparatorIndex(folder);
    // A separator at index 0 is the root and -1 means there is none; neither leaves a folder to
    // make. The result of CreateFolders is not looked at, because a folder that is still missing
    // shows when the temporary file cannot be opened.
    if (separator > 0) {
        folder[separator] = '\0';
        CreateFolders(folder);
    }
    const std::string text = FormatRecords(records);
    return WriteThroughTemporary(text.data(), text.size(), temporary, path,
                                 "the records cannot be written",
                                 "the records could not be written whole", why);
}

// Names the set-aside file in the same folder as path; out must hold kPathCapacity bytes. For
// "data/x" the separator is at 4, so "%.*s" copies five characters, "data/", and the file name
// follows. False means the result did not fit.
bool RecordsSetAsidePath(const char* path, char* out) {
    const int separator = plat::LastSeparatorIndex(path);
    if (separator < 0) {
        return std::snprintf(out, kPathCapacity, "%s", kRecordsSetAsideFileName) < kPathCapacity;
    }
    return std::snprintf(out, kPathCapacity, "%.*s%s", separator + 1, path,
                         kRecordsSetAsideFileName) < kPathCapacity;
}

// Moves the unreadable lines out of the records file in two writes, first the set-aside file and
// then the records without them. If the second fails, the lines are already stored, and
// records.setAside keeps them too, since it is cleared only at the end. With nothing to move,
// notice is left alone.
bool SetRecordsLinesAside(const char* path, Records& records, std::string& notice,
                          std::string& why) {
    if (records.setAside.empty()) {
        return true;
    }
    char aside[kPathCapacity], temporary[kPathCapacity];
    if (!RecordsSetAsidePath(path, aside) ||
        std::snprintf(temporary, sizeof temporary, "%s.new", aside) >= kPathCapacity) {
        why = "the set-aside file's path is too long";
        return false;
    }
    // What it held already stays ahead of the lines added now.
    std::vector<uint8_t> text;
    const FileReadResult held = ReadWholeFile(aside, kRecordsSetAsideMaxBytes, text);
    // CannotOpen is taken as a set-aside file that does not exist yet, and the text starts empty.
    // With any other failure the function stops, because the write below replaces the whole file
    // and would lose what it held.
    if (held != FileReadResult::Ok && held != FileReadResult::CannotOpen) {
        why = held == FileReadResult::NotAFile ? "the set-aside file is not a file"
                                               : "the set-aside file is full";
        return false;
    }
    // Without this, the first new line would be joined to an old last line that has no end.
    if (!text.empty() && text.back() != '\n') {
        text.push_back('\n');
    }
    for (const std::string& line : records.setAside) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back('\n');
    }
    if (!WriteThroughTemporary(text.data(), text.size(), temporary, aside,
                               "the set-aside file cannot be written",
                               "the set-aside file could not be written whole", why)) {
        return false;
    }
    // Only once they are safe beside it do the lines leave the records file.
    if (!WriteRecordsFile(path, records, why)) {
        return false;
    }
    char line[200];
    const size_t n = records.setAside.size();
    std::snprintf(line, sizeof line,
                  "%zu line%s of %s could not be read and %s kept in %s; the other records "
                  "stand.",
                  n, n == 1 ? "" : "s", kRecordsFileName, n == 1 ? "is" : "are",
                  kRecordsSetAsideFileName);
    notice = line;
    records.setAside.clear();
    return true;
}

namespace {
// The records file as it stands, to be changed and written back: false when it must not be
// written over (a file the game cannot read, or lines gone bad that could not be set aside).
bool ReadRecordsToChange(const char* path, Records& file, std::string& why) {
    // The notice is made for the player but dropped here; this caller needs only the lines moved.
    std::string notice;
    switch (ReadRecordsFile(path, file, why)) {
    case RecordsReadResult::Ok:
    case RecordsReadResult::Missing:
        return true;
    case RecordsReadResult::Damaged:
        // Lines that went bad since the game read the file: kept aside like the others.
        return SetRecordsLinesAside(path, file, notice, why);
    case RecordsReadResult::TooLarge:
    case RecordsReadResult::NotAFile:
        break;
    }
    return false;
}
} // namespace

// Compares the new times with the file as it is now, not with the caller's records, so a better
// time written there meanwhile is not overwritten. Returns the kinds kept as bits. When the file
// cannot be read for a change, records stays untouched.
uint8_t KeepNewRecords(const char* path, const char* replaysFolder, const Replay& replay,
                       const NewRecords& fell, const char* date, Records& records,
                       std::string& why) {
    Records file;
    if (!ReadRecordsToChange(path, file, why)) {
        return kKeptNone;
    }
    const uint64_t digest = replay.header.mapDigest;
    uint8_t kept = kKeptNone;
    for (const bool lap : {true, false}) {
        const int32_t time = lap ? fell.lap : fell.race;
        // Looked up anew for each kind, because FindOrAdd in the pass before may have added a
        // village and moved the vector.
        const VillageRecords* known = file.Find(digest);
        const RecordTime* held = known == nullptr ? nullptr : lap ? &known->lap : &known->race;
        // A time of zero or less means this kind did not fall. An equal time leaves the held
        // record in place, with its date and replay.
        if (time <= 0 || (held != nullptr && held->Set() && held->centiseconds <= time)) {
            continue;
        }
        RecordTime slot;
        slot.centiseconds = time;
        std::snprintf(slot.date, sizeof slot.date, "%s", date);
        // The name depends only on the village and the kind, so a new best replaces the replay
        // file of the one before.
        RecordReplayName(digest, lap, slot.replay, sizeof slot.replay);
        std::string replayWhy;
        if (replay.cut) {
            slot.replay[0] = '\0'; // a ghost that stops halfway is no best race
        } else if (replaysFolder == nullptr ||
                   !SaveReplayAs(replaysFolder, slot.replay, replay, replayWhy)) {
            // The record is still kept, only without a replay, so a result other than kKeptNone
            // can come with a reason in why.
            why = "the record's replay was not kept: " + replayWhy;
            slot.replay[0] = '\0';
        }
        VillageRecords& village = file.FindOrAdd(digest);
        (lap ? village.lap : village.race) = slot;
        kept = static_cast<uint8_t>(kept | (lap ? kKeptLap : kKeptRace));
    }
    // Both kinds are written in one go, after their replays are saved, so the file does not name a
    // replay whose saving failed.
    if (kept != kKeptNone && !WriteRecordsFile(path, file, why)) {
        kept = kKeptNone;
    }
    // Handed over even when no time was better, so the caller's copy picks up whatever the file
    // holds.
    records = std::move(file);
    return kept;
}

bool KeepCupPoints(const char* path, uint64_t listDigest, int32_t points, int32_t villages,
                   const char* date, std::string& why) {
    Records file;
    if (!ReadRecordsToChange(path, file, why)) {
        return false;
    }
    // Reading a damaged file leaves its reason in why even after the lines were set aside. Once it
    // is cleared, a false with an empty why means that KeepCup turned the points down, and any
    // text means the write failed.
    why.clear();
    return file.KeepCup(listDigest, points, villages, date) && WriteRecordsFile(path, file, why);
}

bool PlayerRecordsFile(const GameFolders& folders, char* out) {
    return PlayerDataFile(folders, kRecordsFileName, out);
}

// The result has to pass IsRecordReplayName, the extension included, or ParseLine would set the
// record's line aside at the next read.
void RecordReplayName(uint64_t mapDigest, bool lap, char* out, size_t capacity) {
    std::snprintf(out, capacity, "best-%s-%016" PRIx64 "%s", lap ? "lap" : "race", mapDigest,
                  kReplayExtension);
}

bool SaveReplayAs(const char* folder, const char* name, const Replay& replay, std::string& why) {
    char path[kPathCapacity], temporary[kPathCapacity];
    if (!folder || !folder[0] || !CreateFolders(folder)) {
        why = "the replays folder cannot be made";
        return false;
    }
    if (!JoinPath(path, folder, name) || !JoinPath(temporary, folder, ".best.new")) {
        why = "the replays folder's path is too long";
        return false;
    }
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        why = "the replay cannot be written";
        return false;
    }
    if (!CommitTemporaryFile(file, WriteReplay(file, replay), temporary, path)) {
        why = "the replay could not be written whole";
        return false;
    }
    return true;
}

int32_t Centiseconds(float seconds) {
    // Written as a negation so that NaN gives 0 as well, which RecordWatch does not count as a
    // time.
    if (!(seconds > 0)) {
        return 0;
    }
    // The cap comes before the printing, which keeps infinity and huge values out of the buffer
    // and the multiplication below.
    if (!(seconds < kRecordMaxCentiseconds / 100.0f)) {
        return kRecordMaxCentiseconds;
    }
    // The digits "%.2f" prints, so that the record and the HUD never disagree.
    char text[32];
    // For 83.456 the text is "83.46", read back as 83 and 46, which makes 8346. Anything that
    // prints as "0.00" becomes 0, no time at all.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(seconds));
    int32_t whole = 0, hundredths = 0;
    std::sscanf(text, "%" SCNd32 ".%" SCNd32, &whole, &hundredths);
    return whole * 100 + hundredths;
}

void FormatRecordTime(int32_t centiseconds, char* out, size_t capacity) {
    // Negative values print as 0:00.00, which lets MakeLine format a time that was never set. For
    // 8346 the parts are 8346 / 6000 = 1, 83 % 60 = 23 and 46, so the text is "1:23.46".
    const int32_t cs = centiseconds < 0 ? 0 : centiseconds;
    std::snprintf(out, capacity, "%" PRId32 ":%02" PRId32 ".%02" PRId32, cs / 6000, cs / 100 % 60,
                  cs % 100);
}

void FormatVillageRecords(const VillageRecords* village, char* out, size_t capacity) {
    const bool lap = village != nullptr && village->lap.Set();
    const bool race = village != nullptr && village->race.Set();
    // Each buffer is filled only when its record is set, and the branches below read only those
    // that were filled. A null village counts as one without records.
    char lapTime[24], raceTime[24];
    if (lap) {
        FormatRecordTime(village->lap.centiseconds, lapTime, sizeof lapTime);
    }
    if (race) {
        FormatRecordTime(village->race.centiseconds, raceTime, sizeof raceTime);
    }
    if (lap && race) {
        std::snprintf(out, capacity, "Best lap %s on %s, best race %s on %s", lapTime,
                      village->lap.date, raceTime, village->race.date);
    } else if (lap) {
        std::snprintf(out, capacity, "Best lap %s on %s, no race won yet", lapTime,
                      village->lap.date);
    } else if (race) {
        std::snprintf(out, capacity, "Best race %s on %s", raceTime, village->race.date);
    } else {
        std::snprintf(out, capacity, "No records yet");
    }
}

void TodayAsRecordDate(char* out, size_t capacity) {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // Ten characters is the only length ParseDate accepts. When the local time cannot be had or
    // formatted so, the fixed date still gives a line that can be read back.
    if (capacity < 11 || local == nullptr ||
        std::strftime(out, capacity, "%Y-%m-%d", local) != 10) {
        std::snprintf(out, capacity, "2000-01-01");
    }
}

// --- the watch --------------------------------------------------------------------------

void RecordWatch::Begin(const VillageRecords* known) {
    // See takes a negative value as no time to beat, so in a village without records the first lap
    // and the first win both count.
    knownLap_ = known != nullptr ? known->lap.centiseconds : -1;
    knownRace_ = known != nullptr ? known->race.centiseconds : -1;
    bestLap_ = raceTime_ = -1;
    lastLapAt_ = 0;
    lapFell_ = raceFell_ = false;
    line_[0] = '\0';
}

void RecordWatch::See(const Race& race, const FrameResult& frame, int32_t stateBefore) {
    bool changed = false;
    for (int n = 0; n < frame.eventCount; ++n) {
        const RaceEvent& e = frame.events[n];
        if (e.van != 0) {
            continue;
        }
        // A lap counts only if the race was already running before this step; the caller passes
        // the state from then. Events of vans other than 0 were skipped above.
        if (e.kind == RaceEventKind::Lap && stateBefore == kRaceRunning) {
            // Seconds since the countdown ended. lastLapAt_ starts at 0, so the first lap is
            // measured from there: crossings at 62.5 and 121.0 give laps of 6250 and 5850. It
            // moves on at each counted crossing, record or not, or the next lap would come out too
            // long.
            const float at = race.frameTime - race.raceStartTime - kCountdownSeconds;
            const int32_t lap = Centiseconds(at - lastLapAt_);
            lastLapAt_ = at;
            // Once a lap has fallen in this race, the next must beat that one. With 6000 known, a
            // lap of 5900 is new and a following 5950 is not.
            const int32_t beat = bestLap_ >= 0 ? bestLap_ : knownLap_;
            if (lap > 0 && (beat < 0 || lap < beat)) {
                bestLap_ = lap;
                lapFell_ = true;
                changed = true;
            }
        } else if (e.kind == RaceEventKind::Won) {
            const int32_t time = Centiseconds(e.seconds);
            if (time > 0 && (knownRace_ < 0 || time < knownRace_)) {
                raceTime_ = time;
                raceFell_ = true;
                changed = true;
            }
        }
    }
    if (changed) {
        MakeLine();
    }
}

// Called only after something fell, so the last branch means the race alone. A lap and a race that
// fell in different frames share one line, because the flags stay set until Begin.
void RecordWatch::MakeLine() {
    char lap[24], whole[24];
    FormatRecordTime(bestLap_, lap, sizeof lap);
    FormatRecordTime(raceTime_, whole, sizeof whole);
    if (lapFell_ && raceFell_) {
        std::snprintf(line_, sizeof line_, "New best lap %s   New best race %s", lap, whole);
    } else if (lapFell_) {
        std::snprintf(line_, sizeof line_, "New best lap %s", lap);
    } else {
        std::snprintf(line_, sizeof line_, "New best race %s", whole);
    }
}
