// The villages' list: the shipped three with the checker's figures, a player's folder with
// a painted map among hostile files, and a choice whose map goes missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/media.h"
#include "core/player_folders.h"
#include "formats/bmp.h"
#include "test_file_support.h"
#include "village/shipped.h"
#include "village/village_map.h"
#include "village/villages.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// A portable copy: <root>/media with the game's maps, the player's villages beside the
// shipped ones in media/villages/.
class VillagesTest : public ::testing::Test {
protected:
    // Builds a fresh tree for each test. The maps are copied from a relative path, so the tests
    // must run from the folder that holds game-media.
    void SetUp() override {
        // The test's own name is part of the folder's, so tests run side by side do not delete
        // each other's files.
        root = fs::path(testing::TempDir()) /
               ("trolvan-villages-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was broken off may have left its tree behind, and copy_file fails on a file
        // that already exists.
        fs::remove_all(root);
        fs::create_directories(root / "media" / "villages");
        fs::copy_file("game-media/map.bmp", root / "media" / "map.bmp");
        for (const char* name : {"riverside.bmp", "market.bmp"})
            fs::copy_file(fs::path("game-media") / "villages" / name,
                          root / "media" / "villages" / name);
        FindGameFolders(root.string().c_str(), "", folders);
        // The tests put the player's files into media/villages, which is only the player's folder
        // in a portable copy; an installed one keeps it elsewhere.
        ASSERT_FALSE(folders.installed);
    }
    void TearDown() override {
        // The choice outlives the fixture, so it is cleared before the files it may point to are
        // removed.
        ChooseVillageMap("");
        fs::remove_all(root);
    }
    fs::path Villages() const { return root / "media" / "villages"; }

    fs::path root;
    GameFolders folders{};
};

// Gives the first entry of that name, or null when there is none. The pointer leads into the
// caller's list and is good only as long as that list lives unchanged.
const VillageEntry* Named(const std::vector<VillageEntry>& list, const std::string& name) {
    for (const VillageEntry& v : list)
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace

TEST_F(VillagesTest, ShippedVillagesFirstWithTheCheckersFigures) {
    const std::vector<VillageEntry> list = ListVillages(folders, true);
    ASSERT_EQ(list.size(), 3u); // the shipped files in villages/ are not listed twice
    // Listed in the order the villages must come in, since the loop compares by position.
    const struct {
        const char* name;
        int corners;
        float lap;
    } expected[] = {{"Lowland", 14, 3168}, {"Riverside", 14, 4704}, {"Market", 26, 2880}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_TRUE(list[i].ok) << list[i].reason;
        EXPECT_EQ(list[i].corners, expected[i].corners) << list[i].name;
        EXPECT_FLOAT_EQ(list[i].lapLength, expected[i].lap) << list[i].name;
        EXPECT_GT(std::string(list[i].description).size(), 20u);
        EXPECT_EQ(list[i].picture.width, kVillagePictureSize);
        // Three bytes a pixel, with no padding at the ends of the rows.
        EXPECT_EQ(list[i].picture.rgb.size(),
                  static_cast<size_t>(kVillagePictureSize * kVillagePictureSize * 3));
    }
    EXPECT_EQ(VillageLine(list[0]), "Lowland corners 14 lap 3168 ok");
}

TEST_F(VillagesTest, PlayersFolderListsEveryFileWithItsReason) {
    // A good map under a new name: it must come out with the shipped market's figures but the
    // file's name.
    fs::copy_file("game-media/villages/market.bmp", Villages() / "My market.bmp");
    ASSERT_TRUE(WriteFileBytes((Villages() / "empty.bmp").string(), {}));
    ASSERT_TRUE(
        WriteFileBytes((Villages() / "notes.txt").string(), std::vector<uint8_t>(200, 'x')));
    // One byte over the limit, so the size alone is enough to refuse it.
    ASSERT_TRUE(WriteFileBytes((Villages() / "big.bmp").string(),
                               std::vector<uint8_t>(kVillageMapMaxBytes + 1, 'B')));
    // A bitmap whose lap is broken: today's map with its start painted over as rough ground.
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    // Row 0 holds the reference colours: the start at x = 13, rough ground at x = 1. The loop
    // begins at row 1 to leave them alone. If pixel 13 were painted over, the comparison would
    // look for rough ground from then on and miss the real start.
    for (int y = 1; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            if (map.PixelRgb(x, y) == map.PixelRgb(13, 0)) // start
                for (int k = 0; k < 3; ++k)
                    map.rgb[(y * map.width + x) * 3 + k] = map.rgb[(1 * 3) + k]; // rough
    ASSERT_TRUE(WriteBmp24File((Villages() / "nostart.bmp").string().c_str(), map));
    // Neither a folder with a bitmap's name nor a hidden file belongs in the list, so both are
    // missing from the expected names.
    fs::create_directories(Villages() / "a folder.bmp");
    ASSERT_TRUE(WriteFileBytes((Villages() / ".hidden.bmp").string(), {1, 2, 3}));
#ifndef _WIN32
    // Opening a pipe for reading waits until someone writes to it, so a listing that simply opened
    // every file could hang here.
    ASSERT_EQ(mkfifo((Villages() / "pipe.bmp").string().c_str(), 0600), 0);
    // A link to nothing: it is still listed, with a reason, rather than left out.
    fs::create_symlink("/nonexistent/map.bmp", Villages() / "gone.bmp");
#endif

    const std::vector<VillageEntry> list = ListVillages(folders, true);
    std::vector<std::string> names;
    for (const VillageEntry& v : list)
        names.push_back(v.name);
    // The order is checked too: the shipped three, then the player's. A .bmp ending is dropped
    // from the name, while notes.txt keeps its own.
    std::vector<std::string> expected = {"Lowland",   "Riverside", "Market",
                                         "My market", "big",       "empty"};
#ifndef _WIN32
    expected.push_back("gone");
#endif
    expected.push_back("nostart");
    expected.push_back("notes.txt");
#ifndef _WIN32
    expected.push_back("pipe");
#endif
    EXPECT_EQ(names, expected);

    const VillageEntry* mine = Named(list, "My market");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(VillageLine(*mine), "My market corners 26 lap 2880 ok");
    EXPECT_EQ(mine->picture.width, kVillagePictureSize);
    // Only a telling part of each reason is compared, so the rest of the wording may change
    // freely.
    const struct {
        const char* name;
        const char* words;
    } broken[] = {
        {"big", "too large"},   {"empty", "empty"},
        {"notes.txt", "BMP"},   {"nostart", "the lap does not close"},
#ifndef _WIN32
        {"pipe", "not a file"}, {"gone", "not a file"},
#endif
    };
    for (const auto& b : broken) {
        const VillageEntry* v = Named(list, b.name);
        ASSERT_NE(v, nullptr) << b.name;
        EXPECT_FALSE(v->ok) << b.name;
        EXPECT_NE(v->reason.find(b.words), std::string::npos) << b.name << ": " << v->reason;
        // A broken village's line gives the reason in place of the corners and the lap.
        EXPECT_EQ(VillageLine(*v), std::string(b.name) + " broken: " + v->reason);
    }
}

// A folder of more files than the limit lists the limit's worth, beside the shipped three.
TEST_F(VillagesTest, ThePlayersFolderListsNoMoreThanTheLimit) {
    // The folder grows by one file a turn, and the list is read only in the last two turns: with
    // exactly the limit and with one file more. Both must list the same number.
    for (int files = 1; files <= kPlayerVillageLimit + 1; ++files) {
        char name[32];
        std::snprintf(name, sizeof name, "v%03d.bmp", files);
        ASSERT_TRUE(WriteFileBytes((Villages() / name).string(), {}));
        if (files < kPlayerVillageLimit)
            continue;
        // The shipped three come on top of the limit and are taken off before comparing.
        const size_t listed = ListVillages(folders, false).size() - 3;
        EXPECT_EQ(listed, static_cast<size_t>(kPlayerVillageLimit))
            << "a folder of " << files << " player's villages";
    }
}

TEST_F(VillagesTest, ChoosingByNameOrFileAndAMapThatGoes) {
    VillageEntry v;
    std::string why;
    ASSERT_TRUE(FindVillage(folders, "Market", v, why)) << why;
    SetChosenVillage(v, false);
    // Compared as paths rather than as text, so the kind of separator does not matter.
    EXPECT_EQ(fs::path(ChosenVillageMap()), Villages() / "market.bmp");
    EXPECT_STREQ(ChosenVillageName(), "Market");

    ASSERT_TRUE(FindVillage(folders, "Lowland", v, why)) << why;
    SetChosenVillage(v, false);
    EXPECT_STREQ(ChosenVillageMap(), ""); // today's village: the media folder's map.bmp

    // A map outside the villages folder can be chosen by its path; it is then named after the
    // file, without folder or ending.
    const fs::path elsewhere = root / "elsewhere.bmp";
    fs::copy_file(Villages() / "riverside.bmp", elsewhere);
    ASSERT_TRUE(FindVillage(folders, elsewhere.string().c_str(), v, why)) << why;
    EXPECT_EQ(v.name, "elsewhere");
    EXPECT_EQ(v.corners, 14);

    EXPECT_FALSE(FindVillage(folders, "Atlantis", v, why));
    // The message must repeat the name that was asked for, so the player sees what was not found.
    EXPECT_NE(why.find("Atlantis"), std::string::npos);

    // Listed, then deleted before the race: the check says so instead of building nothing.
    fs::remove(elsewhere);
    CheckVillageMap(v, false);
    EXPECT_FALSE(v.ok);
    EXPECT_NE(v.reason.find("cannot be opened"), std::string::npos) << v.reason;
}

// The map the next race is built from: the chosen village's, today's map.bmp of the game's own
// media folder when none is.
TEST_F(VillagesTest, TheNextRaceReadsTheChosenMapOrToday) {
    char todays[kPathCapacity], path[kPathCapacity];
    ASSERT_TRUE(MakeMediaPath(todays, "map.bmp"));
    ChooseVillageMap("");
    // With nothing chosen, the path must be the very one the media folder gives for map.bmp.
    ASSERT_TRUE(ChosenVillageMapPath(path));
    EXPECT_STREQ(path, todays);

    RgbImage market, riverside, read;
    ASSERT_EQ(ReadBmpFile((Villages() / "market.bmp").string().c_str(), market), BmpResult::Ok);
    ASSERT_EQ(ReadBmpFile((Villages() / "riverside.bmp").string().c_str(), riverside),
              BmpResult::Ok);
    // If the two maps had the same digest, reading the wrong one would go unnoticed below.
    ASSERT_NE(MapDigest(market), MapDigest(riverside));
    for (const RgbImage* map : {&market, &riverside}) {
        // The loop goes over pointers to the two images, so comparing addresses tells which file
        // belongs to the turn.
        const char* file = map == &market ? "market.bmp" : "riverside.bmp";
        ChooseVillageMap((Villages() / file).string().c_str());
        ASSERT_TRUE(ReadChosenVillageMap(read, path)) << file;
        EXPECT_EQ(fs::path(path), Villages() / file);
        EXPECT_EQ(MapDigest(read), MapDigest(*map)) << file;
        uint64_t digest = 0;
        // This digest starts from the path alone and must agree with that of the image read
        // beforehand.
        EXPECT_TRUE(VillageMapDigest(path, digest));
        EXPECT_EQ(digest, MapDigest(*map)) << file;
    }

    // Chosen, then gone: no map, not today's in its place.
    ChooseVillageMap((root / "gone.bmp").string().c_str());
    EXPECT_FALSE(ReadChosenVillageMap(read, path));
    // The path is filled in even though the reading fails, so a caller can still name the file
    // that is gone.
    EXPECT_EQ(fs::path(path), root / "gone.bmp");
    uint64_t digest = 0;
    EXPECT_FALSE(VillageMapDigest(path, digest));
}

#ifndef _WIN32
TEST(VillagesInstalled, PlayersFolderIsInTheDataFolder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer getenv gave. After that, old
    // only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/trolvan-data-test", 1);
    GameFolders folders{};
    // The folders are filled in by hand, as no installed copy is at hand; the installed flag is
    // what sends the player's folder to the data folder.
    std::snprintf(folders.media, sizeof(folders.media), "/usr/share/games/trolvan-races/media");
    folders.installed = true;
    char folder[kPathCapacity];
    ASSERT_TRUE(PlayerFolder(folders, PlayerFolderKind::Villages, folder));
    EXPECT_STREQ(folder, "/tmp/trolvan-data-test/trolvan-races/villages");
    // A relative XDG_DATA_HOME counts as unset, so the folder falls back on HOME. Without HOME
    // there may be no folder at all, and the call may then fail.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    ASSERT_TRUE(PlayerFolder(folders, PlayerFolderKind::Villages, folder) ||
                std::getenv("HOME") == nullptr);
    EXPECT_EQ(std::string(folder).find("relative"), std::string::npos);
    // The environment belongs to the whole process. A variable that was not set is removed again,
    // not left empty.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
#endif
