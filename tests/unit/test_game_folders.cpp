// Where the game finds its media and keeps its options: a build tree or portable copy, and an
// installed game with its settings in the user's configuration folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/player_folders.h"
#include "platform/system.h"
#include "test_file_support.h"

namespace fs = std::filesystem;

namespace {

// A scratch tree: <root>/prefix/games is the executable's folder, with media/ beside it and
// prefix/share/games/trolvan-races/media made as a case asks.
class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ScratchFolder(std::string("folders-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exe = root / "prefix" / "games";
        beside = exe / "media";
        installed = root / "prefix" / "share" / "games" / "trolvan-races" / "media";
        fs::create_directories(exe);
    }
    void TearDown() override { fs::remove_all(root); }

    GameFolders Find(const fs::path& config) {
        GameFolders folders;
        FindGameFolders(exe.string().c_str(), config.string().c_str(), folders);
        return folders;
    }

    fs::path root, exe, beside, installed;
};

} // namespace

TEST_F(GameFoldersTest, LookupOrder) {
    struct Case {
        const char* what;
        bool makeBeside, makeInstalled, withConfig;
        bool expectInstalled;
    };
    const Case cases[] = {
        {"media beside the executable", true, false, true, false},
        {"beside wins over an installed copy", true, true, true, false},
        {"installed", false, true, true, true},
        {"installed without a configuration folder", false, true, false, true},
        {"neither: the missing folder beside", false, false, true, false},
    };
    const fs::path config = root / "home" / ".config";
    for (const Case& c : cases) {
        fs::remove_all(root / "prefix");
        fs::create_directories(exe);
        if (c.makeBeside) {
            fs::create_directories(beside);
        }
        if (c.makeInstalled) {
            fs::create_directories(installed);
        }
        const GameFolders f = Find(c.withConfig ? config : fs::path());
        EXPECT_EQ(f.installed, c.expectInstalled) << c.what;
        if (c.expectInstalled) {
            EXPECT_EQ(std::string(f.media), installed.string()) << c.what;
            const std::string settings =
                c.withConfig ? (config / "trolvan-races").string() : std::string();
            EXPECT_EQ(std::string(f.settings), settings) << c.what;
        } else {
            EXPECT_EQ(std::string(f.media), beside.string()) << c.what;
            EXPECT_EQ(std::string(f.settings), beside.string()) << c.what;
        }
    }
}

TEST_F(GameFoldersTest, InstalledGameKeepsItsOptionsInTheConfigurationFolder) {
    fs::create_directories(installed);
    // Not even ~/.config exists yet: the first save makes both levels.
    const fs::path config = root / "home" / ".config";
    const GameFolders f = Find(config);
    ASSERT_TRUE(f.installed);

    char path[kPathCapacity];
    ASSERT_EQ(StoreOptions(f, Options{800, 1, 0, 1, 0, 1}, path), OptionsSaveResult::Saved);
    const fs::path stored = config / "trolvan-races" / "options.opt";
    EXPECT_EQ(std::string(path), stored.string());
    EXPECT_EQ(ReadFileBytes(stored.string()), Le32({800, 1, 0, 1, 0, 1}));
    EXPECT_FALSE(fs::exists(installed / "options.opt"));
    EXPECT_FALSE(fs::exists(config / "trolvan-races" / "options.opt.new"));

    Options loaded{640, 0, 0, 0, 0, 0};
    LoadOptionsFrom(f, loaded);
    EXPECT_EQ(loaded.width, 800);
    EXPECT_EQ(loaded.highQualityTextures, 1);

    // A damaged file there reads like a short one beside the media.
    std::ofstream(stored, std::ios::binary | std::ios::trunc) << "0123456789";
    LoadOptionsFrom(f, loaded);
    const Options shortFile{640, 1, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&loaded, &shortFile, sizeof(Options)), 0);
}

TEST_F(GameFoldersTest, PortableCopyKeepsItsOptionsBesideItsMedia) {
    fs::create_directories(beside);
    fs::create_directories(installed);
    const fs::path config = root / "home" / ".config";
    char path[kPathCapacity];
    ASSERT_EQ(StoreOptions(Find(config), Options{1024, 0, 1, 0, 0, 0}, path),
              OptionsSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes((beside / "options.opt").string()), Le32({1024, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(GameFoldersTest, InstalledGameWithNowhereToSaveSaysSo) {
    fs::create_directories(installed);
    // A file where the configuration folder should be: the settings folder cannot be made.
    const fs::path blocker = root / "config-is-a-file";
    std::ofstream(blocker) << "x";
    Options kept{800, 1, 1, 0, 0, 0};
    char path[kPathCapacity];
    EXPECT_EQ(StoreOptions(Find(blocker), kept, path), OptionsSaveResult::NoSettingsFolder);
    EXPECT_EQ(std::string(path), (blocker / "trolvan-races" / "options.opt").string());
    EXPECT_FALSE(fs::exists(installed / "options.opt"));

    // No configuration folder at all: nothing is written anywhere and loading keeps the values.
    const GameFolders none = Find(fs::path());
    EXPECT_EQ(StoreOptions(none, kept, path), OptionsSaveResult::NoSettingsFolder);
    EXPECT_STREQ(path, "options.opt");
    EXPECT_FALSE(fs::exists(installed / "options.opt"));
    Options loaded = kept;
    LoadOptionsFrom(none, loaded);
    EXPECT_EQ(std::memcmp(&loaded, &kept, sizeof(Options)), 0);
}

// The player's villages, replays and records side by side: beside the media of a portable
// copy, in the user's data folder for an installed game, each kind under its own name.
TEST_F(GameFoldersTest, ThePlayersFilesLieTogether) {
    const std::string sep(1, plat::kPathSeparator);
    GameFolders portable{};
    std::snprintf(portable.media, sizeof portable.media, "%s", beside.string().c_str());
    struct Case {
        PlayerFolderKind kind;
        const char* name;
    };
    const Case kinds[] = {{PlayerFolderKind::Villages, "villages"},
                          {PlayerFolderKind::Replays, "replays"}};
    char path[kPathCapacity];
    for (const Case& c : kinds) {
        ASSERT_TRUE(PlayerFolder(portable, c.kind, path)) << c.name;
        EXPECT_EQ(std::string(path), beside.string() + sep + c.name);
    }
    ASSERT_TRUE(PlayerDataFile(portable, "records.txt", path));
    EXPECT_EQ(std::string(path), beside.string() + sep + "records.txt");
    // A portable copy that found no media has nowhere to keep them.
    GameFolders none{};
    EXPECT_FALSE(PlayerFolder(none, PlayerFolderKind::Replays, path));
    EXPECT_STREQ(path, "");
#ifndef _WIN32
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    const fs::path data = root / "data";
    setenv("XDG_DATA_HOME", data.string().c_str(), 1);
    GameFolders installedGame{};
    std::snprintf(installedGame.media, sizeof installedGame.media, "%s",
                  installed.string().c_str());
    installedGame.installed = true;
    for (const Case& c : kinds) {
        ASSERT_TRUE(PlayerFolder(installedGame, c.kind, path)) << c.name;
        EXPECT_EQ(std::string(path), (data / "trolvan-races" / c.name).string());
    }
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
#endif
}
