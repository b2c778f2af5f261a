// The records file: bad files are refused whole, a written file reads back, a failed write
// leaves the old file, the replays that set records outlive the pruning, and the watch tells
// a record falling in the HUD's figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "replay/records.h"
#include "replay/replay.h"
#include "test_file_support.h"

namespace {

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

RecordsReadResult Parse(const std::string& text, Records& out, std::string& why) {
    return ParseRecords(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, why);
}

const std::string kHead = "trolvan records 1\n";

// The file's first line, then the lines given.
std::string File(std::initializer_list<std::string> lines) {
    std::string text = kHead;
    for (const std::string& line : lines) {
        text.append(line);
    }
    return text;
}
const std::string kLap = "00112233aabbccdd lap 8840 2026-12-25 best-lap-00112233aabbccdd.trr\n";

const char kZeroByteLine[] = "00112233aabbccdd lap 88\0 2026-12-25 -\n";

TEST(Records, BadFilesAreRefusedWholeWithOneLine) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another file", std::string("trolvan records 2\n").append(kLap)},
        {"last line cut", File({kLap.substr(0, kLap.size() - 1)})},
        {"four words", File({"00112233aabbccdd lap 8840 2026-12-25\n"})},
        {"six words", File({"00112233aabbccdd lap 8840 2026-12-25 - x\n"})},
        {"short digest", File({"0112233aabbccdd lap 8840 2026-12-25 -\n"})},
        {"upper-case digest", File({"00112233AABBCCDD lap 8840 2026-12-25 -\n"})},
        {"unknown kind", File({"00112233aabbccdd sector 8840 2026-12-25 -\n"})},
        {"zero time", File({"00112233aabbccdd lap 0 2026-12-25 -\n"})},
        {"negative time", File({"00112233aabbccdd lap -5 2026-12-25 -\n"})},
        {"leading zero", File({"00112233aabbccdd lap 08840 2026-12-25 -\n"})},
        {"time past four hours", File({"00112233aabbccdd race 1440001 2026-12-25 -\n"})},
        {"month 13", File({"00112233aabbccdd lap 8840 2026-13-25 -\n"})},
        {"replay up a folder", File({"00112233aabbccdd lap 8840 2026-12-25 ../x.trr\n"})},
        {"hidden replay", File({"00112233aabbccdd lap 8840 2026-12-25 .best.new\n"})},
        {"replay in a folder", File({"00112233aabbccdd lap 8840 2026-12-25 a/b.trr\n"})},
        {"one record twice", File({kLap, kLap})},
        {"cup of no points", File({"00112233aabbccdd cup 0 2026-12-25 3\n"})},
        {"cup over ten a race", File({"00112233aabbccdd cup 31 2026-12-25 3\n"})},
        {"cup under one a race", File({"00112233aabbccdd cup 2 2026-12-25 3\n"})},
        {"cup of no villages", File({"00112233aabbccdd cup 10 2026-12-25 0\n"})},
        {"cup with a replay", File({"00112233aabbccdd cup 24 2026-12-25 x.trr\n"})},
        {"cup twice", File({"00112233aabbccdd cup 24 2026-12-25 3\n",
                            "00112233aabbccdd cup 20 2026-12-25 3\n"})},
        {"zero byte", File({std::string(kZeroByteLine, sizeof kZeroByteLine - 1)})},
        {"too large", File({std::string(kRecordsMaxBytes, '\n')})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records out;
        out.villages.push_back(VillageRecords{}); // whatever was there goes
        out.cups.push_back(CupRecord{});
        std::string why;
        EXPECT_NE(Parse(c.text, out, why), RecordsReadResult::Ok);
        EXPECT_TRUE(out.villages.empty());
        EXPECT_TRUE(out.cups.empty());
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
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
    EXPECT_EQ(why, "damaged: a replay name too long");
}

// A reader's result and line for path.
template <class Result, class Out>
std::pair<Result, std::string> Answer(Result (*read)(const char*, Out&, std::string&),
                                      const std::string& path, Out& out) {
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
}

TEST(Records, AWrittenFileReadsBackAndAFailedWriteLeavesTheOldOne) {
    // A data folder that is not there yet, as before an installed game's first record.
    const std::filesystem::path folder = ScratchFolder("records") / "trolvan-races";
    const std::string path = Utf8(folder / kRecordsFileName);
    Records records;
    VillageRecords& a = records.FindOrAdd(0x00112233aabbccddull);
    a.lap = RecordTime{8840, "2026-12-25", "best-lap-00112233aabbccdd.trr"};
    VillageRecords& b = records.FindOrAdd(0xffeeddccbbaa9988ull);
    b.race = RecordTime{27120, "2026-01-02", ""};
    std::string why;
    ASSERT_TRUE(WriteRecordsFile(path.c_str(), records, why)) << why;
    const std::vector<uint8_t> first = ReadFileBytes(path);

    Records read;
    ASSERT_EQ(ReadRecordsFile(path.c_str(), read, why), RecordsReadResult::Ok) << why;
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
    for (int i = 0; i < kReplaysKept + 2; ++i) {
        ASSERT_FALSE(SaveReplayInFolder(path.c_str(), replay, why).empty()) << why;
    }
    Replay read;
    EXPECT_EQ(ReadReplayFile(Utf8(folder / lap).c_str(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_EQ(ReadReplayFile(Utf8(folder / race).c_str(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_FALSE(std::filesystem::exists(folder / ".best.new"));
}

TEST(Records, TimesShowAsTheHudRoundsThem) {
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

    void Event(RaceEventKind kind, int van, float raceSeconds, int32_t stateBefore) {
        race->raceStartTime = 100;
        race->frameTime = 100 + 5 + raceSeconds;
        frame->eventCount = 1;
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
    w.Event(RaceEventKind::Lap, 0, 91.0f, kRaceRunning);  // slower than the record
    w.Event(RaceEventKind::Lap, 1, 150.0f, kRaceRunning); // a computer van's lap
    EXPECT_FALSE(w.watch.lapFell());
    EXPECT_STREQ(w.watch.line(), "");
    w.Event(RaceEventKind::Lap, 0, 91.0f + 88.4f, kRaceRunning);
    EXPECT_TRUE(w.watch.lapFell());
    EXPECT_STREQ(w.watch.line(), "New best lap 1:28.40");
    w.Event(RaceEventKind::Lap, 0, 91.0f + 88.4f + 88.9f, kRaceRunning); // not this race's best
    EXPECT_EQ(w.watch.bestLap(), 8840);
    w.Event(RaceEventKind::Won, 0, 271.2f, kRaceRunning);
    EXPECT_TRUE(w.watch.raceFell());
    EXPECT_STREQ(w.watch.line(), "New best lap 1:28.40   New best race 4:31.20");
    // A lap of the result pause counts for nothing, however quick.
    w.Event(RaceEventKind::Lap, 0, 271.2f + 30.0f, kRaceFinished);
    EXPECT_EQ(w.watch.bestLap(), 8840);

    // The next race against the same records, and a first race with none.
    w.watch.Begin(&known);
    EXPECT_FALSE(w.watch.lapFell() || w.watch.raceFell());
    w.Event(RaceEventKind::Won, 0, 280.5f, kRaceRunning);
    EXPECT_FALSE(w.watch.raceFell());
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
