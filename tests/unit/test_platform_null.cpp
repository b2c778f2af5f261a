// The back end without devices: the mixer and the joystick find nothing and carry on, time
// moves only when a test moves it, and files are the system's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/media.h"
#include "input/joystick.h"
#include "platform/system.h"

TEST(NullPlatform, NoSoundDeviceAndNoJoystick) {
    SoundUseDevice(nullptr);
    const Vec3 eye{0, 0, 0}, target{0, 0, 1};
    // No device opens or starts; the mixer opens all the same and the game runs silently.
    EXPECT_FALSE(SoundOpen(300, &eye, &target));
    EXPECT_FALSE(SoundStartOutput());
    EXPECT_TRUE(soundMixer.isOpen.load());
    SoundClose();
    EXPECT_FALSE(soundMixer.isOpen.load());

    Joystick joystick;
    EXPECT_FALSE(joystick.Init());
    EXPECT_FALSE(joystick.Poll());
}

TEST(NullPlatform, TimeMovesOnlyWhenScripted) {
    ResetClockEpoch();
    const float before = ClockSeconds();
    EXPECT_EQ(ClockSeconds(), before);
    {
        ScriptedClock clock(4000000000u); // and across the counter's wrap
        ClockSeconds();
        clock.Advance(500000000u);
        EXPECT_FLOAT_EQ(ClockSeconds(), 500000.0f);
    }
    EXPECT_EQ(plat::MillisecondClock(), plat::MillisecondClock());
    EXPECT_EQ(ClockSeconds(), 0.0f);
}

// A folder beside the executable with a name outside any code page, made, written, replaced
// and read back through the core's own helpers.
TEST(NullPlatform, FilesAndFoldersAreTheSystems) {
    char exe[kPathCapacity];
    ASSERT_TRUE(plat::ExecutablePath(exe, sizeof exe));
    const int cut = plat::LastSeparatorIndex(exe);
    ASSERT_GT(cut, 0);
    exe[cut] = '\0';
    char folder[kPathCapacity];
    ASSERT_TRUE(
        JoinPath(folder, exe, "null \xD0\x93\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8 \xE8\xB5\x9B"));
    char nested[kPathCapacity];
    ASSERT_TRUE(JoinPath(nested, folder, "villages"));
    ASSERT_TRUE(CreateFolders(nested));
    EXPECT_TRUE(plat::FolderExists(nested));

    char path[kPathCapacity], temporary[kPathCapacity];
    ASSERT_TRUE(JoinPath(path, nested, "map.bmp"));
    ASSERT_TRUE(JoinPath(temporary, nested, "map.bmp.new"));
    for (const char* name : {path, temporary}) {
        std::FILE* f = plat::OpenFile(name, "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs(name == path ? "first" : "second", f);
        std::fclose(f);
    }
    ASSERT_TRUE(plat::ReplaceFileWith(temporary, path));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(path, 64, bytes), FileReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    EXPECT_EQ(ReadWholeFile(temporary, 64, bytes), FileReadResult::CannotOpen);
    EXPECT_TRUE(plat::RemoveFile(path));
    EXPECT_FALSE(plat::RemoveFile(path));
}

TEST(NullPlatform, MessageBoxesGoToTheErrorStream) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::ShowMessageBox("Missing: map.bmp", "Error", plat::MessageKind::Question),
              plat::MessageAnswer::NotShown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Missing: map.bmp\n");
}
