// The player's records: for each village, by its map digest, the best lap and the best race,
// each with its date and the replay that set it. A small text file in the player's data
// folder, written whole through a temporary file and a rename:
//
//   trolvan records 1
//   <map digest, 16 hex digits> lap|race <centiseconds> <YYYY-MM-DD> <replay file or ->
//   <digest of a cup's list of villages> cup <points> <YYYY-MM-DD> <villages in the list>
//
// Times are kept in hundredths of a second, as the HUD shows them: a record falls to a time
// that shows lower. A line the game cannot read is never dropped: it is set aside, as it was,
// into records-set-aside.txt beside the file, and the good lines stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/media.h"
#include "race/race.h"

constexpr size_t kRecordsMaxBytes = 256 * 1024;
constexpr size_t kRecordsMaxVillages = 2000;
constexpr const char* kRecordsFileName = "records.txt";
constexpr const char* kRecordsSetAsideFileName = "records-set-aside.txt";
// The set-aside file grows by what it is given; past this it is no longer added to.
constexpr size_t kRecordsSetAsideMaxBytes = 4 * 1024 * 1024;
// Four hours: no lap or race the recorder keeps is longer.
constexpr int32_t kRecordMaxCentiseconds = 4 * 3600 * 100;

struct RecordTime {
    int32_t centiseconds = -1; // -1: none yet
    char date[11] = "";        // YYYY-MM-DD
    char replay[64] = "";      // a file of the replays folder, or empty
    bool Set() const { return centiseconds >= 0; }
};

struct VillageRecords {
    uint64_t mapDigest = 0;
    RecordTime lap;
    RecordTime race;
};

// The best points of a cup raced over one list of villages, in that order.
struct CupRecord {
    uint64_t listDigest = 0;
    int32_t points = 0;
    int32_t villages = 0;
    char date[11] = "";
};
constexpr int32_t kCupRecordMaxVillages = 99;
constexpr int32_t kCupRecordMaxPoints = 10 * kCupRecordMaxVillages;

struct Records {
    std::vector<VillageRecords> villages;
    std::vector<CupRecord> cups;
    // The lines of the file that were not read, as they were, without their line ends.
    std::vector<std::string> setAside;

    const VillageRecords* Find(uint64_t mapDigest) const;
    VillageRecords& FindOrAdd(uint64_t mapDigest);
    const CupRecord* FindCup(uint64_t listDigest) const;
    // Keeps the points as the list's record when they beat the one kept (or none is): true
    // when they did.
    bool KeepCup(uint64_t listDigest, int32_t points, int32_t villages, const char* date);
};

// Damaged: some lines were set aside (why names the first), the others read. TooLarge and
// NotAFile read nothing, and such a file is never written over.
enum class RecordsReadResult { Ok, Missing, TooLarge, Damaged, NotAFile };
// Reads every good line: a bad one (not five words, a time no race has, a date that is no
// date, a NUL, a last line cut short, a record given twice: the slower one) goes into
// setAside, a blank one is passed over.
RecordsReadResult ParseRecords(const uint8_t* data, size_t size, Records& out, std::string& why);
RecordsReadResult ReadRecordsFile(const char* path, Records& out, std::string& why);
std::string FormatRecords(const Records& records);
// Through path + ".new" and a rename: a failed write leaves the old file as it was.
bool WriteRecordsFile(const char* path, const Records& records, std::string& why);
// The set-aside file beside the records file at path.
bool RecordsSetAsidePath(const char* path, char* out);
// Adds records.setAside to the set-aside file beside path, then writes the records file
// without them (nothing is written over when the set-aside file cannot take them). On
// success setAside is emptied and notice gets the line the player is shown once.
bool SetRecordsLinesAside(const char* path, Records& records, std::string& notice,
                          std::string& why);

// The records one race set, in centiseconds (-1: none).
struct NewRecords {
    int32_t lap = -1;
    int32_t race = -1;
};
enum RecordsKept : uint8_t { kKeptNone = 0, kKeptLap = 1, kKeptRace = 2 };
// Puts a race's records into the file at path as it stands when this is called, so that a
// save changes only what it means to: each replaces the file's own only when it is lower,
// every other line stays as it is (a bad one is set aside). The replay that set a record
// that stands is saved first as best-lap- or best-race-DIGEST.trr in replaysFolder, unless
// it is cut short (then the record keeps no replay). records gets the file's records as
// written. Which of the two stood; why says what went wrong, when something did.
uint8_t KeepNewRecords(const char* path, const char* replaysFolder, const struct Replay& replay,
                       const NewRecords& fell, const char* date, Records& records,
                       std::string& why);

// Puts a cup's points into the file at path as it stands, as KeepNewRecords puts a race's:
// true when they beat the list's record and were written.
bool KeepCupPoints(const char* path, uint64_t listDigest, int32_t points, int32_t villages,
                   const char* date, std::string& why);

// The records file of the player: media/records.txt for a portable copy, the XDG data folder's
// trolvan-races/records.txt for the installed game.
bool PlayerRecordsFile(const GameFolders& folders, char* out);

// The replays that set a record are kept as best-lap-DIGEST.trr and best-race-DIGEST.trr in
// the replays folder, where the pruning of numbered replays never reaches them.
void RecordReplayName(uint64_t mapDigest, bool lap, char* out, size_t capacity);
// Writes the replay as folder/name (the folder made when missing) through a temporary file
// and a rename. False, with why, when it could not be written whole.
bool SaveReplayAs(const char* folder, const char* name, const struct Replay& replay,
                  std::string& why);

// Hundredths of a second, rounded as "%.2f" rounds them.
int32_t Centiseconds(float seconds);
// "1:28.40": minutes, then seconds with their hundredths.
void FormatRecordTime(int32_t centiseconds, char* out, size_t capacity);
// Today as YYYY-MM-DD, on the local calendar.
void TodayAsRecordDate(char* out, size_t capacity);
// A village's records as the Village dialog shows them: "Best lap 1:19.04 on 2027-01-03,
// best race 4:26.26 on 2027-01-03", "Best lap ... on ..., no race won yet" or "No records
// yet".
void FormatVillageRecords(const VillageRecords* village, char* out, size_t capacity);
// Whether a name may stand in the records file as a replay of the replays folder.
bool IsRecordReplayName(const char* name);

// Follows one race of the player's for its laps and its finish, against the best times known
// when it began. Nothing allocates: it is fed every frame.
class RecordWatch {
public:
    void Begin(const VillageRecords* known);
    // The frame's events after the step; stateBefore is the race state before it, so that the
    // laps of the result pause count for nothing.
    void See(const Race& race, const FrameResult& frame, int32_t stateBefore);

    bool lapFell() const { return lapFell_; }
    bool raceFell() const { return raceFell_; }
    int32_t bestLap() const { return bestLap_; }   // this race's, when lapFell
    int32_t raceTime() const { return raceTime_; } // when raceFell
    // "New best lap 1:28.40", "New best race 4:31.20", both, or empty.
    const char* line() const { return line_; }

private:
    void MakeLine();
    int32_t knownLap_ = -1, knownRace_ = -1;
    int32_t bestLap_ = -1, raceTime_ = -1;
    float lastLapAt_ = 0; // race seconds at the last lap counted
    bool lapFell_ = false, raceFell_ = false;
    char line_[96] = "";
};
