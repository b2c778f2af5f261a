// The records file: a bad line is set aside and the good ones stand, a save changes only the
// records it means to, a written file reads back, a failed write leaves the old file, the
// replays that set records outlive the pruning, and the watch tells a record falling in the
// HUD's figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file.h"
#include "replay/records.h"
#include "replay/replay.h"
#include "test_file_support.h"

namespace {

// The replay and record calls take narrow UTF-8 paths, while u8string returns char8_t text in
// C++20. The bytes are copied with their length, so a folder name outside ASCII keeps its spelling
// whatever the system's code page.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The length goes along with the bytes, so a zero byte inside the text reaches the parser instead
// of ending the input there.
RecordsReadResult Parse(const std::string& text, Records& out, std::string& why) {
    return ParseRecords(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, why);
}

const std::string kHead = "trolvan records 1\n";

// The file's first line, then the lines given.
std::string File(std::initializer_list<std::string> lines) {
    std::string text = kHead;
    for (const std::string& line : lines) {
        // Each line brings its own line end. Nothing is added here, which lets a case leave the
        // last one out.
        text.append(line);
    }
    return text;
}
// A well-formed line that the cases below repeat or cut: map digest, kind, time in hundredths of a
// second, date and replay name. 8840 is 88.40 s, shown as 1:28.40.
const std::string kLap = "00112233aabbccdd lap 8840 2026-12-25 best-lap-00112233aabbccdd.trr\n";

// The space after \0 ends the octal escape; a digit there would be read as part of it. It is an
// array so that sizeof counts the bytes past the zero, where a string made from a plain pointer
// would stop at "88". The case takes one off for the closing terminator.
const char kZeroByteLine[] = "00112233aabbccdd lap 88\0 2026-12-25 -\n";

const std::string kOtherRace = "ffeeddccbbaa9988 race 27120 2026-01-02 -\n";

std::string Text(const std::string& line) {
    return line.substr(0, line.find_last_not_of("\r\n") + 1);
}

TEST(Records, ABadLineIsSetAsideAndTheGoodOnesStand) {
    const std::string zero(kZeroByteLine, sizeof kZeroByteLine - 1);
    const std::string faster = "00112233aabbccdd lap 8700 2026-12-26 -\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> setAside; // as the file had them, without their line ends
    } cases[] = {
        {"all good", File({kLap, kOtherRace}), {}},
        {"blank lines", File({"\n", kLap, "\r\n", kOtherRace}), {}},
        {"no first line", kLap + kOtherRace, {}},
        {"another file's first line",
         "trolvan records 2\n" + kLap + kOtherRace,
         {"trolvan records 2"}},
        {"last line cut", File({kLap, kOtherRace.substr(0, 30)}), {kOtherRace.substr(0, 30)}},
        {"last line without its end", File({kLap, Text(kOtherRace)}), {Text(kOtherRace)}},
        {"four words",
         File({kLap, "00112233aabbccdd race 8840 2026-12-25\n", kOtherRace}),
         {"00112233aabbccdd race 8840 2026-12-25"}},
        {"zero time",
         File({kLap, "00112233aabbccdd race 0 2026-12-25 -\n", kOtherRace}),
         {"00112233aabbccdd race 0 2026-12-25 -"}},
        {"month 13",
         File({kLap, "00112233aabbccdd race 8840 2026-13-25 -\n", kOtherRace}),
         {"00112233aabbccdd race 8840 2026-13-25 -"}},
        {"replay up a folder",
         File({kLap, "00112233aabbccdd race 9 2026-12-25 ../x.trr\n", kOtherRace}),
         {"00112233aabbccdd race 9 2026-12-25 ../x.trr"}},
        {"zero byte", File({kLap, zero, kOtherRace}), {Text(zero)}},
        {"one record twice", File({kLap, kOtherRace, kLap}), {Text(kLap)}},
        // The faster of two stands, wherever it comes; the slower is kept aside.
        {"a faster one after", File({kLap, faster, kOtherRace}), {Text(kLap)}},
        {"a faster one before", File({faster, kLap, kOtherRace}), {Text(kLap)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records out;
        out.villages.push_back(VillageRecords{}); // whatever was there goes
        std::string why;
        const RecordsReadResult read = Parse(c.text, out, why);
        EXPECT_EQ(read, c.setAside.empty() ? RecordsReadResult::Ok : RecordsReadResult::Damaged);
        EXPECT_EQ(out.setAside, c.setAside);
        if (!c.setAside.empty()) {
            EXPECT_EQ(why.rfind("line ", 0), 0u) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos);
        }
        // The good villages stand, whatever else the file holds.
        const VillageRecords* a = out.Find(0x00112233aabbccddull);
        const VillageRecords* b = out.Find(0xffeeddccbbaa9988ull);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->lap.centiseconds, c.text.find(faster) != std::string::npos ? 8700 : 8840);
        EXPECT_FALSE(a->race.Set());
        const bool otherCut = c.setAside.size() == 1 && c.setAside[0].find("ffeedd") == 0;
        if (otherCut) {
            EXPECT_EQ(b, nullptr);
        } else {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->race.centiseconds, 27120);
        }
    }
    Records out;
    std::string why;
    EXPECT_EQ(Parse(File({std::string(kRecordsMaxBytes, '\n')}), out, why),
              RecordsReadResult::TooLarge);
    EXPECT_TRUE(out.villages.empty());
    EXPECT_EQ(Parse("", out, why), RecordsReadResult::Ok);
    EXPECT_TRUE(out.villages.empty());
}

// A file with bad lines among four villages' good ones: the good lines stay in the file, the
// bad ones move to the file beside it (added to what it held), and the file then reads clean.
TEST(Records, LinesSetAsideAreKeptBesideTheFile) {
    const std::filesystem::path folder = ScratchFolder("records-set-aside");
    const std::string path = Utf8(folder / kRecordsFileName);
    const std::string aside = Utf8(folder / kRecordsSetAsideFileName);
    const std::string good[4] = {kLap, kOtherRace, "0000000000000001 lap 4000 2026-01-01 -\n",
                                 "0000000000000002 race 30000 2026-01-01 -\n"};
    const std::string bad = "0000000000000003 race 0 2026-01-01 -";
    const std::string text = File({good[0], "\n", good[1], bad + "\n", good[2], good[3], "junk"});
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_TRUE(WriteFileBytes(aside, {'o', 'l', 'd'})); // held before, with no line end
    Records records;
    std::string why, notice;
    ASSERT_EQ(ReadRecordsFile(path.c_str(), records, why), RecordsReadResult::Damaged);
    ASSERT_TRUE(SetRecordsLinesAside(path.c_str(), records, notice, why)) << why;
    EXPECT_EQ(notice, "2 lines of records.txt could not be read and are kept in "
                      "records-set-aside.txt; the other records stand.");
    EXPECT_TRUE(records.setAside.empty());
    const std::vector<uint8_t> setAside = ReadFileBytes(aside);
    EXPECT_EQ(std::string(setAside.begin(), setAside.end()), "old\n" + bad + "\njunk\n");
    Records again;
    ASSERT_EQ(ReadRecordsFile(path.c_str(), again, why), RecordsReadResult::Ok) << why;
    EXPECT_EQ(FormatRecords(again), FormatRecords(records));
    EXPECT_EQ(again.villages.size(), 4u);
    // A set-aside file that cannot take them: the records file is not written over.
    const std::string still = File({good[0], bad + "\n"});
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(still.begin(), still.end())));
    std::filesystem::remove(aside);
    std::filesystem::create_directory(aside);
    ASSERT_EQ(ReadRecordsFile(path.c_str(), records, why), RecordsReadResult::Damaged);
    EXPECT_FALSE(SetRecordsLinesAside(path.c_str(), records, notice, why));
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>(still.begin(), still.end()));
}

// A save reads the file as it stands: a record replaces the file's only when it is lower, and
// every line it does not mean to change stays, those written since the game read the file too.
TEST(Records, ASaveChangesOnlyTheRecordsThatFell) {
    const std::filesystem::path folder = ScratchFolder("records-save");
    const std::string path = Utf8(folder / kRecordsFileName);
    const std::string replays = Utf8(folder / "replays");
    Replay replay;
    replay.header.mapDigest = 0x00112233aabbccddull;
    char lapName[64], raceName[64];
    RecordReplayName(replay.header.mapDigest, true, lapName, sizeof lapName);
    RecordReplayName(replay.header.mapDigest, false, raceName, sizeof raceName);
    struct Case {
        const char* name;
        NewRecords fell;
        bool cut;
        uint8_t kept;
        int32_t lap, race; // the file's afterwards
    };
    // The file holds lap 8840 and race 30000 for this village.
    const Case cases[] = {
        {"both lower", {8000, 29000}, false, kKeptLap | kKeptRace, 8000, 29000},
        {"a tie and a slower race", {8840, 31000}, false, kKeptNone, 8840, 30000},
        {"a lower lap alone", {8839, -1}, false, kKeptLap, 8839, 30000},
        {"a lower race, its replay cut", {-1, 100}, true, kKeptRace, 8840, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(replays);
        const std::string text =
            File({kOtherRace, "00112233aabbccdd lap 8840 2026-12-25 -\n",
                  "00112233aabbccdd race 30000 2026-12-25 -\n", "a bad line\n"});
        ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
        Records records; // as the game held them: it never read the other village
        replay.cut = c.cut;
        std::string why;
        EXPECT_EQ(KeepNewRecords(path.c_str(), replays.c_str(), replay, c.fell, "2027-01-03",
                                 records, why),
                  c.kept)
            << why;
        Records file;
        ASSERT_EQ(ReadRecordsFile(path.c_str(), file, why), RecordsReadResult::Ok) << why;
        EXPECT_EQ(FormatRecords(file), FormatRecords(records));
        const VillageRecords* v = file.Find(replay.header.mapDigest);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->lap.centiseconds, c.lap);
        EXPECT_EQ(v->race.centiseconds, c.race);
        ASSERT_NE(file.Find(0xffeeddccbbaa9988ull), nullptr);
        EXPECT_EQ(file.Find(0xffeeddccbbaa9988ull)->race.centiseconds, 27120);
        // Only the replay of a record that stood is written, and never a cut one.
        const bool lapReplay = (c.kept & kKeptLap) != 0;
        const bool raceReplay = (c.kept & kKeptRace) != 0 && !c.cut;
        EXPECT_EQ(std::filesystem::exists(folder / "replays" / lapName), lapReplay);
        EXPECT_EQ(std::filesystem::exists(folder / "replays" / raceName), raceReplay);
        EXPECT_STREQ(v->race.replay, raceReplay ? raceName : "");
    }
    const std::vector<uint8_t> setAside = ReadFileBytes(Utf8(folder / kRecordsSetAsideFileName));
    std::string everySave;
    for (size_t n = 0; n < std::size(cases); ++n) {
        everySave += "a bad line\n";
    }
    EXPECT_EQ(std::string(setAside.begin(), setAside.end()), everySave);
}

// The replay's field holds 63 characters and its end: one more is refused, not cut or
// written past the field.
TEST(Records, AReplayNameFillsItsFieldAndNoMore) {
    const std::string fits(sizeof(RecordTime::replay) - 1, 'r');
    Records out;
    std::string why;
    ASSERT_EQ(Parse(File({"00112233aabbccdd lap 8840 2026-12-25 " + fits + "\n"}), out, why),
              RecordsReadResult::Ok)
        << why;
    ASSERT_EQ(out.villages.size(), 1u);
    EXPECT_EQ(out.villages[0].lap.replay, fits);
    why.clear();
    EXPECT_EQ(Parse(File({"00112233aabbccdd lap 8840 2026-12-25 " + fits + "r\n"}), out, why),
              RecordsReadResult::Damaged);
    EXPECT_EQ(why, "line 2: a replay name too long");
}

// A reader's result and line for path.
template <class Result, class Out>
std::pair<Result, std::string> Answer(Result (*read)(const char*, Out&, std::string&),
                                      const std::string& path, Out& out) {
    // A fresh string for each call, so a line left by an earlier reader cannot pass for this one's
    // answer. Result and Out are deduced from the reader, which lets one helper serve both records
    // and replays.
    std::string why;
    const Result result = read(path.c_str(), out, why);
    return {result, why};
}

// A file that cannot be read whole: each reader answers in its own words, and a records
// reader that held villages holds none.
TEST(Records, FilesThatCannotBeReadSayWhyInTheirReadersWords) {
    const std::filesystem::path folder = ScratchFolder("unreadable-files");
    const std::string missing = Utf8(folder / "missing");
    const std::string longRecords = Utf8(folder / "records-too-long");
    const std::string longReplay = Utf8(folder / "replay-too-long");
    ASSERT_TRUE(WriteFileBytes(longRecords, std::vector<uint8_t>(kRecordsMaxBytes + 1, '0')));
    ASSERT_TRUE(WriteFileBytes(longReplay, std::vector<uint8_t>(kReplayMaxBytes + 1, 0)));
    using RecordsAnswer = std::pair<RecordsReadResult, std::string>;
    using ReplayAnswer = std::pair<ReplayReadResult, std::string>;
    Records records;
    records.villages.resize(1);
    EXPECT_EQ(Answer(ReadRecordsFile, missing, records),
              RecordsAnswer(RecordsReadResult::Missing, "no records yet"));
    EXPECT_TRUE(records.villages.empty());
    records.villages.resize(1);
    EXPECT_EQ(Answer(ReadRecordsFile, longRecords, records),
              RecordsAnswer(RecordsReadResult::TooLarge, "not a records file: longer than any"));
    EXPECT_TRUE(records.villages.empty());
    Replay replay;
    EXPECT_EQ(Answer(ReadReplayFile, missing, replay),
              ReplayAnswer(ReplayReadResult::CannotOpen, "cannot be opened"));
    EXPECT_EQ(Answer(ReadReplayFile, longReplay, replay),
              ReplayAnswer(ReplayReadResult::TooLarge, "not a replay: longer than any replay"));
    // A folder is no file to either, in the same words on every system.
    const std::string notAFile = Utf8(folder);
    EXPECT_EQ(Answer(ReadReplayFile, notAFile, replay),
              ReplayAnswer(ReplayReadResult::CannotOpen, kNotAFileLine));
    records.villages.resize(1);
    EXPECT_EQ(Answer(ReadRecordsFile, notAFile, records),
              RecordsAnswer(RecordsReadResult::NotAFile, kNotAFileLine));
    EXPECT_TRUE(records.villages.empty());
}

TEST(Records, AWrittenFileReadsBackAndAFailedWriteLeavesTheOldOne) {
    // A data folder that is not there yet, as before an installed game's first record.
    const std::filesystem::path folder = ScratchFolder("records") / "trolvan-races";
    const std::string path = Utf8(folder / kRecordsFileName);
    Records records;
    // The first village is filled in before the second FindOrAdd, so nothing here relies on a
    // reference staying good after another add. One village gets only a lap and the other only a
    // race, to show that an unset half stays unset.
    VillageRecords& a = records.FindOrAdd(0x00112233aabbccddull);
    a.lap = RecordTime{8840, "2026-12-25", "best-lap-00112233aabbccdd.trr"};
    VillageRecords& b = records.FindOrAdd(0xffeeddccbbaa9988ull);
    b.race = RecordTime{27120, "2026-01-02", ""};
    std::string why;
    ASSERT_TRUE(WriteRecordsFile(path.c_str(), records, why)) << why;
    // Kept to compare with the file after the failed write at the end.
    const std::vector<uint8_t> first = ReadFileBytes(path);

    Records read;
    ASSERT_EQ(ReadRecordsFile(path.c_str(), read, why), RecordsReadResult::Ok) << why;
    // Comparing the formatted text covers all that the file holds. The fields are then checked
    // directly as well, since a value the formatter dropped would be missing from both texts.
    EXPECT_EQ(FormatRecords(read), FormatRecords(records));
    const VillageRecords* found = read.Find(0xffeeddccbbaa9988ull);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->lap.Set());
    EXPECT_EQ(found->race.centiseconds, 27120);
    EXPECT_STREQ(found->race.replay, "");
    // A file written on the other system reads the same.
    std::string crlf;
    for (const char c : FormatRecords(records)) {
        if (c == '\n') {
            crlf.push_back('\r');
        }
        crlf.push_back(c);
    }
    ASSERT_EQ(Parse(crlf, read, why), RecordsReadResult::Ok) << why;
    EXPECT_EQ(FormatRecords(read), FormatRecords(records));

    // The temporary file cannot be made: the write fails and the old file stays whole.
    std::filesystem::create_directory(folder / (std::string(kRecordsFileName) + ".new"));
    // A third village makes the new text differ from the old one, so equal bytes below mean that
    // the file was not replaced. A directory now has the temporary file's name, and it cannot be
    // opened for writing as a file.
    records.FindOrAdd(1).lap = RecordTime{100, "2026-12-25", ""};
    EXPECT_FALSE(WriteRecordsFile(path.c_str(), records, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFileBytes(path), first);
}

// A cup's points stay the list's record until a cup over the same list beats them; the lap
// and race records of a village with the same digest are another thing.
TEST(Records, ACupRecordFallsOnlyToMorePointsOverItsOwnList) {
    const uint64_t list = 0x00112233aabbccddull;
    Records records;
    records.FindOrAdd(list).lap = RecordTime{8840, "2026-12-25", ""};
    EXPECT_TRUE(records.KeepCup(list, 22, 3, "2026-12-25"));
    EXPECT_FALSE(records.KeepCup(list, 22, 3, "2026-12-26"));
    EXPECT_FALSE(records.KeepCup(list, 19, 3, "2026-12-26"));
    EXPECT_TRUE(records.KeepCup(2, 5, 1, "2026-12-26"));
    // Points no cup of that many villages gives, or a date no reader would take back.
    EXPECT_FALSE(records.KeepCup(list, 31, 3, "2026-12-26"));
    EXPECT_FALSE(records.KeepCup(list, 26, 3, "26-12-2026"));
    EXPECT_TRUE(records.KeepCup(list, 26, 3, "2026-12-27"));

    const std::string text = FormatRecords(records);
    EXPECT_NE(text.find("00112233aabbccdd cup 26 2026-12-27 3\n"), std::string::npos) << text;
    Records read;
    std::string why;
    ASSERT_EQ(Parse(text, read, why), RecordsReadResult::Ok) << why;
    EXPECT_EQ(FormatRecords(read), text);
    const CupRecord* cup = read.FindCup(list);
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->points, 26);
    EXPECT_EQ(cup->villages, 3);
    ASSERT_NE(read.Find(list), nullptr);
    EXPECT_EQ(read.Find(list)->lap.centiseconds, 8840);
    EXPECT_EQ(read.FindCup(3), nullptr);
}

// A cup line the game cannot read is set aside like any other; of one cup given twice the
// more points stand.
TEST(Records, BadCupLinesAreSetAside) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"no points", "00112233aabbccdd cup 0 2026-12-25 3"},
        {"over ten a race", "00112233aabbccdd cup 31 2026-12-25 3"},
        {"under one a race", "00112233aabbccdd cup 2 2026-12-25 3"},
        {"no villages", "00112233aabbccdd cup 10 2026-12-25 0"},
        {"a replay for villages", "00112233aabbccdd cup 24 2026-12-25 x.trr"},
        {"six words", "00112233aabbccdd cup 24 2026-12-25 3 x"},
        {"no date", "00112233aabbccdd cup 24 2026-13-25 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records out;
        std::string why;
        EXPECT_EQ(Parse(File({kLap, c.line + "\n"}), out, why), RecordsReadResult::Damaged);
        EXPECT_EQ(out.setAside, std::vector<std::string>{c.line});
        EXPECT_TRUE(out.cups.empty());
        EXPECT_NE(out.Find(0x00112233aabbccddull), nullptr);
    }
    Records out;
    std::string why;
    EXPECT_EQ(Parse(File({"00112233aabbccdd cup 20 2026-12-25 3\n",
                          "00112233aabbccdd cup 24 2026-12-26 3\n"}),
                    out, why),
              RecordsReadResult::Damaged);
    ASSERT_EQ(out.cups.size(), 1u);
    EXPECT_EQ(out.cups[0].points, 24);
    EXPECT_EQ(out.setAside, std::vector<std::string>{"00112233aabbccdd cup 20 2026-12-25 3"});
}

// A cup's points go into the file as it stands: the lap kept there stays, fewer points
// change nothing.
TEST(Records, CupPointsJoinTheFileAsItStands) {
    const std::filesystem::path folder = ScratchFolder("cup-records");
    const std::string path = Utf8(folder / kRecordsFileName);
    const std::string lap = File({kLap});
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(lap.begin(), lap.end())));
    std::string why;
    EXPECT_TRUE(KeepCupPoints(path.c_str(), 7, 19, 3, "2027-01-03", why)) << why;
    EXPECT_FALSE(KeepCupPoints(path.c_str(), 7, 12, 3, "2027-01-04", why));
    Records read;
    ASSERT_EQ(ReadRecordsFile(path.c_str(), read, why), RecordsReadResult::Ok) << why;
    ASSERT_NE(read.FindCup(7), nullptr);
    EXPECT_EQ(read.FindCup(7)->points, 19);
    EXPECT_STREQ(read.FindCup(7)->date, "2027-01-03");
    ASSERT_NE(read.Find(0x00112233aabbccddull), nullptr);
}

TEST(Records, AVillagesRecordsReadAsOneLine) {
    VillageRecords both;
    both.lap = RecordTime{7904, "2027-01-03", ""};
    both.race = RecordTime{26626, "2027-01-02", ""};
    VillageRecords lapOnly;
    lapOnly.lap = RecordTime{9527, "2026-12-25", ""};
    VillageRecords raceOnly;
    raceOnly.race = RecordTime{31388, "2026-12-24", ""};
    const struct {
        const VillageRecords* village;
        const char* line;
    } cases[] = {
        {&both, "Best lap 1:19.04 on 2027-01-03, best race 4:26.26 on 2027-01-02"},
        {&lapOnly, "Best lap 1:35.27 on 2026-12-25, no race won yet"},
        {&raceOnly, "Best race 5:13.88 on 2026-12-24"},
        {nullptr, "No records yet"},
    };
    for (const auto& c : cases) {
        char line[128];
        FormatVillageRecords(c.village, line, sizeof line);
        EXPECT_STREQ(line, c.line);
    }
    // A short buffer is cut, never overrun.
    char shortLine[10];
    FormatVillageRecords(&both, shortLine, sizeof shortLine);
    EXPECT_STREQ(shortLine, "Best lap ");
}

TEST(Records, TheReplaysOfRecordsOutliveThePruning) {
    const std::filesystem::path folder = ScratchFolder("record-replays") / "replays";
    const std::string path = Utf8(folder);
    Replay replay;
    char lap[64], race[64];
    RecordReplayName(0x00112233aabbccddull, true, lap, sizeof lap);
    RecordReplayName(0x00112233aabbccddull, false, race, sizeof race);
    EXPECT_STREQ(lap, "best-lap-00112233aabbccdd.trr");
    EXPECT_TRUE(IsRecordReplayName(lap));
    std::string why;
    ASSERT_TRUE(SaveReplayAs(path.c_str(), lap, replay, why)) << why;
    ASSERT_TRUE(SaveReplayAs(path.c_str(), race, replay, why)) << why;
    // The record replays were saved first, so they are the oldest files in the folder. With two
    // more numbered saves than are kept, pruning by age alone would have removed both.
    for (int i = 0; i < kReplaysKept + 2; ++i) {
        ASSERT_FALSE(SaveReplayInFolder(path.c_str(), replay, why).empty()) << why;
    }
    Replay read;
    EXPECT_EQ(ReadReplayFile(Utf8(folder / lap).c_str(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_EQ(ReadReplayFile(Utf8(folder / race).c_str(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_FALSE(std::filesystem::exists(folder / ".best.new"));
}

TEST(Records, TimesShowAsTheHudRoundsThem) {
    // Rounding comes before the split into minutes: 59.996 s becomes 6000 hundredths and shows
    // 1:00.00, not 0:60.00. Minutes do not roll over into hours, so 3725.5 s is 62 minutes and
    // 5.50 s.
    const struct {
        float seconds;
        const char* shown;
    } cases[] = {{88.4f, "1:28.40"},
                 {271.2f, "4:31.20"},
                 {59.996f, "1:00.00"},
                 {5.004f, "0:05.00"},
                 {3725.5f, "62:05.50"}};
    for (const auto& c : cases) {
        char text[32];
        FormatRecordTime(Centiseconds(c.seconds), text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.seconds;
    }
}

// A race whose clock reads raceSeconds since the green light.
struct WatchedRace {
    std::unique_ptr<Race> race = std::make_unique<Race>();
    std::unique_ptr<FrameResult> frame = std::make_unique<FrameResult>();
    RecordWatch watch;

    // Hands the watch a frame with a single event. stateBefore is the race's state before that
    // frame, which is how a caller places a lap in the race or in the result pause.
    void Event(RaceEventKind kind, int van, float raceSeconds, int32_t stateBefore) {
        race->raceStartTime = 100;
        // The race clock starts five seconds after raceStartTime, so 271.2 s on it is a frameTime
        // of 376.2. The event's own seconds must agree with it.
        race->frameTime = 100 + 5 + raceSeconds;
        frame->eventCount = 1;
        // The same frame serves every call, so the last event's fields are cleared first.
        frame->events[0] = RaceEvent{};
        frame->events[0].kind = kind;
        frame->events[0].van = static_cast<int8_t>(van);
        frame->events[0].seconds = raceSeconds;
        watch.See(*race, *frame, stateBefore);
    }
};

TEST(Records, TheWatchTellsTheRecordsThatFall) {
    VillageRecords known;
    known.lap.centiseconds = 9000;
    known.race.centiseconds = 28000;
    WatchedRace w;
    w.watch.Begin(&known);
    // Event times count from the green light, not from the last lap. This first lap is 9100
    // hundredths against a record of 9000.
    w.Event(RaceEventKind::Lap, 0, 91.0f, kRaceRunning);  // slower than the record
    w.Event(RaceEventKind::Lap, 1, 150.0f, kRaceRunning); // a computer van's lap
    EXPECT_FALSE(w.watch.lapFell());
    EXPECT_STREQ(w.watch.line(), "");
    // Van 0's lap is measured from its own last crossing: 179.4 - 91.0 = 88.4 s, or 8840, which
    // beats 9000. Measured from van 1's event at 150.0 it would come out as 29.4 s.
    w.Event(RaceEventKind::Lap, 0, 91.0f + 88.4f, kRaceRunning);
    EXPECT_TRUE(w.watch.lapFell());
    EXPECT_STREQ(w.watch.line(), "New best lap 1:28.40");
    // 8890 would beat the old record of 9000 too, but 8840 from this race already stands.
    w.Event(RaceEventKind::Lap, 0, 91.0f + 88.4f + 88.9f, kRaceRunning); // not this race's best
    EXPECT_EQ(w.watch.bestLap(), 8840);
    w.Event(RaceEventKind::Won, 0, 271.2f, kRaceRunning);
    EXPECT_TRUE(w.watch.raceFell());
    EXPECT_STREQ(w.watch.line(), "New best lap 1:28.40   New best race 4:31.20");
    // A lap of the result pause counts for nothing, however quick.
    w.Event(RaceEventKind::Lap, 0, 271.2f + 30.0f, kRaceFinished);
    // That lap came 32.9 s after van 0's last one, at 268.3, so counting it would have replaced
    // 8840.
    EXPECT_EQ(w.watch.bestLap(), 8840);

    // The next race against the same records, and a first race with none.
    w.watch.Begin(&known);
    // Begin clears what the last race set, so one watch can serve race after race.
    EXPECT_FALSE(w.watch.lapFell() || w.watch.raceFell());
    w.Event(RaceEventKind::Won, 0, 280.5f, kRaceRunning);
    EXPECT_FALSE(w.watch.raceFell());
    // Without known records the first winning time is a record, however slow. The line names the
    // race alone because no lap was seen since Begin.
    w.watch.Begin(nullptr);
    w.Event(RaceEventKind::Won, 0, 300.0f, kRaceRunning);
    EXPECT_STREQ(w.watch.line(), "New best race 5:00.00");
}

// A time that shows the same as the record only ties it: the record stands.
TEST(Records, ATieIsNoNewRecord) {
    VillageRecords known;
    known.lap.centiseconds = 9000;
    known.race.centiseconds = 28000;
    WatchedRace w;
    w.watch.Begin(&known);
    w.Event(RaceEventKind::Lap, 0, 90.0f, kRaceRunning);
    EXPECT_FALSE(w.watch.lapFell()) << "a lap of 1:30.00 against a record of 1:30.00";
    w.Event(RaceEventKind::Won, 0, 280.0f, kRaceRunning);
    EXPECT_FALSE(w.watch.raceFell()) << "a race of 4:40.00 against a record of 4:40.00";
    EXPECT_STREQ(w.watch.line(), "");
}

} // namespace
