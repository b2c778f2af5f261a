// The Linux back end's shell: key codes, the queue's order, accelerators, modal dialogs,
// message boxes and waiting. Tests that need windows skip without an X display.
#ifndef _WIN32

#include <SDL.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "platform/gl.h"
#include "platform/linux/shell_backend.h"
#include "platform/system.h"
#include "platform/window.h"
#include "test_file_support.h"

namespace {

using namespace plat;
namespace lb = plat::linux_backend;

bool DisplayReady() {
    static const bool ready =
        gtk_init_check(nullptr, nullptr) &&
        (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
    return ready;
}

#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        if (!DisplayReady()) {                                                                     \
            GTEST_SKIP() << "needs an X display";                                                  \
        }                                                                                          \
    } while (0)

struct Received {
    Window* window;
    uint32_t message;
    uintptr_t wParam;
};
std::vector<Received> received;

intptr_t RecordingProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    received.push_back({window, message, wParam});
    return DefaultWindowProc(window, message, wParam, lParam);
}

int CountOf(uint32_t message) {
    int n = 0;
    for (const Received& r : received) {
        n += r.message == message;
    }
    return n;
}

// A window of the queue's own, without any widgets, so the queue is tested without a display.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        lb::ClearQueue();
        received.clear();
        ASSERT_TRUE(lb::RegisterClass("queue-test", WindowKind::Game, RecordingProc));
        window = lb::CreateWindowOfClass("queue-test", WindowKind::Game);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        EXPECT_TRUE(UnregisterWindowClass("queue-test"));
        lb::ClearQueue();
    }
    Window* window = nullptr;
};

TEST(LinuxKeys, VirtualKeyCodes) {
    struct Case {
        uint32_t keyval;
        int32_t sdl;
        uint32_t code;
    };
    const Case cases[] = {
        {GDK_KEY_a, SDLK_a, 'A'},
        {GDK_KEY_q, SDLK_q, 81},
        {GDK_KEY_z, SDLK_z, 'Z'},
        {GDK_KEY_0, SDLK_0, '0'},
        {GDK_KEY_9, SDLK_9, '9'},
        {GDK_KEY_Return, SDLK_RETURN, 13},
        {GDK_KEY_Escape, SDLK_ESCAPE, 27},
        {GDK_KEY_space, SDLK_SPACE, 32},
        {GDK_KEY_Left, SDLK_LEFT, 37},
        {GDK_KEY_Up, SDLK_UP, 38},
        {GDK_KEY_Right, SDLK_RIGHT, 39},
        {GDK_KEY_Down, SDLK_DOWN, 40},
        {GDK_KEY_F1, SDLK_F1, 0x70},
        {GDK_KEY_F10, SDLK_F10, 0x79},
        {GDK_KEY_F12, SDLK_F12, 0x7B},
        {GDK_KEY_Shift_L, SDLK_LSHIFT, 16},
        {GDK_KEY_Control_R, SDLK_RCTRL, 17},
        {GDK_KEY_Alt_L, SDLK_LALT, 18},
        {GDK_KEY_slash, SDLK_SLASH, 0xBF},
        {GDK_KEY_KP_5, SDLK_KP_5, 0x65},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lb::VirtualKeyFromKeyval(c.keyval), c.code) << "keyval " << c.keyval;
        EXPECT_EQ(lb::VirtualKeyFromSdlKey(c.sdl), c.code) << "SDL key " << c.sdl;
    }
    EXPECT_EQ(lb::VirtualKeyFromKeyval(GDK_KEY_A), 'A'); // Shift does not change the code
    EXPECT_EQ(lb::VirtualKeyFromSdlKey(SDLK_UNKNOWN), 0u);
}

TEST(LinuxKeys, CharactersOfSdlKeys) {
    struct Case {
        int32_t sym;
        bool shift;
        bool control;
        uint32_t character;
    };
    const Case cases[] = {
        {SDLK_a, false, false, 'a'},     {SDLK_a, true, false, 'A'},
        {SDLK_a, false, true, 1},        {SDLK_SLASH, false, false, '/'},
        {SDLK_SLASH, true, false, '?'},  {SDLK_1, true, false, '!'},
        {SDLK_RETURN, false, false, 13}, {SDLK_ESCAPE, false, false, 27},
        {SDLK_LEFT, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lb::CharacterFromSdlKey(c.sym, c.shift, c.control), c.character)
            << "key " << c.sym << " shift " << c.shift << " control " << c.control;
    }
}

TEST_F(QueueTest, PostedBeforeInputBeforeQuitAndPeekKeeps) {
    PostQuitMessage(4);
    PostQuitMessage(5); // one quit waits, with the last code, as on Windows
    ASSERT_TRUE(lb::PostInputMessage(window, kMsgKeyDown, 'A', 0, 'a'));
    ASSERT_TRUE(lb::PostInputMessage(window, kMsgKeyUp, 'A', 0, 0));
    ASSERT_TRUE(lb::PostWindowMessage(window, kMsgCommand, kCommandOptions, 0));

    Message m;
    ASSERT_TRUE(PeekQueuedMessage(&m, false));
    EXPECT_EQ(m.message, kMsgCommand);
    ASSERT_TRUE(PeekQueuedMessage(&m, false)); // still there
    EXPECT_EQ(m.message, kMsgCommand);

    const uint32_t expected[] = {kMsgCommand, kMsgKeyDown, kMsgKeyUp, kMsgQuit};
    for (uint32_t message : expected) {
        ASSERT_TRUE(PeekQueuedMessage(&m, true));
        EXPECT_EQ(m.message, message);
    }
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_FALSE(PeekQueuedMessage(&m, true));
}

TEST_F(QueueTest, CharacterComesBeforeTheWaitingKeyUp) {
    ASSERT_TRUE(lb::PostInputMessage(window, kMsgKeyDown, 'Q',
                                     lb::KeyMessageLParam(false, false, false), 'q'));
    ASSERT_TRUE(
        lb::PostInputMessage(window, kMsgKeyUp, 'Q', lb::KeyMessageLParam(false, true, true), 0));
    std::vector<uint32_t> order;
    Message m;
    while (PeekQueuedMessage(&m, true)) {
        order.push_back(m.message);
        if (m.message == kMsgChar) {
            EXPECT_EQ(m.wParam, static_cast<uintptr_t>('q'));
        }
        TranslateKeyMessage(&m);
        DispatchQueuedMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{kMsgKeyDown, kMsgChar, kMsgKeyUp}));
    EXPECT_EQ(CountOf(kMsgChar), 1); // dispatched to the window's procedure too
}

TEST_F(QueueTest, MouseMovesMergeAndDestroyDropsTheWindowsMessages) {
    lb::PostInputMessage(window, kMsgMouseMove, 0, (10 << 16) | 5, 0);
    lb::PostInputMessage(window, kMsgMouseMove, 0, (20 << 16) | 7, 0);
    Message m;
    ASSERT_TRUE(PeekQueuedMessage(&m, true));
    EXPECT_EQ(m.message, kMsgMouseMove);
    EXPECT_EQ(m.lParam, (20 << 16) | 7); // the newest position
    EXPECT_FALSE(PeekQueuedMessage(&m, true));

    lb::PostInputMessage(window, kMsgKeyDown, 'P', 0, 'p');
    lb::PostWindowMessage(window, kMsgCommand, kCommandStart, 0);
    // Close goes through the default procedure, which destroys the window.
    EXPECT_EQ(SendWindowMessage(window, kMsgClose, 0, 0), 0);
    EXPECT_EQ(CountOf(kMsgDestroy), 1);
    EXPECT_FALSE(PeekQueuedMessage(&m, true)); // nothing left for the dead window
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(SendWindowMessage(window, kMsgCommand, kCommandStart, 0), 0);
    EXPECT_EQ(CountOf(kMsgCommand), 0);
    window = nullptr;
}

TEST_F(QueueTest, AltQuestionMarkAndAltSlashOpenAbout) {
    AcceleratorTable* table = LoadAcceleratorTable(kAcceleratorTable);
    ASSERT_NE(table, nullptr);
    struct Case {
        uint32_t message;
        uint32_t character;
        bool accelerator;
    };
    const Case cases[] = {
        {kMsgSysKeyDown, '?', true},
        {kMsgSysKeyDown, '/', true},
        {kMsgSysKeyDown, 'f', false}, // Alt+F belongs to the menu bar
        {kMsgKeyDown, '?', false},    // without Alt it is only a character
    };
    for (const Case& c : cases) {
        received.clear();
        lb::PostInputMessage(window, c.message, 0xBF, lb::KeyMessageLParam(true, false, false),
                             c.character);
        bool took = false;
        Message m;
        while (PeekQueuedMessage(&m, true)) {
            if (TranslateAcceleratorKey(m.window, table, &m)) {
                took = true;
                continue;
            }
            TranslateKeyMessage(&m);
            DispatchQueuedMessage(&m);
        }
        EXPECT_EQ(took, c.accelerator) << "character " << char(c.character);
        const bool about =
            CountOf(kMsgCommand) == 1 && received.back().wParam == ((1u << 16) | 104u);
        EXPECT_EQ(about, c.accelerator) << "character " << char(c.character);
    }
    DestroyAcceleratorTable(table);
    EXPECT_EQ(LoadAcceleratorTable(7), nullptr);
}

TEST(LinuxSystem, ExecutablePathRefusesWhatDoesNotFit) {
    char path[4096];
    ASSERT_TRUE(ExecutablePath(path, sizeof(path)));
    const int cut = LastSeparatorIndex(path);
    ASSERT_GE(cut, 0);
    EXPECT_STREQ(path + cut + 1, "trolvan_tests");
    char small[8] = "xxxxxxx";
    EXPECT_FALSE(ExecutablePath(small, sizeof(small)));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(LastSeparatorIndex("no-folder"), -1);
    EXPECT_EQ(LastSeparatorIndex("/a/b"), 2);

    char text[16];
    EXPECT_EQ(LoadGameString(kStringWindowTitle, text, sizeof(text)), 13);
    EXPECT_STREQ(text, "Trolvan Races");
    EXPECT_EQ(LoadGameString(kStringWindowTitle, text, 8), 7); // cut and terminated
    EXPECT_STREQ(text, "Trolvan");
    EXPECT_EQ(LoadGameString(999, text, sizeof(text)), 0);
}

TEST(LinuxSystem, UserConfigFolderFollowsXdg) {
    struct Case {
        const char *xdg, *home, *expected; // nullptr: unset
    };
    const Case cases[] = {
        {"/tmp/cfg", "/home/p", "/tmp/cfg"},
        {nullptr, "/home/p", "/home/p/.config"},
        {"", "/home/p", "/home/p/.config"},
        {"relative/cfg", "/home/p", "/home/p/.config"}, // ignored, as XDG asks
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
    };
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdgBefore = savedXdg ? savedXdg : "", homeBefore = savedHome ? savedHome : "";
    auto put = [](const char* name, const char* value) {
        value ? setenv(name, value, 1) : unsetenv(name);
    };
    for (const Case& c : cases) {
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        char out[64] = "stale";
        EXPECT_EQ(UserConfigFolder(out, sizeof(out)), c.expected != nullptr)
            << (c.xdg ? c.xdg : "-");
        EXPECT_STREQ(out, c.expected ? c.expected : "") << (c.xdg ? c.xdg : "-");
    }
    char tiny[8];
    setenv("XDG_CONFIG_HOME", "/a/long/folder", 1);
    EXPECT_FALSE(UserConfigFolder(tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");
    put("XDG_CONFIG_HOME", savedXdg ? xdgBefore.c_str() : nullptr);
    put("HOME", savedHome ? homeBefore.c_str() : nullptr);
}

TEST(LinuxSystem, ReplaceFileWithSwapsTheContents) {
    const std::string folder = ScratchFolder("replace").string();
    const std::string target = folder + "/options.opt";
    const std::string temporary = target + ".new";
    std::ofstream(target) << "old";
    std::ofstream(temporary) << "new";
    ASSERT_TRUE(ReplaceFileWith(temporary.c_str(), target.c_str()));
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "new");
    EXPECT_FALSE(ReplaceFileWith(temporary.c_str(), target.c_str())); // it is gone now
    std::remove(target.c_str());
}

TEST(LinuxDialogUnits, ConversionFollowsWindows) {
    // "MS Shell Dlg" 8 pt on Windows at 96 dpi: base units 6 x 13.
    const lb::DialogBaseUnits base = lb::BaseUnitsFromFont(312, 13);
    EXPECT_EQ(base.x, 6);
    EXPECT_EQ(base.y, 13);
    EXPECT_EQ(lb::BaseUnitsFromFont(285, 13).x, 5); // 285 / 26 = 10: (10 + 1) / 2
    EXPECT_EQ(lb::BaseUnitsFromFont(286, 13).x, 6);
    // The Options dialog, 210 x 142 units: 315 x 231 pixels (230.75 rounds up).
    EXPECT_EQ(lb::DialogUnitsToPixelsX(210, base), 315);
    EXPECT_EQ(lb::DialogUnitsToPixelsY(142, base), 231);
    EXPECT_EQ(lb::DialogUnitsToPixelsY(113, base), 184); // 183.6
    EXPECT_EQ(lb::DialogUnitsToPixelsX(85, base), 128);  // 127.5 rounds half up
    EXPECT_EQ(lb::MulDiv(-3, 13, 8), -5);                // half away from zero: -4.875
    EXPECT_EQ(lb::MulDiv(-4, 1, 8), -1);                 // -0.5
    EXPECT_EQ(lb::MulDiv(7, 3, 0), -1);
}

// --- With a display ----------------------------------------------------------------------

void SendKey(GtkWidget* toplevel, guint keyval, guint state) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    ASSERT_NE(window, nullptr);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 keycode = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
        keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.state = state;
        event->key.hardware_keycode = keycode;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// A dialog procedure with the Options dialog's rules, recording what it is told.
struct DialogRun {
    std::vector<int> commands;
    std::vector<bool> checkedAtCommand; // the control's state when its command arrived
    int focusAtStart = -1;
    std::vector<int> focusAfterTabs;
    int okX = -1, okY = -1;
    lb::DialogBaseUnits base;
    std::vector<guint> keys; // pressed one after another once the dialog shows
    std::vector<int> clicks; // controls clicked before the keys
};
DialogRun* run = nullptr;
Dialog* runningDialog = nullptr;

gboolean DriveDialog(gpointer) {
    Dialog* dialog = runningDialog;
    run->focusAtStart = lb::DialogFocusedControlId(dialog);
    run->base = lb::DialogUnitsOf(dialog);
    GtkAllocation ok;
    gtk_widget_get_allocation(lb::DialogControlWidget(dialog, kControlOk), &ok);
    run->okX = ok.x;
    run->okY = ok.y;
    for (int id : run->clicks) {
        gtk_button_clicked(GTK_BUTTON(lb::DialogControlWidget(dialog, id)));
    }
    for (guint key : run->keys) {
        const bool back = key == GDK_KEY_ISO_Left_Tab;
        SendKey(lb::DialogToplevel(dialog), key, back ? GDK_SHIFT_MASK : 0);
        if (key == GDK_KEY_Tab || back) {
            run->focusAfterTabs.push_back(lb::DialogFocusedControlId(dialog));
        }
    }
    return G_SOURCE_REMOVE;
}

intptr_t OptionsLikeProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == kMsgInitDialog) {
        runningDialog = dialog;
        CheckDialogButton(dialog, kControlWindowed, true);
        CheckDialogButton(dialog, kControl640, true);
        g_idle_add(DriveDialog, nullptr);
        return 1;
    }
    if (message != kMsgCommand) {
        return 0;
    }
    const int id = static_cast<int>(wParam & 0xFFFF);
    run->commands.push_back(id);
    run->checkedAtCommand.push_back(IsDialogButtonChecked(dialog, id));
    if (id == kControl640 || id == kControl800 || id == kControl1024) {
        for (int other : {kControl640, kControl800, kControl1024}) {
            if (other != id) {
                CheckDialogButton(dialog, other, false);
            }
        }
    }
    if (id == kControlOk || id == kControlCancel || id == 2) {
        EndDialog(dialog, id);
        return 1;
    }
    return 0;
}

TEST(LinuxDialog, ClicksTogglesTabOrderAndEnter) {
    REQUIRE_DISPLAY();
    DialogRun state;
    state.clicks = {kControl800, kControl800, kControlWindowed};
    state.keys = {GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab, GDK_KEY_ISO_Left_Tab,
                  GDK_KEY_Return};
    run = &state;
    const intptr_t result = RunModalDialog(kDialogOptions, nullptr, OptionsLikeProc);
    run = nullptr;

    EXPECT_EQ(result, kControlOk); // Enter on a check box presses the default button
    EXPECT_EQ(state.focusAtStart, kControlWindowed);
    // The checked radio button is a Tab stop, as Windows' buttons make it.
    EXPECT_EQ(state.focusAfterTabs,
              (std::vector<int>{kControl800, kControlOk, kControl800, kControlWindowed}));
    // The programmatic checks of the initialisation sent nothing.
    EXPECT_EQ(state.commands,
              (std::vector<int>{kControl800, kControl800, kControlWindowed, kControlOk}));
    // The radio button checks itself on the click and stays checked on a second one; the
    // check box has already flipped when its command arrives.
    EXPECT_EQ(state.checkedAtCommand, (std::vector<bool>{true, true, false, false}));
    // Controls sit at their dialog-unit positions.
    EXPECT_GT(state.base.x, 0);
    EXPECT_GT(state.base.y, 0);
    EXPECT_EQ(state.okX, lb::DialogUnitsToPixelsX(85, state.base));
    EXPECT_EQ(state.okY, lb::DialogUnitsToPixelsY(113, state.base));
}

TEST(LinuxDialog, EnterOnAFocusedButtonEscapeAndMnemonic) {
    REQUIRE_DISPLAY();
    struct Case {
        std::vector<guint> keys;
        intptr_t result;
    };
    const Case cases[] = {
        {{GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_Return}, kControlCancel}, // on Cancel
        {{GDK_KEY_Escape}, 2},
        {{GDK_KEY_c}, kControlCancel}, // the mnemonic letter without Alt
    };
    for (const Case& c : cases) {
        DialogRun state;
        state.clicks = {kControl1024};
        state.keys = c.keys;
        run = &state;
        EXPECT_EQ(RunModalDialog(kDialogOptions, nullptr, OptionsLikeProc), c.result);
        run = nullptr;
    }
    EXPECT_EQ(RunModalDialog(4242, nullptr, OptionsLikeProc), -1);
}

// Radio buttons each in their own group: two may be checked at once, and the procedure's
// unchecking sticks.
bool bothCheckedAtStart = false;
gboolean ClickRadio1024(gpointer) {
    Dialog* dialog = runningDialog;
    gtk_button_clicked(GTK_BUTTON(lb::DialogControlWidget(dialog, kControl1024)));
    const bool only1024 = !IsDialogButtonChecked(dialog, kControl640) &&
                          !IsDialogButtonChecked(dialog, kControl800) &&
                          IsDialogButtonChecked(dialog, kControl1024);
    EndDialog(dialog, only1024 ? 1 : 0);
    return G_SOURCE_REMOVE;
}

intptr_t RadioProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == kMsgInitDialog) {
        runningDialog = dialog;
        CheckDialogButton(dialog, kControl640, true);
        CheckDialogButton(dialog, kControl800, true);
        bothCheckedAtStart = IsDialogButtonChecked(dialog, kControl640) &&
                             IsDialogButtonChecked(dialog, kControl800);
        g_idle_add(ClickRadio1024, nullptr);
        return 1;
    }
    if (message == kMsgCommand && (wParam & 0xFFFF) == kControl1024) {
        CheckDialogButton(dialog, kControl640, false);
        CheckDialogButton(dialog, kControl800, false);
    }
    return 0;
}

TEST(LinuxDialog, RadioButtonsKeepTheirOwnGroups) {
    REQUIRE_DISPLAY();
    EXPECT_EQ(RunModalDialog(kDialogOptions, nullptr, RadioProc), 1);
    EXPECT_TRUE(bothCheckedAtStart);
}

// Answers the message box that is up with a key.
guint answerKey = 0;
gboolean AnswerMessageBox(gpointer) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            SendKey(GTK_WIDGET(item->data), answerKey, 0);
            g_list_free(toplevels);
            return G_SOURCE_REMOVE;
        }
    }
    g_list_free(toplevels);
    return G_SOURCE_CONTINUE; // not up yet
}

TEST(LinuxMessageBox, AnswersWhileAQuitWaits) {
    REQUIRE_DISPLAY();
    lb::ClearQueue();
    PostQuitMessage(0);
    struct Case {
        uint32_t flags;
        guint key;
        int answer;
    };
    const Case cases[] = {
        {kMbYesNo | kMbIconWarning, GDK_KEY_Return, kIdYes}, // Yes is the default button
        {kMbYesNo | kMbIconWarning, GDK_KEY_Escape, kIdNo},
        {kMbYesNo | kMbIconWarning, GDK_KEY_n, kIdNo},
        {kMbOk | kMbIconStop, GDK_KEY_Return, kIdOk},
    };
    for (const Case& c : cases) {
        answerKey = c.key;
        g_timeout_add(20, AnswerMessageBox, nullptr);
        EXPECT_EQ(ShowMessageBox("The Requested Fullscreen Mode Is Not Supported By\nYour Video "
                                 "Card. Use Windowed Mode Instead?",
                                 "Vexo GL", c.flags),
                  c.answer);
    }
    Message m;
    ASSERT_TRUE(PeekQueuedMessage(&m, true)); // the quit is still there for the loop
    EXPECT_EQ(m.message, kMsgQuit);
}

gboolean PostLater(gpointer) {
    PostQuitMessage(0);
    return G_SOURCE_REMOVE;
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(LinuxQueue, WaitSleepsUntilTheTimeoutOrAMessage) {
    REQUIRE_DISPLAY();
    lb::ClearQueue();
    // Never early; and the shortest of five waits at most 5 ms late: a wait that is late by
    // design (a coarse tick, a frame's sleep added) is late every time, while a loaded machine
    // or a sanitizer delays only some.
    const double cpuBefore = ProcessorSeconds();
    uint32_t shortest = UINT32_MAX, total = 0;
    for (int i = 0; i < 5; ++i) {
        const uint32_t start = MillisecondClock();
        WaitForMessage(40);
        const uint32_t waited = MillisecondClock() - start;
        EXPECT_GE(waited, 40u);
        shortest = std::min(shortest, waited);
        total += waited;
    }
    EXPECT_LE(shortest, 45u);
    // It slept, it did not spin: a spinning wait costs all of the time it takes.
    EXPECT_LT(ProcessorSeconds() - cpuBefore, 0.25 * total / 1000.0);

    g_timeout_add(15, PostLater, nullptr);
    const uint32_t start = MillisecondClock();
    WaitForMessage(kWaitForever);
    const uint32_t waited = MillisecondClock() - start;
    EXPECT_GE(waited, 14u);
    EXPECT_LE(waited, 100u);
    Message m;
    ASSERT_TRUE(PeekQueuedMessage(&m, true));
    EXPECT_EQ(m.message, kMsgQuit);
}

TEST(LinuxLauncher, KeysMenuPaintAndClose) {
    REQUIRE_DISPLAY();
    lb::ClearQueue();
    received.clear();
    ASSERT_TRUE(RegisterLauncherClass("launcher-test", RecordingProc));
    EXPECT_FALSE(RegisterLauncherClass("launcher-test", RecordingProc)); // exists once
    Window* launcher = CreateLauncherWindow("launcher-test", "Trolvan Races", 640, 480);
    ASSERT_NE(launcher, nullptr);
    ShowWindow(launcher, kShowNormal);
    UpdateWindow(launcher);
    EXPECT_EQ(CountOf(kMsgPaint), 1);                     // at once, not later
    EXPECT_FALSE(UnregisterWindowClass("launcher-test")); // a window of it still exists

    // Alt+? typed on the launcher reaches the procedure as the About command.
    SendKey(launcher->gtkWindow, GDK_KEY_question, GDK_MOD1_MASK | GDK_SHIFT_MASK);
    AcceleratorTable* table = LoadAcceleratorTable(kAcceleratorTable);
    Message m;
    std::vector<uint32_t> order;
    while (PeekQueuedMessage(&m, true)) {
        order.push_back(m.message);
        if (m.message == kMsgSysChar) {
            EXPECT_EQ(m.wParam, static_cast<uintptr_t>('?'));
        }
        if (!TranslateAcceleratorKey(m.window, table, &m)) {
            TranslateKeyMessage(&m);
            DispatchQueuedMessage(&m);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{kMsgSysKeyDown, kMsgSysChar, kMsgSysKeyUp}));
    ASSERT_EQ(CountOf(kMsgCommand), 1);
    for (const Received& r : received) {
        if (r.message == kMsgSysKeyDown) {
            EXPECT_EQ(r.wParam, 0xBFu); // the key's own code, whatever Shift made of it
        }
        if (r.message == kMsgCommand) {
            EXPECT_EQ(r.wParam & 0xFFFF, static_cast<uintptr_t>(kCommandAbout));
        }
    }

    // A menu item posts its command.
    received.clear();
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(launcher->gtkWindow));
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget* bar = GTK_WIDGET(children->data);
    g_list_free(children);
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    ASSERT_EQ(g_list_length(tops), 2u);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(tops->data)), "_File");
    GtkWidget* fileMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(tops->data));
    g_list_free(tops);
    GList* items = gtk_container_get_children(GTK_CONTAINER(fileMenu));
    guint fileItems = 0; // as the table has them: the last is Exit
    for (int i = 0; i < kLauncherMenu.itemCount; ++i)
        fileItems += kLauncherMenu.items[i].popup == 0;
    ASSERT_EQ(g_list_length(items), fileItems);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(items, fileItems - 1))),
                 "E_xit");
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 1)));
    g_list_free(items);
    ASSERT_TRUE(PeekQueuedMessage(&m, true));
    EXPECT_EQ(m.message, kMsgCommand);
    EXPECT_EQ(m.wParam, static_cast<uintptr_t>(kCommandOptions));
    EXPECT_EQ(m.window, launcher);

    // The close box: kMsgClose, and the default procedure destroys the window.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(launcher->gtkWindow)));
    gtk_main_do_event(close);
    gdk_event_free(close);
    EXPECT_EQ(CountOf(kMsgClose), 1);
    EXPECT_EQ(CountOf(kMsgDestroy), 1);
    EXPECT_FALSE(DestroyWindow(launcher));
    EXPECT_TRUE(UnregisterWindowClass("launcher-test"));
    lb::ClearQueue();
}

TEST(LinuxGL, HiddenContextRendersAndReadsBack) {
    REQUIRE_DISPLAY();
    // The render tests share the one hidden context of the run: it is made current again,
    // not made twice, and it is left in place.
    ASSERT_TRUE(CreateHiddenGLContext(64, 64)) << SDL_GetError();
    ASSERT_TRUE(CreateHiddenGLContext(64, 64)) << SDL_GetError();
    glViewport(0, 0, 32, 32);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    unsigned char pixel[4] = {};
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(LinuxGL, GameWindowLifecycle) {
    REQUIRE_DISPLAY();
    lb::ClearQueue();
    received.clear();
    ASSERT_TRUE(RegisterGameClass("game-test", RecordingProc));
    SaveDisplayMode();
    Window* window = CreateGameWindow("game-test", "Trolvan Races", 320, 200, false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(GetGLDeviceContext(window));
    const int format = ChooseGLPixelFormat(16);
    ASSERT_NE(format, 0);
    ASSERT_TRUE(SetGLPixelFormat(format));
    ASSERT_TRUE(CreateGLContext());
    ASSERT_TRUE(MakeGLContextCurrent());
    ShowGameWindow(window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    EXPECT_EQ(width, 320); // the client area, exactly
    EXPECT_EQ(height, 200);
    EXPECT_FALSE(SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_RESIZABLE);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 16);
    SwapGLBuffers();

    ASSERT_TRUE(ReleaseGLContextCurrent());
    ASSERT_TRUE(DeleteGLContext());
    ASSERT_TRUE(ReleaseGLDeviceContext(window));

    // SDL's events become the window's messages: Alt and the key whose text is "?" on this
    // layout (the text wins over the US guess "/"), then the close box.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(window->sdlWindow);
    key.key.keysym.sym = SDLK_SLASH;
    key.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = key.key.windowID;
    text.text.text[0] = '?';
    SDL_PushEvent(&text);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    AcceleratorTable* table = LoadAcceleratorTable(kAcceleratorTable);
    Message m;
    std::vector<uint32_t> order;
    while (PeekQueuedMessage(&m, true)) {
        if (m.message == kMsgPaint || m.message == kMsgSize || m.message == kMsgMouseMove) {
            continue; // the window system's own
        }
        order.push_back(m.message);
        if (m.message == kMsgSysChar) {
            EXPECT_EQ(m.wParam, static_cast<uintptr_t>('?'));
        }
        if (!TranslateAcceleratorKey(m.window, table, &m)) {
            TranslateKeyMessage(&m);
            DispatchQueuedMessage(&m);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{kMsgSysKeyDown, kMsgSysChar, kMsgSysKeyUp}));
    ASSERT_EQ(CountOf(kMsgCommand), 1);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = key.key.windowID;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_FALSE(PeekQueuedMessage(&m, true));
    EXPECT_EQ(CountOf(kMsgClose), 1);
    EXPECT_EQ(CountOf(kMsgDestroy), 1); // the default procedure destroyed it
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterWindowClass("game-test"));

    // A fullscreen switch is offered only for a mode the display has.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_TRUE(ChangeToFullscreenMode(desktop.w, desktop.h, 16));
    bool has640 = false;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode mode{};
        SDL_GetDisplayMode(0, i, &mode);
        has640 = has640 || (mode.w == 640 && mode.h == 480);
    }
    EXPECT_EQ(ChangeToFullscreenMode(640, 480, 16), has640);
    EXPECT_FALSE(ChangeToFullscreenMode(desktop.w + 1, desktop.h, 16));

    // Fullscreen in the desktop's own mode, and back.
    ASSERT_TRUE(ChangeToFullscreenMode(desktop.w, desktop.h, 16));
    ASSERT_TRUE(RegisterGameClass("game-test", RecordingProc));
    Window* fullscreen = CreateGameWindow("game-test", "Trolvan Races", desktop.w, desktop.h, true);
    ASSERT_NE(fullscreen, nullptr);
    ASSERT_TRUE(GetGLDeviceContext(fullscreen));
    ShowGameWindow(fullscreen);
    EXPECT_TRUE(SDL_GetWindowFlags(fullscreen->sdlWindow) & SDL_WINDOW_FULLSCREEN);
    SDL_GetWindowSize(fullscreen->sdlWindow, &width, &height);
    EXPECT_EQ(width, desktop.w);
    EXPECT_EQ(height, desktop.h);
    RestoreDisplayMode();
    EXPECT_FALSE(SDL_GetWindowFlags(fullscreen->sdlWindow) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(ReleaseGLDeviceContext(fullscreen));
    EXPECT_TRUE(DestroyWindow(fullscreen));
    EXPECT_TRUE(UnregisterWindowClass("game-test"));
    lb::ClearQueue();
    // Leave the run's shared hidden context current for the render tests.
    EXPECT_TRUE(CreateHiddenGLContext(64, 64));
}

} // namespace

#endif // _WIN32
