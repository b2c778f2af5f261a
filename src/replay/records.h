// The player's records: for each village, by its map digest, the best lap and the best race,
// each with its date and the replay that set it. A small text file in the player's data
// folder, written whole through a temporary file and a rename:
//
//   trolvan records 1
//   <map digest, 16 hex digits> lap|race <centiseconds> <YYYY-MM-DD> <replay file or ->
//   <digest of a cup's list of villages> cup <points> <YYYY-MM-DD> <villages in the list>
//
// Times are kept in hundredths of a second, as the HUD shows them: a record falls to a time
// that shows lower.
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

    const VillageRecords* Find(uint64_t mapDigest) const;
    VillageRecords& FindOrAdd(uint64_t mapDigest);
    const CupRecord* FindCup(uint64_t listDigest) const;
    // Keeps the points as the list's record when they beat the one kept (or none is): true
    // when they did.
    bool KeepCup(uint64_t listDigest, int32_t points, int32_t villages, const char* date);
};

enum class RecordsReadResult { Ok, Missing, TooLarge, Damaged };
// Reads every line or none: a file with one bad line is refused whole, with why.
RecordsReadResult ParseRecords(const uint8_t* data, size_t size, Records& out, std::string& why);
RecordsReadResult ReadRecordsFile(const char* path, Records& out, std::string& why);
std::string FormatRecords(const Records& records);
// Through path + ".new" and a rename: a failed write leaves the old file as it was.
bool WriteRecordsFile(const char* path, const Records& records, std::string& why);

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
