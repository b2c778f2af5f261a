// The Linux back end's shell: the translation of GTK's and SDL's keys and events into the
// game's events, modal dialogs, message boxes, waiting, the launcher and the game window.
// Tests that need windows skip without an X display.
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

#include "platform/gl.h"
#include "platform/linux/module.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resources.h"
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

std::vector<Event> received;
void Record(const Event& event) {
    received.push_back(event);
}

void TakeEverything() {
    for (int i = 0; i < 10000 && DispatchNextEvent(); ++i) {
    }
}

TEST(LinuxKeys, KeyCodes) {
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
        EXPECT_EQ(lb::KeyCodeFromKeyval(c.keyval), c.code) << "keyval " << c.keyval;
        EXPECT_EQ(lb::KeyCodeFromSdlKey(c.sdl), c.code) << "SDL key " << c.sdl;
    }
    EXPECT_EQ(lb::KeyCodeFromKeyval(GDK_KEY_A), 'A'); // Shift does not change the code
    EXPECT_EQ(lb::KeyCodeFromSdlKey(SDLK_UNKNOWN), 0u);
}

// Both toolkits send only the game's key codes, the ones the Windows build hears too, and agree
// on every key they both know.
TEST(LinuxKeys, EveryCodeSentIsAGameKey) {
    bool reached[kKeyCount] = {};
    for (uint32_t keyval = 0x20; keyval < 0x10000; ++keyval) {
        const uint32_t code = lb::KeyCodeFromKeyval(keyval);
        if (code != 0) {
            ASSERT_TRUE(IsGameKey(static_cast<int>(code))) << "keyval " << keyval;
            reached[code] = true;
        }
    }
    for (int32_t sym = 1; sym < 0x110000; ++sym) {
        const uint32_t code = lb::KeyCodeFromSdlKey(sym);
        ASSERT_TRUE(code == 0 || IsGameKey(static_cast<int>(code))) << "SDL key " << sym;
    }
    for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int32_t sym = SDL_SCANCODE_TO_KEYCODE(scancode);
        const uint32_t code = lb::KeyCodeFromSdlKey(sym);
        ASSERT_TRUE(code == 0 || IsGameKey(static_cast<int>(code))) << "SDL key " << sym;
    }
    // Every game key comes from some key of the keyboard.
    for (int code = 1; code < kKeyCount; ++code) {
        EXPECT_EQ(reached[code], IsGameKey(code)) << "code " << code;
    }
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

// What a key does, from either toolkit: the game's code, an accelerator's command with Alt,
// or nothing for the toolkit's own keys.
TEST(LinuxEvents, KeyTranslationTable) {
    struct Case {
        bool down;
        uint32_t code;
        bool alt;
        uint32_t character;
        bool heard;
        EventKind kind;
        uint32_t key;
        int command;
    };
    const Case cases[] = {
        {true, 'Q', false, 'q', true, EventKind::KeyDown, 'Q', 0},
        {false, 'Q', false, 0, true, EventKind::KeyUp, 'Q', 0},
        {true, 0x0D, false, 13, true, EventKind::KeyDown, 0x0D, 0},
        {true, 0xBF, true, '?', true, EventKind::Command, 0, kCommandAbout}, // Alt+?
        {true, 0xBF, true, '/', true, EventKind::Command, 0, kCommandAbout}, // Alt+/
        {false, 0xBF, true, 0, false, EventKind::KeyUp, 0, 0},               // its release
        {true, 'F', true, 'f', false, EventKind::KeyUp, 0, 0},       // Alt+F is the menu bar's
        {true, 0x12, false, 0, false, EventKind::KeyUp, 0, 0},       // Alt itself
        {true, 0x79, false, 0, false, EventKind::KeyUp, 0, 0},       // F10
        {true, 0xBF, false, '?', true, EventKind::KeyDown, 0xBF, 0}, // without Alt: a key
        {true, 0, false, 'x', false, EventKind::KeyUp, 0, 0},        // a key without a code
        {true, 300, false, 0, false, EventKind::KeyUp, 0, 0},
    };
    for (const Case& c : cases) {
        lb::KeyChange key;
        key.down = c.down;
        key.code = c.code;
        key.alt = c.alt;
        key.character = c.character;
        Event event;
        ASSERT_EQ(lb::EventFromKey(key, &event), c.heard) << c.code << " " << c.character;
        if (c.heard) {
            EXPECT_EQ(event.kind, c.kind) << c.code;
            EXPECT_EQ(event.key, c.key) << c.code;
            EXPECT_EQ(event.command, c.command) << c.code;
        }
    }
}

SDL_Event SdlKey(uint32_t type, SDL_Keycode sym, uint16_t mod) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event SdlWindowEvent(uint8_t which, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

TEST(LinuxEvents, SdlTranslationTable) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 320;
    motion.motion.y = -4;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case {
        SDL_Event sdl;
        uint32_t keyText;
        bool heard;
        EventKind kind;
        uint32_t key;
        int command;
        int32_t x, y;
    };
    const Case cases[] = {
        {SdlKey(SDL_KEYDOWN, SDLK_q, 0), 0, true, EventKind::KeyDown, 'Q', 0, 0, 0},
        {SdlKey(SDL_KEYUP, SDLK_ESCAPE, 0), 0, true, EventKind::KeyUp, 0x1B, 0, 0, 0},
        // Alt+Shift+/ on a US layout, and Alt with the key whose text is "?" on another.
        {SdlKey(SDL_KEYDOWN, SDLK_SLASH, KMOD_LALT | KMOD_LSHIFT), 0, true, EventKind::Command, 0,
         kCommandAbout, 0, 0},
        {SdlKey(SDL_KEYDOWN, SDLK_MINUS, KMOD_LALT), '?', true, EventKind::Command, 0,
         kCommandAbout, 0, 0},
        {SdlKey(SDL_KEYDOWN, SDLK_x, KMOD_LALT), 0, false, EventKind::KeyUp, 0, 0, 0, 0},
        {SdlKey(SDL_KEYDOWN, SDLK_LALT, 0), 0, false, EventKind::KeyUp, 0, 0, 0, 0},
        {motion, 0, true, EventKind::MouseMove, 0, 0, 320, -4},
        {SdlWindowEvent(SDL_WINDOWEVENT_CLOSE), 0, true, EventKind::Close, 0, 0, 0, 0},
        {SdlWindowEvent(SDL_WINDOWEVENT_EXPOSED), 0, true, EventKind::Paint, 0, 0, 0, 0},
        {SdlWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), 0, true, EventKind::Size, 0, 0,
         800, 600},
        {SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 0, true, EventKind::FocusLost, 0, 0, 0, 0},
        {SdlWindowEvent(SDL_WINDOWEVENT_MOVED), 0, false, EventKind::KeyUp, 0, 0, 0, 0},
        {quit, 0, false, EventKind::KeyUp, 0, 0, 0, 0}, // each window's close box is its own
    };
    Window window;
    for (const Case& c : cases) {
        Event event;
        ASSERT_EQ(lb::EventFromSdl(c.sdl, &window, c.keyText, &event), c.heard) << c.sdl.type;
        if (c.heard) {
            EXPECT_EQ(event.window, &window);
            EXPECT_EQ(event.kind, c.kind) << c.sdl.type;
            EXPECT_EQ(event.key, c.key) << c.sdl.type;
            EXPECT_EQ(event.command, c.command) << c.sdl.type;
            EXPECT_EQ(event.x, c.x) << c.sdl.type;
            EXPECT_EQ(event.y, c.y) << c.sdl.type;
        }
    }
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

// A dialog handler with the Options dialog's rules, recording what it is told.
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

void OptionsLikeHandler(Dialog* dialog, DialogEventKind kind, int id) {
    if (kind == DialogEventKind::Init) {
        runningDialog = dialog;
        CheckDialogButton(dialog, kControlWindowed, true);
        CheckDialogButton(dialog, kControl640, true);
        g_idle_add(DriveDialog, nullptr);
        return;
    }
    run->commands.push_back(id);
    run->checkedAtCommand.push_back(lb::IsDialogButtonChecked(dialog, id));
    if (id == kControl640 || id == kControl800 || id == kControl1024) {
        for (int other : {kControl640, kControl800, kControl1024}) {
            if (other != id) {
                CheckDialogButton(dialog, other, false);
            }
        }
    }
    if (id == kControlOk || id == kControlCancel || id == kDialogCancel) {
        EndDialog(dialog, id);
    }
}

TEST(LinuxDialog, ClicksTogglesTabOrderEnterAndFinalStates) {
    REQUIRE_DISPLAY();
    DialogRun state;
    state.clicks = {kControl800, kControl800, kControlWindowed};
    state.keys = {GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab, GDK_KEY_ISO_Left_Tab,
                  GDK_KEY_Return};
    run = &state;
    const DialogResult result = RunModalDialog(kDialogOptions, nullptr, OptionsLikeHandler);
    run = nullptr;

    EXPECT_EQ(result.endedWith, kControlOk); // Enter on a check box presses the default button
    // What the controls held as the dialog ended: Windowed was clicked off, 800 on.
    EXPECT_TRUE(result.Checked(kControl800));
    EXPECT_FALSE(result.Checked(kControl640));
    EXPECT_FALSE(result.Checked(kControlWindowed));
    EXPECT_FALSE(result.Checked(kControlOk)); // a push button has no state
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
        int result;
    };
    const Case cases[] = {
        {{GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_Tab, GDK_KEY_Return}, kControlCancel}, // on Cancel
        {{GDK_KEY_Escape}, kDialogCancel},
        {{GDK_KEY_c}, kControlCancel}, // the mnemonic letter without Alt
    };
    for (const Case& c : cases) {
        DialogRun state;
        state.clicks = {kControl1024};
        state.keys = c.keys;
        run = &state;
        EXPECT_EQ(RunModalDialog(kDialogOptions, nullptr, OptionsLikeHandler).endedWith, c.result);
        run = nullptr;
    }
    EXPECT_EQ(RunModalDialog(4242, nullptr, OptionsLikeHandler).endedWith, -1);
}

// Radio buttons each in their own group: two may be checked at once, and the handler's
// unchecking sticks.
bool bothCheckedAtStart = false;
gboolean ClickRadio1024(gpointer) {
    gtk_button_clicked(GTK_BUTTON(lb::DialogControlWidget(runningDialog, kControl1024)));
    EndDialog(runningDialog, kControlOk);
    return G_SOURCE_REMOVE;
}

void RadioHandler(Dialog* dialog, DialogEventKind kind, int id) {
    if (kind == DialogEventKind::Init) {
        runningDialog = dialog;
        CheckDialogButton(dialog, kControl640, true);
        CheckDialogButton(dialog, kControl800, true);
        bothCheckedAtStart = lb::IsDialogButtonChecked(dialog, kControl640) &&
                             lb::IsDialogButtonChecked(dialog, kControl800);
        g_idle_add(ClickRadio1024, nullptr);
        return;
    }
    if (id == kControl1024) {
        CheckDialogButton(dialog, kControl640, false);
        CheckDialogButton(dialog, kControl800, false);
    }
}

TEST(LinuxDialog, RadioButtonsKeepTheirOwnGroups) {
    REQUIRE_DISPLAY();
    const DialogResult result = RunModalDialog(kDialogOptions, nullptr, RadioHandler);
    EXPECT_TRUE(bothCheckedAtStart);
    EXPECT_EQ(result.checkedCount, 1);
    EXPECT_TRUE(result.Checked(kControl1024));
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

TEST(LinuxMessageBox, AnswersWithTheKeysOfWindowsBoxes) {
    REQUIRE_DISPLAY();
    struct Case {
        MessageKind kind;
        guint key;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageKind::Question, GDK_KEY_Return, MessageAnswer::Yes}, // Yes is the default button
        {MessageKind::Question, GDK_KEY_Escape, MessageAnswer::No},
        {MessageKind::Question, GDK_KEY_n, MessageAnswer::No},
        {MessageKind::Fatal, GDK_KEY_Return, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        answerKey = c.key;
        g_timeout_add(20, AnswerMessageBox, nullptr);
        EXPECT_EQ(ShowMessageBox("The Requested Fullscreen Mode Is Not Supported By\nYour Video "
                                 "Card. Use Windowed Mode Instead?",
                                 "Vexo GL", c.kind),
                  c.answer);
    }
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(LinuxLoop, WaitSleepsUntilTheTimeoutOrAnEvent) {
    REQUIRE_DISPLAY();
    TakeEverything();
    // Never early; and the shortest of five waits at most 5 ms late: a wait that is late by
    // design (a coarse tick, a frame's sleep added) is late every time, while a loaded machine
    // or a sanitizer delays only some.
    const double cpuBefore = ProcessorSeconds();
    uint32_t shortest = UINT32_MAX, total = 0;
    for (int i = 0; i < 5; ++i) {
        const uint32_t start = MillisecondClock();
        WaitForEvent(40);
        const uint32_t waited = MillisecondClock() - start;
        EXPECT_GE(waited, 40u);
        shortest = std::min(shortest, waited);
        total += waited;
    }
    EXPECT_LE(shortest, 45u);
    // It slept, it did not spin: a spinning wait costs all of the time it takes.
    EXPECT_LT(ProcessorSeconds() - cpuBefore, 0.25 * total / 1000.0);

    // A GTK signal that leaves an event for the game ends the wait; the event waits for the
    // loop.
    static Window window;
    window.handler = Record;
    received.clear();
    g_timeout_add(
        15,
        [](gpointer) -> gboolean {
            Event event;
            event.kind = EventKind::Command;
            event.window = &window;
            lb::Deliver(event);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const uint32_t start = MillisecondClock();
    WaitForEvent(kWaitForever);
    const uint32_t waited = MillisecondClock() - start;
    EXPECT_GE(waited, 14u);
    EXPECT_LE(waited, 100u);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(DispatchNextEvent());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, EventKind::Command);
}

GtkWidget* ToplevelTitled(const char* title) {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), title) == 0) {
            found = GTK_WIDGET(item->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

TEST(LinuxLauncher, KeysMenuPaintFocusAndClose) {
    REQUIRE_DISPLAY();
    TakeEverything();
    received.clear();
    LauncherConfig config;
    config.title = "launcher-test";
    config.handler = Record;
    Window* launcher = OpenLauncher(config);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(OpenLauncher(config), nullptr); // there is one launcher
    GtkWidget* top = ToplevelTitled("launcher-test");
    ASSERT_NE(top, nullptr);
    bool painted = false;
    const uint32_t start = MillisecondClock();
    while (!painted && MillisecondClock() - start < 2000) {
        WaitForEvent(10);
        TakeEverything();
        for (const Event& e : received) {
            painted = painted || e.kind == EventKind::Paint;
        }
    }
    EXPECT_TRUE(painted);

    // Keys: Enter is a key; Alt+? (with the key's own code, whatever Shift made of it) is the
    // About command and no key at all.
    received.clear();
    SendKey(top, GDK_KEY_Return, 0);
    SendKey(top, GDK_KEY_question, GDK_MOD1_MASK | GDK_SHIFT_MASK);
    TakeEverything();
    std::vector<EventKind> kinds;
    for (const Event& e : received) {
        if (e.kind != EventKind::Paint && e.kind != EventKind::MouseMove) {
            kinds.push_back(e.kind);
            EXPECT_EQ(e.window, launcher);
        }
    }
    ASSERT_EQ(kinds,
              (std::vector<EventKind>{EventKind::KeyDown, EventKind::KeyUp, EventKind::Command}));

    // A menu item gives its command, once the loop takes it.
    received.clear();
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(top));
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
    EXPECT_TRUE(received.empty()); // not inside GTK's own signal
    TakeEverything();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().kind, EventKind::Command);
    EXPECT_EQ(received.back().command, kCommandOptions);

    // Losing the keyboard, then the close box: events, and the window stays until closed.
    received.clear();
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    focus->focus_change.in = FALSE;
    gtk_main_do_event(focus);
    gdk_event_free(focus);
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    gtk_main_do_event(close);
    gdk_event_free(close);
    TakeEverything();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].kind, EventKind::FocusLost);
    EXPECT_EQ(received[1].kind, EventKind::Close);
    EXPECT_EQ(ToplevelTitled("launcher-test"), top);
    CloseLauncher(launcher);
    TakeEverything();
    EXPECT_EQ(ToplevelTitled("launcher-test"), nullptr);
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

TEST(LinuxGL, GameWindowOpensClosesAndGoesFullscreen) {
    REQUIRE_DISPLAY();
    TakeEverything();
    received.clear();
    GameWindowConfig config;
    config.title = "Trolvan Races";
    config.width = 320;
    config.height = 200;
    config.handler = Record;
    Window* window = nullptr;
    ASSERT_EQ(OpenGameWindow(config, &window), GameWindowError::Ok) << SDL_GetError();
    ASSERT_NE(window, nullptr);
    Window* second = nullptr;
    EXPECT_EQ(OpenGameWindow(config, &second), GameWindowError::Window); // one at a time
    EXPECT_EQ(second, nullptr);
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

    // SDL's events of this window reach its handler; another window's do not.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const uint32_t id = SDL_GetWindowID(window->sdlWindow);
    SDL_Event key = SdlKey(SDL_KEYDOWN, SDLK_SLASH, KMOD_LALT);
    key.key.windowID = id;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    text.text.text[0] = '?'; // the text wins over the US guess "/"
    SDL_PushEvent(&text);
    SDL_Event other = SdlKey(SDL_KEYDOWN, SDLK_q, 0);
    other.key.windowID = id + 100;
    SDL_PushEvent(&other);
    SDL_Event close = SdlWindowEvent(SDL_WINDOWEVENT_CLOSE);
    close.window.windowID = id;
    SDL_PushEvent(&close);
    TakeEverything();
    std::vector<Event> heard;
    for (const Event& e : received) {
        if (e.kind == EventKind::Command || e.kind == EventKind::Close ||
            e.kind == EventKind::KeyDown) {
            heard.push_back(e);
        }
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, EventKind::Command);
    EXPECT_EQ(heard[0].command, kCommandAbout);
    EXPECT_EQ(heard[1].kind, EventKind::Close);
    EXPECT_EQ(CloseGameWindow(window), 0u);
    SwapGLBuffers(); // without a window: nothing

    // A fullscreen window only in a mode the display has: the desktop's own, not one wider.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    config.fullscreen = true;
    config.width = desktop.w + 1;
    config.height = desktop.h;
    EXPECT_EQ(OpenGameWindow(config, &window), GameWindowError::FullscreenMode);
    EXPECT_EQ(window, nullptr);
    config.width = desktop.w;
    ASSERT_EQ(OpenGameWindow(config, &window), GameWindowError::Ok) << SDL_GetError();
    EXPECT_TRUE(SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_FULLSCREEN);
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    EXPECT_EQ(width, desktop.w);
    EXPECT_EQ(height, desktop.h);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(CloseGameWindow(window), 0u);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    TakeEverything();
    // Leave the run's shared hidden context current for the render tests.
    EXPECT_TRUE(CreateHiddenGLContext(64, 64));
}

} // namespace

#endif // _WIN32
