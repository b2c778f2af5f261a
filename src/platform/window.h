// Platform contract: the launcher and the game window, the events the game hears from them,
// modal dialogs built from the game's dialog tables, the launcher picture and the OpenGL
// buffer swap. Each back end turns its own window system's events into these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct Window; // the launcher or the game window
struct Dialog; // a modal dialog while it runs
struct TitlePicture;

enum class EventKind : uint8_t {
    KeyDown,   // key: the game's key code (input/keys.h); Alt combinations are accelerators
    KeyUp,     // key
    MouseMove, // x, y: the pointer in the window's client area
    Command,   // command: a menu item or an accelerator of the game's tables
    Close,     // the close box: the window stays until the game closes it
    Paint,     // the launcher's client area wants drawing: DrawTitlePicture, now
    Size,      // x, y: the new client size
    FocusLost, // the keyboard went elsewhere: no key is held any more
};

struct Event {
    EventKind kind = EventKind::Paint;
    Window* window = nullptr;
    uint32_t key = 0;
    int32_t x = 0, y = 0;
    int command = 0;
};

// Called for every event, in the order they happen, on the main thread.
using EventHandlerFn = void (*)(const Event& event);

// Hands the next waiting event to its window's handler; false when none waited. The window
// system's own work (a menu in use, drawing) is done on the way.
bool DispatchNextEvent();
// Sleeps until something waits or timeoutMs passes (kWaitForever: no limit).
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
void WaitForEvent(uint32_t timeoutMs);

// Loads a string of the game's string table into out (capacity bytes). Returns its length.
int LoadGameString(int id, char* out, int capacity);

// --- The launcher ------------------------------------------------------------------------

struct LauncherConfig {
    const char* title = "";
    int outerWidth = 640; // the whole window, frame and menu bar included
    int outerHeight = 480;
    EventHandlerFn handler = nullptr;
};

// The launcher picture from 8-bit R, G, B pixels, top row first; nullptr when it cannot be
// made. Made before the launcher opens, which paints at once.
TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height);
// Opens the launcher with the game's menu, shows it and paints it; nullptr when it cannot.
Window* OpenLauncher(const LauncherConfig& config);
void CloseLauncher(Window* launcher);
// During a Paint event: the source rectangle (0, 0, srcWidth, srcHeight) of the picture
// stretched onto the client rectangle (0, 0, dstWidth, dstHeight) with a plain copy.
void DrawTitlePicture(Window* window, TitlePicture* picture, int srcWidth, int srcHeight,
                      int dstWidth, int dstHeight);

// Opens a document with the desktop's handler; the result is not reported.
void OpenDocument(Window* owner, const char* path);

// --- Modal dialogs -----------------------------------------------------------------------

enum class DialogEventKind : uint8_t {
    Init,    // before the dialog shows: set the controls
    Command, // control: a button was clicked; Escape and the close box give kDialogCancel
};
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

using DialogHandlerFn = void (*)(Dialog* dialog, DialogEventKind kind, int control);

// What a dialog ended with, and which of its check boxes and radio buttons were checked then.
struct DialogResult {
    static constexpr int kMaxChecked = 32;
    int endedWith = -1; // -1: the dialog could not be made
    int checked[kMaxChecked] = {};
    int checkedCount = 0;
    bool Checked(int control) const {
        for (int i = 0; i < checkedCount; ++i) {
            if (checked[i] == control) {
                return true;
            }
        }
        return false;
    }
};

// Runs dialog `dialogId` of the game's dialog tables modally over owner until the handler
// calls EndDialog. The game's loop stands still meanwhile.
DialogResult RunModalDialog(int dialogId, Window* owner, DialogHandlerFn handler);
void EndDialog(Dialog* dialog, int result);
// What the program changes while a dialog is open: a button's check, a control's text
// (UTF-8), whether it can be used, whether it is shown, and a picture control's picture
// (width x height x 3 bytes of R, G, B, the top row first; nullptr takes it away).
void CheckDialogButton(Dialog* dialog, int control, bool checked);
void SetDialogItemText(Dialog* dialog, int control, const char* text);
// An edit field's text, UTF-8, cut to capacity.
void GetDialogItemText(Dialog* dialog, int control, char* text, size_t capacity);
void EnableDialogItem(Dialog* dialog, int control, bool enabled);
void ShowDialogItem(Dialog* dialog, int control, bool shown);
void SetDialogItemPicture(Dialog* dialog, int control, const uint8_t* rgb, int width, int height);

// --- The game window and its OpenGL context ----------------------------------------------

// Settings the renderer reads once, when it is loaded: called first in main, before any
// window system starts.
void PrepareRenderer();

struct GameWindowConfig {
    const char* title = "";
    int width = 640; // the client area
    int height = 480;
    int bits = 16; // colour bits of the display mode and of the pixel format
    bool fullscreen = false;
    EventHandlerFn handler = nullptr;
};

// What stopped the game window from opening, in the order the window is made.
enum class GameWindowError : uint8_t {
    Ok,
    FullscreenMode, // the display has no such mode: nothing was changed
    Window,         // no window could be made
    PixelFormat,    // the window cannot draw with the colour bits, double buffer and depth asked
    Context,        // no OpenGL context could be made for the window
    MakeCurrent,    // the context was made but cannot be drawn with
};

// Switches the display in fullscreen (hiding the cursor), makes the window and its current
// OpenGL context (RGBA, double buffer, 16-bit depth) and shows it with the keyboard focus.
// On failure *window is nullptr and whatever was made stays for CloseGameWindow; a refused
// mode leaves nothing to close.
GameWindowError OpenGameWindow(const GameWindowConfig& config, Window** window);

// Undoes whatever OpenGameWindow made, also after a failure, and gives back what could not be
// undone, as bits.
constexpr uint32_t kLeftContextCurrent = 1; // the context would not stop being current
constexpr uint32_t kLeftContext = 2;        // the context would not go
constexpr uint32_t kLeftWindow = 4;         // the window (or what the system keeps for it)
uint32_t CloseGameWindow(Window* window);

void SwapGLBuffers();

// A hidden window with a current OpenGL context of width x height, for tests and tools
// that render without showing anything. False when no context can be made.
bool CreateHiddenGLContext(int width, int height);
void DestroyHiddenGLContext();

} // namespace plat
