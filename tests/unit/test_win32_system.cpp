// The Windows back end where it does more than call through: Windows' messages turned into
// the game's events, message boxes, path limits, file replacement, the dialog keyboard and
// its final states, the audio worker, the game window, the launcher and the hidden GL context.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "input/keys.h"
#include "resources/resources.h"
#include "platform/audio.h"
#include "platform/gl.h"
#include "platform/joystick.h"
#include "platform/system.h"
#include "platform/win32/module.h"
#include "platform/window.h"

namespace {

struct BoxWatch {
    const char* caption;
    DWORD holdMs;        // how long the box must stay up before it is answered
    bool found = false;  // the box appeared
    bool stayed = false; // it was still there when answered
};

DWORD WINAPI AnswerBoxWithYes(LPVOID parameter) {
    auto* watch = static_cast<BoxWatch*>(parameter);
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i) {
        box = FindWindowA(nullptr, watch->caption);
        Sleep(10);
    }
    watch->found = box != nullptr;
    if (!box) {
        return 0;
    }
    Sleep(watch->holdMs);
    watch->stayed = IsWindow(box) && IsWindowVisible(box);
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    return 0;
}

// The box stays up until it is answered, and gives the answer back.
TEST(Win32System, MessageBoxWaitsForTheAnswer) {
    BoxWatch watch{"Trolvan answer test", 300};
    const HANDLE answerer = CreateThread(nullptr, 0, AnswerBoxWithYes, &watch, 0, nullptr);
    ASSERT_NE(answerer, nullptr);
    const plat::MessageAnswer answer =
        plat::ShowMessageBox("Still here?", watch.caption, plat::MessageKind::Question);
    WaitForSingleObject(answerer, INFINITE);
    CloseHandle(answerer);
    EXPECT_TRUE(watch.found);
    EXPECT_TRUE(watch.stayed);
    EXPECT_EQ(answer, plat::MessageAnswer::Yes);
}

TEST(Win32System, ExecutablePathRefusesATruncatedPath) {
    char path[MAX_PATH] = {};
    ASSERT_TRUE(plat::ExecutablePath(path, sizeof path));
    const size_t length = std::strlen(path);
    ASSERT_GT(length, 4u);
    EXPECT_STRCASEEQ(path + length - 4, ".exe");

    char exact[MAX_PATH];
    EXPECT_TRUE(plat::ExecutablePath(exact, length + 1));
    EXPECT_STREQ(exact, path);
    char shortBuffer[MAX_PATH];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    EXPECT_FALSE(plat::ExecutablePath(shortBuffer, length));
    EXPECT_EQ(shortBuffer[0], '\0');
}

TEST(Win32System, LastSeparatorIndexFindsTheLastBackslash) {
    const struct {
        const char* path;
        int index;
    } cases[] = {
        {"C:\\games\\trolvan.exe", 8},
        {"trolvan.exe", -1},
        {"", -1},
        {"C:\\games\\", 8},
        {"a/b/c", -1}, // forward slashes are not separators here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::LastSeparatorIndex(c.path), c.index) << c.path;
    }
}

// Paths are UTF-8 whatever the code page: no byte of a multibyte character is taken for a
// backslash or swallows one. (The old walk over code-page characters took the 0x91 of "\xD1\x91"
// for a lead byte in code page 932 and skipped the backslash after it; run the suite with
// LC_ALL=ja_JP.UTF-8 under Wine to have that code page.)
TEST(Win32System, LastSeparatorIndexReadsUtf8) {
    const struct {
        const char* path;
        int index;
    } cases[] = {
        {"C:\\\xD1\x91\\trolvan.exe", 5},   // "C:\ё\trolvan.exe"
        {"C:\\games\\\xE8\xA1\xA8.exe", 8}, // U+8868, 0x95 0x5C in 932
        {"C:\\\xE8\xB5\x9B\xE8\xBD\xA6 \xE6\xB8\xB8\xE6\x88\x8F\\x", 16}, // "赛车 游戏"
        {"C:\\a\x95", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::LastSeparatorIndex(c.path), c.index) << c.path;
    }
}

// A folder whose name lies outside any ANSI code page: files in it are created, read,
// replaced and removed by their UTF-8 names.
TEST(Win32System, FilesInAFolderNamedOutsideTheCodePage) {
    const wchar_t* kFolder = L"win32-\x0413\x043E\x043D\x043A\x0438 \x8D5B\x8F66";
    const std::string folder = "win32-\xD0\x93\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8 "
                               "\xE8\xB5\x9B\xE8\xBD\xA6";
    CreateDirectoryW(kFolder, nullptr);
    ASSERT_NE(GetFileAttributesW(kFolder), INVALID_FILE_ATTRIBUTES);
    const std::string target = folder + "\\options.opt";
    const std::string temporary = target + ".new";
    for (const std::string& name : {target, temporary}) {
        std::FILE* f = plat::OpenFile(name.c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs(name == target ? "old" : "new", f);
        std::fclose(f);
    }
    // The narrow call cannot reach the file: its name has no code-page spelling.
    EXPECT_EQ(std::fopen(target.c_str(), "rb"), nullptr);
    ASSERT_TRUE(plat::ReplaceFileWith(temporary.c_str(), target.c_str()));
    std::FILE* f = plat::OpenFile(target.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_STREQ(text, "new");
    EXPECT_EQ(plat::OpenFile(temporary.c_str(), "rb"), nullptr);
    EXPECT_TRUE(plat::RemoveFile(target.c_str()));
    EXPECT_FALSE(plat::RemoveFile(target.c_str()));
    // Malformed UTF-8 opens nothing rather than some replaced name.
    EXPECT_EQ(plat::OpenFile("win32-\xD1.txt", "wb"), nullptr);
    RemoveDirectoryW(kFolder);
}

TEST(Win32System, ReplaceFileWithReplacesAnExistingFile) {
    const char* kTarget = "win32-replace-target.txt";
    const char* kTemporary = "win32-replace-target.txt.new";
    for (const char* name : {kTarget, kTemporary}) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(name == kTarget ? "old" : "new", f);
        std::fclose(f);
    }
    ASSERT_TRUE(plat::ReplaceFileWith(kTemporary, kTarget));
    FILE* f = std::fopen(kTarget, "rb");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_STREQ(text, "new");
    EXPECT_EQ(GetFileAttributesA(kTemporary), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(plat::ReplaceFileWith(kTemporary, kTarget)) << "nothing left to move";
    std::remove(kTarget);
}

// The Options dialog's keyboard: focus starts on "Windowed", Space toggles it, Tab goes on
// through the tab stops, Enter is OK, Escape sends 2. The radio buttons are no tab stops of
// their own, but Windows makes the checked one a tab stop, as the dialog shows it checked.
struct KeyboardRun {
    WPARAM finalKey = VK_RETURN;
    int focusAtStart = 0;
    bool windowedChecked = false;
    int focusAfterTabs[2] = {};
    int tabs = 0;
    int commands[8] = {};
    int commandCount = 0;
};
KeyboardRun* run = nullptr;

void PostKey(HWND target, WPARAM key) {
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

// Windows' messages and the game's events, in the one place that turns them into each other.
TEST(Win32System, MessageTranslationTable) {
    using plat::EventKind;
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool heard;
        EventKind kind;
        uint32_t key;
        int command;
        int32_t x, y;
    } cases[] = {
        {WM_KEYDOWN, 'Q', 1, true, EventKind::KeyDown, 'Q', 0, 0, 0},
        {WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001), true, EventKind::KeyUp, VK_ESCAPE, 0,
         0, 0},
        {WM_MOUSEMOVE, 0, MAKELPARAM(-5, 300), true, EventKind::MouseMove, 0, 0, -5, 300},
        {WM_COMMAND, MAKEWPARAM(kCommandAbout, 1), 0, true, EventKind::Command, 0, kCommandAbout, 0,
         0}, // from an accelerator
        {WM_CLOSE, 0, 0, true, EventKind::Close, 0, 0, 0, 0},
        {WM_PAINT, 0, 0, true, EventKind::Paint, 0, 0, 0, 0},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), true, EventKind::Size, 0, 0, 800, 600},
        {WM_KILLFOCUS, 0, 0, true, EventKind::FocusLost, 0, 0, 0, 0},
        {WM_KEYDOWN, VK_LEFT, 1, true, EventKind::KeyDown, kKeyLeft, 0, 0, 0},
        {WM_KEYDOWN, VK_NUMPAD5, 1, true, EventKind::KeyDown, kKeyPad0 + 5, 0, 0, 0},
        // Keys the game has no code for (the Linux build hears none of them either).
        {WM_KEYDOWN, VK_OEM_102, 1, false, EventKind::KeyUp, 0, 0, 0, 0},
        {WM_KEYDOWN, VK_VOLUME_UP, 1, false, EventKind::KeyUp, 0, 0, 0, 0},
        {WM_KEYUP, VK_SEPARATOR, 1, false, EventKind::KeyUp, 0, 0, 0, 0},
        {WM_KEYDOWN, 0x1234, 1, false, EventKind::KeyUp, 0, 0, 0, 0},
        // Alt combinations, characters and the rest are Windows' own.
        {WM_SYSKEYDOWN, 'F', 0x20000001, false, EventKind::KeyUp, 0, 0, 0, 0},
        {WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0000001), false, EventKind::KeyUp, 0, 0, 0,
         0},
        {WM_CHAR, 'q', 1, false, EventKind::KeyUp, 0, 0, 0, 0},
        {WM_DESTROY, 0, 0, false, EventKind::KeyUp, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        plat::Event event;
        ASSERT_EQ(win32::EventFromMessage(c.message, c.wParam, c.lParam, &event), c.heard);
        if (c.heard) {
            EXPECT_EQ(event.kind, c.kind);
            EXPECT_EQ(event.key, c.key);
            EXPECT_EQ(event.command, c.command);
            EXPECT_EQ(event.x, c.x);
            EXPECT_EQ(event.y, c.y);
        }
    }
}

// One step a tick: a timer's message comes only once the keys posted before are handled.
void CALLBACK KeyboardStep(HWND hwnd, UINT, UINT_PTR timer, DWORD) {
    switch (run->tabs++) {
    case 0:
        run->focusAtStart = GetDlgCtrlID(GetFocus());
        PostKey(GetFocus(), VK_SPACE);
        break;
    case 1:
        run->windowedChecked = IsDlgButtonChecked(hwnd, kControlWindowed) == BST_CHECKED;
        PostKey(GetFocus(), VK_TAB);
        break;
    case 2:
    case 3:
        run->focusAfterTabs[run->tabs - 3] = GetDlgCtrlID(GetFocus());
        PostKey(GetFocus(), run->tabs == 3 ? VK_TAB : run->finalKey);
        if (run->tabs == 4) {
            KillTimer(hwnd, timer);
        }
        break;
    default:
        break;
    }
}

void KeyboardDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    if (kind == plat::DialogEventKind::Init) {
        plat::CheckDialogButton(dialog, kControl800, true);
        SetTimer(reinterpret_cast<HWND>(dialog), 1, 10, KeyboardStep);
        return;
    }
    if (run->commandCount < 8) {
        run->commands[run->commandCount++] = control;
    }
    if (control == kControlOk || control == IDCANCEL) {
        plat::EndDialog(dialog, control);
    }
}

TEST(Win32System, OptionsDialogKeyboard) {
    const struct {
        WPARAM finalKey;
        int result;
    } cases[] = {{VK_RETURN, kControlOk}, {VK_ESCAPE, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finalKey == VK_RETURN ? "Enter" : "Escape");
        KeyboardRun keyboard;
        keyboard.finalKey = c.finalKey;
        run = &keyboard;
        const plat::DialogResult result =
            plat::RunModalDialog(kDialogOptions, nullptr, KeyboardDialogProc);
        EXPECT_EQ(result.endedWith, c.result);
        // The states as the dialog ended, whichever way it ended.
        EXPECT_TRUE(result.Checked(kControlWindowed));
        EXPECT_TRUE(result.Checked(kControl800));
        EXPECT_FALSE(result.Checked(kControl640));
        run = nullptr;
        EXPECT_EQ(keyboard.focusAtStart, kControlWindowed);
        EXPECT_TRUE(keyboard.windowedChecked);
        EXPECT_EQ(keyboard.focusAfterTabs[0], kControl800) << "the checked radio button";
        EXPECT_EQ(keyboard.focusAfterTabs[1], kControlOk);
        ASSERT_EQ(keyboard.commandCount, 2);
        EXPECT_EQ(keyboard.commands[0], kControlWindowed);
        EXPECT_EQ(keyboard.commands[1], c.result);
    }
}

// A stick that reads has positions within its ranges; one that does not keeps the last
// reading.
TEST(Win32System, JoystickReadKeepsTheLastReadingWhenItFails) {
    plat::JoystickReading reading;
    reading.axes[plat::kJoystickX] = 12345;
    reading.axes[plat::kJoystickY] = 54321;
    plat::JoystickLayout layout;
    const bool described = plat::DescribeJoystick(&layout);
    if (plat::ReadJoystick(&reading) == plat::JoystickRead::Read) {
        ASSERT_TRUE(described);
        EXPECT_GE(reading.axes[plat::kJoystickX], layout.axes[plat::kJoystickX].low);
        EXPECT_LE(reading.axes[plat::kJoystickX], layout.axes[plat::kJoystickX].high);
    } else {
        EXPECT_EQ(reading.axes[plat::kJoystickX], 12345u);
        EXPECT_EQ(reading.axes[plat::kJoystickY], 54321u);
    }
}

std::atomic<int> blocksFilled{0};
void CountFill(int16_t* block) {
    std::fill(block, block + plat::kAudioBlockSamples, int16_t{0});
    blocksFilled.fetch_add(1);
}

// With a device the start fills two blocks and every block played is filled again; without
// one nothing opens and no fill comes.
TEST(Win32System, AudioFillsEachBlockItPlaysOrStaysSilent) {
    blocksFilled = 0;
    if (plat::AudioOpen(CountFill)) {
        EXPECT_FALSE(plat::AudioOpen(CountFill)) << "one device at a time";
        EXPECT_EQ(blocksFilled.load(), 0) << "nothing until the start";
        ASSERT_TRUE(plat::AudioStart());
        EXPECT_EQ(blocksFilled.load(), plat::kAudioBlocksAhead);
        for (int i = 0; i < 400 && blocksFilled.load() < 4; ++i) {
            Sleep(5);
        }
        EXPECT_GE(blocksFilled.load(), 4);
        plat::AudioClose();
        const int filled = blocksFilled.load();
        Sleep(300);
        EXPECT_EQ(blocksFilled.load(), filled) << "no fill after the close";
    } else {
        EXPECT_FALSE(plat::AudioStart());
        plat::AudioClose();
        Sleep(300);
        EXPECT_EQ(blocksFilled.load(), 0);
    }
}

plat::Event lastEvent;
void RecordEvent(const plat::Event& event) {
    lastEvent = event;
}

// The game window as the shell opens and closes it: the client area is exactly the size
// asked for, windowed it can be minimised but not resized or maximised, fullscreen it is a
// bare popup, or refused when the display has no such mode.
TEST(Win32System, GameWindowOpensAndCloses) {
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "fullscreen" : "windowed");
        plat::GameWindowConfig config;
        config.title = "game";
        config.width = 320;
        config.height = 200;
        config.fullscreen = fullscreen;
        config.handler = RecordEvent;
        plat::Window* window = nullptr;
        const plat::GameWindowError error = plat::OpenGameWindow(config, &window);
        if (fullscreen && error == plat::GameWindowError::FullscreenMode) {
            EXPECT_EQ(window, nullptr);
            continue; // no 320 x 200 mode here: nothing was made
        }
        ASSERT_EQ(error, plat::GameWindowError::Ok);
        ASSERT_NE(window, nullptr);
        const HWND hwnd = reinterpret_cast<HWND>(window);
        RECT client = {};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right - client.left, 320);
        EXPECT_EQ(client.bottom - client.top, 200);
        const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_EQ((style & WS_POPUP) != 0, fullscreen);
        EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, !fullscreen);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(GetFocus(), hwnd);
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        plat::SwapGLBuffers();
        // Its messages reach the handler as the game's events.
        lastEvent = plat::Event{};
        SendMessageA(hwnd, WM_KEYDOWN, 'Q', 1);
        EXPECT_EQ(lastEvent.kind, plat::EventKind::KeyDown);
        EXPECT_EQ(lastEvent.key, static_cast<uint32_t>('Q'));
        EXPECT_EQ(lastEvent.window, window);
        EXPECT_EQ(plat::CloseGameWindow(window), 0u);
        EXPECT_FALSE(IsWindow(hwnd));
    }
    while (plat::DispatchNextEvent()) {
    }
}

// The launcher's size is its outer size: frame and menu bar come out of it.
TEST(Win32System, LauncherHasTheOuterSizeAndTheMenu) {
    plat::LauncherConfig config;
    config.title = "launcher";
    config.handler = RecordEvent;
    plat::Window* window = plat::OpenLauncher(config);
    ASSERT_NE(window, nullptr);
    const HWND hwnd = reinterpret_cast<HWND>(window);
    RECT outer = {}, client = {};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(outer.right - outer.left, 640);
    EXPECT_EQ(outer.bottom - outer.top, 480);
    EXPECT_LT(client.bottom, 480);
    EXPECT_NE(GetMenu(hwnd), nullptr);
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    // The close box asks the game; the window stays until the game closes it.
    lastEvent = plat::Event{};
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(lastEvent.kind, plat::EventKind::Close);
    EXPECT_TRUE(IsWindow(hwnd));
    plat::CloseLauncher(window);
    EXPECT_FALSE(IsWindow(hwnd));

    // A UTF-8 title with characters outside the code page reaches the title bar whole.
    config.title = "\xD0\x93\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB8 \xE8\xB5\x9B";
    window = plat::OpenLauncher(config);
    ASSERT_NE(window, nullptr);
    // The text the title bar shows; GetWindowTextW would ask the narrow procedure again.
    wchar_t title[32] = {};
    InternalGetWindowText(reinterpret_cast<HWND>(window), title, 32);
    EXPECT_TRUE(std::wcscmp(title, L"\x0413\x043E\x043D\x043A\x0438 \x8D5B") == 0);
    plat::CloseLauncher(window);
    while (plat::DispatchNextEvent()) {
    }
}

TEST(Win32System, HiddenGLContextRendersAndReadsBack) {
    ASSERT_TRUE(plat::CreateHiddenGLContext(64, 32));
    glViewport(0, 0, 64, 32);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES); // the right half
    glVertex2f(0, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(0, -1);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glFinish();
    unsigned char left[4] = {}, right[4] = {};
    glReadPixels(8, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(56, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    plat::DestroyHiddenGLContext();
}

} // namespace
#endif
