// settings.txt: the bounded reader, what it keeps of what it does not know, and the save
// through a temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "test_file_support.h"

namespace fs = std::filesystem;

namespace {

// Checks settings decoding and encoding in memory first, then loading and saving on disk. The
// in-memory tests pass text through Decode, which starts from a fresh Settings and hands over the
// full length, so a zero byte inside the text reaches the decoder. The round trips change the
// village on a decoded Settings, encode or save it, and read the result back, so reader and writer
// are held to each other. The disk tests share a fixture that gives them an empty folder.
Settings Decode(const std::string& text) {
    Settings s;
    DecodeSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), s);
    return s;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The folder carries the running test's name, so tests of this fixture run at the same time do not
// touch each other's files.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(testing::TempDir()) /
                 ("trolvan-settings-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown, so leftovers are cleared before the folder
        // is made anew.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string File() const { return (folder / kSettingsFileName).string(); }
    fs::path folder;
};

} // namespace

TEST(SettingsDecode, VillageValues) {
    // An empty expected village means that the line was refused whole, not trimmed to its good
    // part. The text is a std::string because the NUL case needs its explicit length of 18; built
    // from a plain literal it would end after "Mar".
    const struct {
        const char* what;
        std::string text;
        std::string village;
    } cases[] = {
        {"plain", "village = Market\n", "Market"},
        {"CRLF, no spaces", "village=Market\r\n", "Market"},
        {"BOM, no final newline", "\xEF\xBB\xBFvillage = Riverside", "Riverside"},
        {"spaces kept inside", "village =  My own village \t\n", "My own village"},
        {"UTF-8 name", "village = Bah\xC3\xAD kubo\n", "Bah\xC3\xAD kubo"},
        {"the last of two", "village = A\nvillage = B\n", "B"},
        {"control character", std::string("village = Mar\x01ket\n"), ""},
        {"NUL inside", std::string("village = Mar\0ket\n", 18), ""},
        {"bad UTF-8", "village = \xC3\x28\n", ""},
        {"cut UTF-8 at the end", "village = ab\xE2\x82", ""},
        {"surrogate", "village = \xED\xA0\x80\n", ""},
        {"overlong", "village = \xC0\xAF\n", ""},
        {"too long", std::string("village = ").append(300, 'a').append("\n"), ""},
        {"no equals sign", "village Market\n", ""},
        {"empty key", "= Market\n", ""},
        {"key with spaces", "vil lage = Market\n", ""},
        {"comment", "# village = Market\n", ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.text).village, c.village) << c.what;
    }
}

TEST(SettingsDecode, UnknownKeysKeptInOrderAndWrittenBack) {
    Settings s = Decode("replays = 5\r\nvillage = Market\nfuture.key = a value = with equals\n"
                        "junk without a key\nbad\xFFkey = x\nodd = \xC3\x28\n");
    // Six lines go in and three stay: the line without a key, the key holding 0xFF and the value
    // with broken UTF-8 are dropped. The village line keeps its place among the others, and a
    // value is split off at the first equals sign only.
    ASSERT_EQ(s.lines.size(), 3u);
    s.village = "Riverside";
    const Settings again = Decode(EncodeSettings(s));
    EXPECT_EQ(again.village, "Riverside");
    ASSERT_EQ(again.lines.size(), 3u);
    EXPECT_EQ(again.lines[0].key, "replays");
    EXPECT_EQ(again.lines[0].value, "5");
    EXPECT_EQ(again.lines[1].key, "village");
    EXPECT_EQ(again.lines[2].key, "future.key");
    EXPECT_EQ(again.lines[2].value, "a value = with equals");
}

TEST(SettingsDecode, BadVillageIsNotWritten) {
    Settings s;
    // Written raw, the line break would split the value over two lines, so the encoded text is
    // also searched for the second half.
    s.village = "two\nlines";
    EXPECT_EQ(Decode(EncodeSettings(s)).village, "");
    EXPECT_EQ(EncodeSettings(s).find("lines"), std::string::npos);
}

TEST(SettingsDecode, LinesAreBounded) {
    std::string text;
    // Very short lines with distinct keys make the line count grow fast within few bytes: "k0=1"
    // and its newline take five.
    for (int i = 0; text.size() < kSettingsMaxBytes - 16; ++i)
        text.append("k").append(std::to_string(i)).append("=1\n");
    text += "village = Market\n";
    const Settings s = Decode(text);
    EXPECT_LE(s.lines.size(), kSettingsMaxLines);
    EXPECT_EQ(s.village, ""); // past the lines the reader looks at
}

TEST_F(SettingsFileTest, SaveThroughATemporaryFileThenLoad) {
    ASSERT_TRUE(WriteFileBytes(File(), Bytes("theme = dark\nvillage = Lowland\n")));
    Settings s;
    LoadSettingsFrom(folder.string().c_str(), s);
    EXPECT_EQ(s.village, "Lowland");
    s.village = "Market";
    ASSERT_EQ(SaveSettingsTo(folder.string().c_str(), s), SettingsSaveResult::Saved);
    EXPECT_FALSE(fs::exists(folder / "settings.txt.new"));
    Settings loaded;
    LoadSettingsFrom(folder.string().c_str(), loaded);
    EXPECT_EQ(loaded.village, "Market");
    // Still two lines: the new village replaced the old one instead of being appended, and the
    // unknown theme key survived the save.
    ASSERT_EQ(loaded.lines.size(), 2u);
    EXPECT_EQ(loaded.lines[0].key, "theme");
    EXPECT_EQ(loaded.lines[0].value, "dark");
}

TEST_F(SettingsFileTest, MissingOversizedOrUnwritable) {
    Settings s;
    // Set beforehand to show that loading resets the village even when there is no file to read.
    s.village = "stale";
    LoadSettingsFrom(folder.string().c_str(), s);
    EXPECT_EQ(s.village, ""); // no file: the defaults

    // The village comes first and the filler after it, 17 bytes over the limit in total. A reader
    // that merely stopped at the limit would still find Market.
    ASSERT_TRUE(
        WriteFileBytes(File(), Bytes("village = Market\n" + std::string(kSettingsMaxBytes, '#'))));
    LoadSettingsFrom(folder.string().c_str(), s);
    EXPECT_EQ(s.village, ""); // too long to read: the defaults

    // Saving does not create the folder it is given.
    const fs::path missing = folder / "no-such-folder";
    EXPECT_EQ(SaveSettingsTo(missing.string().c_str(), s), SettingsSaveResult::CannotCreate);
    EXPECT_FALSE(fs::exists(missing));
}

// The disk fills up during the save: the failure is reported, the good file stays as it was
// and the cut temporary is gone.
TEST_F(SettingsFileTest, AFailedWriteIsReportedAndKeepsTheGoodFile) {
    const std::string good = "theme = dark\nvillage = Lowland\n";
    ASSERT_TRUE(WriteFileBytes(File(), Bytes(good)));
    Settings s;
    LoadSettingsFrom(folder.string().c_str(), s);
    s.village = "Market";
#if !defined(_WIN32)
    // Each size must stay below the length of the encoded settings, or the save would fit and
    // return Saved.
    for (rlim_t room : {0, 10, 40}) {
        SCOPED_TRACE(testing::Message() << room << " bytes of room");
        SettingsSaveResult result;
        {
            // The inner block ends the limit's lifetime before the checks below; the result is
            // declared outside to outlive it.
            FileSizeLimit limit(room);
            ASSERT_TRUE(limit.Active());
            result = SaveSettingsTo(folder.string().c_str(), s);
        }
        EXPECT_EQ(result, SettingsSaveResult::ShortWrite) << "a cut save reported as saved";
        const std::vector<uint8_t> kept = ReadFileBytes(File());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), good)
            << "the cut file replaced the good one";
        EXPECT_FALSE(fs::exists(folder / "settings.txt.new"));
    }
#endif
    // The same Settings object saves once there is room, so the failed attempts did not spoil it.
    // On Windows, where the loop is left out, this plain save is what the test covers.
    ASSERT_EQ(SaveSettingsTo(folder.string().c_str(), s), SettingsSaveResult::Saved);
    Settings loaded;
    LoadSettingsFrom(folder.string().c_str(), loaded);
    EXPECT_EQ(loaded.village, "Market");
}
