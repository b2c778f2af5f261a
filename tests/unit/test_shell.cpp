// The shell: options file, display options, media paths, the quit rules and input mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/shell.h"
#include "core/media.h"
#include "game/game.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "test_file_support.h"

namespace {

std::string MediaPath(const char* name) {
    char path[kPathCapacity];
    EXPECT_TRUE(MakeMediaPath(path, name));
    return path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    return ReadFileBytes(path);
}

bool SameOptions(const Options& a, const Options& b) {
    return std::memcmp(&a, &b, 24) == 0;
}

// Each test gets a media folder of its own making beside the test executable.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[kPathCapacity];
        ASSERT_TRUE(plat::ExecutablePath(folder, sizeof(folder)));
        folder[plat::LastSeparatorIndex(folder)] = '\0';
        mediaFolder = std::string(folder) + plat::kPathSeparator + "media";
        std::string command =
#if defined(_WIN32)
            "mkdir \"" + mediaFolder + "\" 2>nul";
#else
            "mkdir -p '" + mediaFolder + "'";
#endif
        std::system(command.c_str());
        optionsPath = MediaPath("options.opt");
        std::remove(optionsPath.c_str());
    }
    void TearDown() override {
        std::remove(optionsPath.c_str());
    }
    std::string mediaFolder;
    std::string optionsPath;
};

} // namespace

TEST_F(OptionsFile, LoadCases) {
    struct Case {
        const char* what;
        bool present;
        std::vector<uint8_t> bytes;
        Options expected;
    };
    const Options builtIn{640, 0, 0, 0, 0, 0};
    const Options shortFile{640, 1, 1, 0, 0, 0};
    std::vector<uint8_t> translated = Le32({800, 1, 0, 0, 10, 1});
    // 10 is stored as CR LF in text mode.
    std::vector<uint8_t> stored(translated.begin(), translated.begin() + 16);
    stored.push_back(0x0D);
    stored.insert(stored.end(), translated.begin() + 16, translated.end());
    std::vector<uint8_t> endOfText = Le32({800, 1, 1, 0, 0, 0});
    endOfText[8] = 0x1A; // Ctrl-Z ends a text file: only two items remain
    const Case cases[] = {
        {"missing file keeps the built-in values", false, {}, builtIn},
        {"exactly 24 bytes", true, Le32({800, 0, 1, 0, 1, 0}), Options{800, 0, 1, 0, 1, 0}},
        {"10 bytes", true, std::vector<uint8_t>(10, 0x7F), shortFile},
        {"20 bytes: five values are a short file", true, Le32({800, 0, 1, 0, 1}), shortFile},
        {"23 bytes", true, std::vector<uint8_t>(23, 0x01), shortFile},
        {"empty file", true, {}, shortFile},
        {"CR LF read back as LF", true, stored, Options{800, 1, 0, 0, 10, 1}},
        {"Ctrl-Z ends the data", true, endOfText, shortFile},
        {"a lone CR stays", true, Le32({0x0D0D0D0D, 1, 1, 1, 1, 1}),
         Options{0x0D0D0D0D, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::remove(optionsPath.c_str());
        if (c.present) {
            WriteFile(optionsPath, c.bytes);
        }
        Options loaded;
        LoadOptions(loaded);
        EXPECT_TRUE(SameOptions(loaded, c.expected))
            << c.what << ": read as " << loaded.width << ", " << loaded.windowed << ", "
            << loaded.lights << ", " << loaded.backgroundMusic << ", " << loaded.useJoystick << ", "
            << loaded.highQualityTextures << "; expected " << c.expected.width << ", "
            << c.expected.windowed << ", " << c.expected.lights << ", ...";
    }
}

// A CR as the file's last byte has nothing after it to pair with: the reader must not look
// past the end for an LF (the buffers are exactly as long as the data, for ASan to see).
TEST(OptionsFileBytes, ACarriageReturnAtTheEndIsADataByte) {
    for (size_t size : {1, 4, 24}) {
        SCOPED_TRACE(testing::Message() << size << " bytes, the last a CR");
        std::vector<uint8_t> bytes(size, 0x01);
        bytes.back() = 0x0D;
        Options read{};
        EXPECT_EQ(DecodeOptionsFile(bytes.data(), bytes.size(), read), static_cast<int>(size / 4));
        if (size == 24) {
            EXPECT_EQ(read.highQualityTextures, 0x0D010101);
        }
    }
}

TEST_F(OptionsFile, SaveWritesTextModeBytesAndReadsBack) {
    SaveOptions(Options{1024, 1, 0, 1, 0, 1});
    EXPECT_EQ(ReadFile(optionsPath), Le32({1024, 1, 0, 1, 0, 1}));

    // A value holding 0x0A is stored as CR LF and comes back unchanged.
    Options odd{640, 0x0A, 0, 0, 0, 0x0A0A};
    SaveOptions(odd);
    EXPECT_EQ(ReadFile(optionsPath).size(), 27u);
    Options loaded;
    LoadOptions(loaded);
    EXPECT_TRUE(SameOptions(loaded, odd));
}

TEST_F(OptionsFile, FailedWriteKeepsTheOldFile) {
    SaveOptions(Options{800, 1, 1, 0, 0, 0});
    const std::vector<uint8_t> before = ReadFile(optionsPath);
    ASSERT_EQ(before.size(), 24u);
    // The game's own temporary file beside the options: the only file a failed save removes.
    const std::string temporaryPath = MediaPath("options.opt.new");
#if !defined(_WIN32)
    // The disk fills up after 0, 10 or 23 of the 24 bytes: the save fails whole and leaves
    // neither the cut file in place of the old one nor its temporary file behind.
    for (rlim_t room : {0, 10, 23}) {
        SCOPED_TRACE(testing::Message() << room << " bytes of room");
        OptionsSaveResult result;
        {
            FileSizeLimit limit(room);
            ASSERT_TRUE(limit.Active());
            result = WriteOptionsFile(Options{1024, 0, 0, 0, 0, 0}, optionsPath.c_str(),
                                      temporaryPath.c_str());
        }
        EXPECT_EQ(result, OptionsSaveResult::ShortWrite);
        EXPECT_EQ(ReadFile(optionsPath), before);
        EXPECT_FALSE(std::filesystem::exists(temporaryPath));
    }
    // With room for the whole file the same call saves it.
    {
        FileSizeLimit limit(24);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(WriteOptionsFile(Options{1024, 0, 0, 0, 0, 0}, optionsPath.c_str(),
                                   temporaryPath.c_str()),
                  OptionsSaveResult::Saved);
    }
    EXPECT_EQ(ReadFile(optionsPath), Le32({1024, 0, 0, 0, 0, 0}));
    WriteFile(optionsPath, before);
#endif
    // A temporary file that cannot be created saves nothing and reports nothing.
    std::string noFolder = mediaFolder + plat::kPathSeparator + "no-such-folder" +
                           plat::kPathSeparator + "options.opt.new";
    EXPECT_EQ(WriteOptionsFile(Options{1024, 0, 0, 0, 0, 0}, optionsPath.c_str(), noFolder.c_str()),
              OptionsSaveResult::CannotCreate);
    EXPECT_EQ(ReadFile(optionsPath), before);
    EXPECT_FALSE(std::filesystem::exists(temporaryPath));
}

TEST(MediaPath, JoinsTheExecutableFolderAndRefusesWhatDoesNotFit) {
    char exe[kPathCapacity];
    ASSERT_TRUE(plat::ExecutablePath(exe, sizeof(exe)));
    exe[plat::LastSeparatorIndex(exe)] = '\0';
    const std::string expected =
        std::string(exe) + plat::kPathSeparator + "media" + plat::kPathSeparator + "map.bmp";
    EXPECT_EQ(MediaPath("map.bmp"), expected);

    char inPlace[kPathCapacity] = "help.htm";
    ASSERT_TRUE(MakeMediaPathInPlace(inPlace));
    EXPECT_EQ(std::string(inPlace), std::string(exe) + plat::kPathSeparator + "media" +
                                        plat::kPathSeparator + "help.htm");

    // A name that would run past the buffer gives an empty path.
    std::string longName(kPathCapacity, 'x');
    char out[kPathCapacity];
    std::memset(out, 'z', sizeof(out));
    EXPECT_FALSE(MakeMediaPath(out, longName.c_str()));
    EXPECT_EQ(out[0], '\0');
}

// The limit is 259 characters of the path as the system counts them (UTF-16 code units),
// not bytes of its UTF-8 form: a Cyrillic name fills it with twice as many bytes.
TEST(MediaPath, TheLimitCountsCharactersNotBytes) {
    char exe[kPathCapacity];
    ASSERT_TRUE(plat::ExecutablePath(exe, sizeof(exe)));
    exe[plat::LastSeparatorIndex(exe)] = '\0';
    const std::string prefix =
        std::string(exe) + plat::kPathSeparator + "media" + plat::kPathSeparator;
    for (unsigned char c : prefix) {
        ASSERT_LT(c, 0x80) << "the test counts the folder's characters as its bytes";
    }
    const int room = kPathCharacters - 1 - static_cast<int>(prefix.size());
    ASSERT_GT(room, 10);
    auto repeat = [](const char* piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string name;
        bool fits;
    };
    const Case cases[] = {
        {"ASCII to the limit", repeat("x", room), true},
        {"ASCII one over", repeat("x", room + 1), false},
        {"Cyrillic to the limit", repeat("\xD1\x91", room), true}, // U+0451, 2 bytes
        {"Cyrillic one over", repeat("\xD1\x91", room + 1), false},
        {"Chinese to the limit", repeat("\xE8\xB5\x9B", room), true}, // U+8D5B, 3 bytes
        // U+1F600 is two UTF-16 code units.
        {"beyond U+FFFF to the limit", repeat("\xF0\x9F\x98\x80", room / 2) + repeat("x", room % 2),
         true},
        {"beyond U+FFFF one over", repeat("\xF0\x9F\x98\x80", room / 2 + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[kPathCapacity];
        std::memset(out, 'z', sizeof(out));
        EXPECT_EQ(MakeMediaPath(out, c.name.c_str()), c.fits);
        EXPECT_EQ(std::string(out), c.fits ? prefix + c.name : std::string());
    }
}

TEST(DisplayOptions, WidthRule) {
    struct Case {
        int32_t width, windowed, expectWidth, expectHeight, expectOption;
        bool fullscreen;
    };
    const Case cases[] = {
        {1024, 1, 1024, 720, 1024, false}, {800, 0, 800, 600, 800, true},
        {640, 5, 640, 480, 640, false},    {1280, 0, 640, 480, 640, true},
        {-1, 1, 640, 480, 640, false},
    };
    Shell saved = shell;
    for (const Case& c : cases) {
        shell.options.width = c.width;
        shell.options.windowed = c.windowed;
        ApplyDisplayOptions();
        EXPECT_EQ(shell.windowWidth, c.expectWidth) << c.width;
        EXPECT_EQ(shell.windowHeight, c.expectHeight) << c.width;
        EXPECT_EQ(shell.options.width, c.expectOption) << c.width;
        EXPECT_EQ(shell.fullscreen != 0, c.fullscreen) << c.width;
    }
    shell = saved;
}

TEST(Input, MouseMapsToSteeringAndThrottle) {
    struct Case {
        int x, y;
        float steer, throttle;
    };
    const Case cases[] = {{0, 0, -1.0f, 1.0f},
                          {640, 480, 1.0f, -1.0f},
                          {320, 240, 0.0f, 0.0f},
                          {160, 360, -0.5f, -0.5f},
                          {-64, 600, -1.2f, -1.5f}};
    for (const Case& c : cases) {
        float steer = 9, throttle = 9;
        MouseToInputs(c.x, c.y, 640, 480, steer, throttle);
        EXPECT_FLOAT_EQ(steer, c.steer) << c.x;
        EXPECT_FLOAT_EQ(throttle, c.throttle) << c.y;
    }
}

plat::Event Key(plat::EventKind kind, uint32_t key) {
    plat::Event event;
    event.kind = kind;
    event.key = key;
    return event;
}

TEST(Input, KeysQuitKeysAndFocus) {
    Shell savedShell = shell;
    uint8_t savedActive = game.active;
    using plat::EventKind;

    game.active = false;
    HandleEvent(Key(EventKind::KeyDown, kKeyQ));
    HandleEvent(Key(EventKind::KeyDown, kKeyEscape));
    EXPECT_EQ(shell.quitRequested, 0) << "Q and Escape do nothing in the launcher";
    EXPECT_EQ(game.keys[kKeyQ], 1);
    HandleEvent(Key(EventKind::KeyUp, kKeyQ));
    EXPECT_EQ(game.keys[kKeyQ], 0);

    // A held key repeats its key-down; it stays set and a reader may clear it and see it again.
    HandleEvent(Key(EventKind::KeyDown, kKeyP));
    game.keys[kKeyP] = 0;
    HandleEvent(Key(EventKind::KeyDown, kKeyP));
    EXPECT_EQ(game.keys[kKeyP], 1);

    // Codes outside the array leave it untouched.
    uint8_t before[sizeof(game.keys)];
    std::memcpy(before, game.keys, sizeof(before));
    HandleEvent(Key(EventKind::KeyDown, 255));
    HandleEvent(Key(EventKind::KeyDown, 70000));
    EXPECT_EQ(std::memcmp(before, game.keys, sizeof(before)), 0);

    // Keys held when the window loses the keyboard are held no more: their key-ups go
    // elsewhere.
    HandleEvent(Key(EventKind::KeyDown, kKeyR));
    HandleEvent(Key(EventKind::FocusLost, 0));
    EXPECT_EQ(game.keys[kKeyR], 0);
    EXPECT_EQ(game.keys[kKeyP], 0);

    game.active = true;
    HandleEvent(Key(EventKind::KeyDown, kKeyEscape));
    EXPECT_EQ(shell.quitRequested, 1);
    shell.quitRequested = 0;
    HandleEvent(Key(EventKind::KeyDown, kKeyQ));
    EXPECT_EQ(shell.quitRequested, 1);
    // The race window's close box ends the program too.
    shell.quitRequested = 0;
    HandleEvent(Key(EventKind::Close, 0));
    EXPECT_EQ(shell.quitRequested, 1);

    std::memset(game.keys, 0, sizeof(game.keys));
    game.active = savedActive;
    shell = savedShell;
}

plat::Event Pointer(int x, int y) {
    plat::Event event;
    event.kind = plat::EventKind::MouseMove;
    event.x = x;
    event.y = y;
    return event;
}

TEST(Input, ATapBetweenFramesIsOnePressAndThePointerDrivesOnceItMoves) {
    Shell savedShell = shell;
    uint8_t savedActive = game.active;
    using plat::EventKind;
    game.active = true;
    game.controls.presses = KeyPresses{};
    game.controls.pointer = PointerGate{};

    // Down and up before the frame: the frame still sees P and R once, a steering key stays
    // held until a frame has run, and Q has quit.
    for (uint32_t key : {kKeyP, kKeyR}) {
        HandleEvent(Key(EventKind::KeyDown, key));
        HandleEvent(Key(EventKind::KeyUp, key));
        EXPECT_TRUE(game.controls.presses.Take(key)) << key;
        EXPECT_FALSE(game.controls.presses.Take(key)) << key;
        FramesSawTheKeys();
        EXPECT_EQ(game.keys[key], 0) << key;
    }
    for (uint32_t key : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown}) {
        HandleEvent(Key(EventKind::KeyDown, key));
        HandleEvent(Key(EventKind::KeyUp, key));
        EXPECT_EQ(game.keys[key], 1) << key << ": a tap let go before any frame saw it was lost";
        FramesSawTheKeys();
        EXPECT_EQ(game.keys[key], 0) << key << ": the tap was held past its frame";
        // Pressed in one pass, let go in a later one: let go at once.
        HandleEvent(Key(EventKind::KeyDown, key));
        FramesSawTheKeys();
        HandleEvent(Key(EventKind::KeyUp, key));
        EXPECT_EQ(game.keys[key], 0) << key;
    }
    HandleEvent(Key(EventKind::KeyDown, kKeyQ));
    HandleEvent(Key(EventKind::KeyUp, kKeyQ));
    EXPECT_EQ(shell.quitRequested, 1);
    shell.quitRequested = 0;

    // The pointer resting over the window when it opens (at its top left: full throttle)
    // leaves the van standing; the first move drives, and every position after it.
    shell.windowWidth = 640;
    shell.windowHeight = 480;
    game.playerSteer = game.playerThrottle = 0;
    HandleEvent(Pointer(0, 0));
    HandleEvent(Pointer(0, 0));
    EXPECT_EQ(game.playerSteer, 0);
    EXPECT_EQ(game.playerThrottle, 0);
    HandleEvent(Pointer(320, 0));
    EXPECT_FLOAT_EQ(game.playerThrottle, 1);
    HandleEvent(Pointer(0, 0));
    EXPECT_FLOAT_EQ(game.playerSteer, -1);

    game.controls.presses = KeyPresses{};
    game.controls.pointer = PointerGate{};
    game.playerSteer = game.playerThrottle = 0;
    std::memset(game.keys, 0, sizeof(game.keys));
    game.active = savedActive;
    shell = savedShell;
}

plat::DialogResult EndedWith(int control, std::initializer_list<int> checked) {
    plat::DialogResult result;
    result.endedWith = control;
    for (int id : checked) {
        result.checked[result.checkedCount++] = id;
    }
    return result;
}

TEST(OptionsDialog, OkTakesTheFinalStatesAndAnythingElseKeepsTheOptions) {
    struct Case {
        plat::DialogResult result;
        bool taken;
        Options after;
    };
    const Options before{800, 1, 0, 0, 0, 0};
    const Case cases[] = {
        {EndedWith(kControlOk, {kControlWindowed, kControlLights, kControlTextures, kControl800}),
         true,
         {800, 1, 1, 0, 0, 1}},
        {EndedWith(kControlOk, {kControlMusic, kControlJoystick, kControl1024}),
         true,
         {1024, 0, 0, 1, 1, 0}},
        // Every radio button unchecked: the size stays.
        {EndedWith(kControlOk, {}), true, {800, 0, 0, 0, 0, 0}},
        {EndedWith(kControlCancel, {kControl640}), false, before},
        {EndedWith(-1, {kControl640}), false, before}, // the dialog could not be made
    };
    for (const Case& c : cases) {
        Options options = before;
        EXPECT_EQ(TakeOptionsDialogResult(c.result, options), c.taken);
        EXPECT_TRUE(SameOptions(options, c.after)) << c.result.endedWith << " " << options.width;
    }
}
