// Platform contract: windows and their messages, menus, accelerators, dialogs, painting of
// the launcher picture, and the game window with its OpenGL context.
//
// The messages follow Win32's shape on purpose: window and dialog procedures that take
// (message, wParam, lParam), Windows' message numbers, dialogs built from templates in dialog
// units. The Linux back end translates its events into them.
//
// Messages use Windows' numbers and parameter layouts on every system, so the window and
// dialog procedures are written once in the core. Key codes are Windows virtual-key codes;
// kMsgMouseMove carries the client position as lParam = (y << 16) | (x & 0xFFFF); kMsgCommand
// carries the command or control id in the low 16 bits of wParam.
// Function names avoid the Win32 ones so that the Windows back end can include windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct Window; // a top-level window (HWND on Windows)
struct Dialog; // a modal dialog (its HWND on Windows)
struct PaintContext;
struct TitlePicture;
struct AcceleratorTable;

constexpr uint32_t kMsgDestroy = 0x0002;
constexpr uint32_t kMsgSize = 0x0005;
constexpr uint32_t kMsgPaint = 0x000F;
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQuit = 0x0012;
constexpr uint32_t kMsgKeyDown = 0x0100;
constexpr uint32_t kMsgKeyUp = 0x0101;
constexpr uint32_t kMsgChar = 0x0102;
constexpr uint32_t kMsgSysKeyDown = 0x0104;
constexpr uint32_t kMsgSysKeyUp = 0x0105;
constexpr uint32_t kMsgSysChar = 0x0106;
constexpr uint32_t kMsgInitDialog = 0x0110;
constexpr uint32_t kMsgCommand = 0x0111;
constexpr uint32_t kMsgMouseMove = 0x0200;

// A message as the queue hands it out.
struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    int32_t x = 0, y = 0; // cursor position in screen coordinates when it was posted
};

using WindowProcFn = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);
// Returns nonzero when the dialog procedure handled the message.
using DialogProcFn = intptr_t (*)(Dialog* dialog, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

// Show commands for the launcher.
constexpr int kShowNormal = 1;

// --- Message queue of the main thread -------------------------------------------------

// Looks at the next message of any window of the thread; with remove, takes it out.
bool PeekQueuedMessage(Message* out, bool remove);
// Blocks until a message arrives or timeoutMs passes (kWaitForever: no timeout).
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
void WaitForMessage(uint32_t timeoutMs);
void TranslateKeyMessage(const Message* message);
void DispatchQueuedMessage(const Message* message);
void PostQuitMessage(int exitCode);
// Sends a message straight to the window's procedure and returns its result.
intptr_t SendWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

AcceleratorTable* LoadAcceleratorTable(int tableId);
// True when the message was an accelerator and its command was sent.
bool TranslateAcceleratorKey(Window* window, AcceleratorTable* table, const Message* message);
void DestroyAcceleratorTable(AcceleratorTable* table);

// Loads a string of the game's string table into out (capacity bytes). Returns its length.
int LoadGameString(int id, char* out, int capacity);

// --- The launcher window ----------------------------------------------------------------

// Registers the launcher class: redraw on size change, icons 107 and 108, arrow cursor,
// window colour background, menu 109. The procedure serves every window of the class.
bool RegisterLauncherClass(const char* className, WindowProcFn procedure);
// Visible + caption + system menu + minimise box, default position, outer size w x h.
Window* CreateLauncherWindow(const char* className, const char* title, int outerWidth,
                             int outerHeight);
void ShowWindow(Window* window, int showCommand);
void UpdateWindow(Window* window); // forces a paint now
bool DestroyWindow(Window* window);
bool UnregisterWindowClass(const char* className);

// The launcher picture from 8-bit R, G, B pixels, top row first (the game reads the file);
// nullptr when it cannot be made.
TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height);
PaintContext* BeginPaint(Window* window);
void EndPaint(Window* window, PaintContext* paint);
// Stretches the source rectangle (0, 0, srcWidth, srcHeight) of the picture onto the client
// rectangle (0, 0, dstWidth, dstHeight) with a plain copy.
void StretchTitlePicture(PaintContext* paint, TitlePicture* picture, int srcWidth, int srcHeight,
                         int dstWidth, int dstHeight);

// Cursor position in the window's client coordinates.
void GetCursorClientPosition(Window* window, int* x, int* y);
void ShowCursor(bool show);

// Opens a document with the desktop's handler ("open"); the result is not reported.
void OpenDocument(Window* owner, const char* path);

// --- Modal dialogs ----------------------------------------------------------------------

// Runs dialog `dialogId` of the game's dialog definitions modally over owner; returns the
// value given to EndDialog. The procedure receives kMsgInitDialog first, then kMsgCommand
// with the control id in the low 16 bits of wParam for every click. Escape and the close
// box send command 2.
intptr_t RunModalDialog(int dialogId, Window* owner, DialogProcFn procedure);
void EndDialog(Dialog* dialog, intptr_t result);
void CheckDialogButton(Dialog* dialog, int controlId, bool checked);
bool IsDialogButtonChecked(Dialog* dialog, int controlId);
// What the program changes while a dialog is open: a control's text (UTF-8), whether it can
// be used, whether it is shown, and a picture control's picture (width x height x 3 bytes of
// R, G, B, the top row first; nullptr takes it away and frees it).
void SetDialogItemText(Dialog* dialog, int controlId, const char* text);
// An edit field's text, UTF-8, cut to capacity.
void GetDialogItemText(Dialog* dialog, int controlId, char* text, size_t capacity);
void EnableDialogItem(Dialog* dialog, int controlId, bool enabled);
void ShowDialogItem(Dialog* dialog, int controlId, bool shown);
void SetDialogItemPicture(Dialog* dialog, int controlId, const uint8_t* rgb, int width, int height);

// --- The game window and its OpenGL context -------------------------------------------

// Settings the renderer reads once, when it is loaded: called first in main, before any
// window system starts.
void PrepareRenderer();

void SaveDisplayMode();
// A temporary fullscreen switch to exactly width x height x bits. True on success.
bool ChangeToFullscreenMode(int width, int height, int bits);
// Undoes the switch: the registry's default mode, then the saved one.
void RestoreDisplayMode();
// Own device context per window, redraw on size change, no background, no menu.
bool RegisterGameClass(const char* className, WindowProcFn procedure);
// Creates the game window with a client area of width x height: popup in fullscreen,
// otherwise caption + system menu + minimise box (not resizable). Not shown yet.
Window* CreateGameWindow(const char* className, const char* title, int width, int height,
                         bool fullscreen);
bool GetGLDeviceContext(Window* window);
// Chooses the pixel format that best matches RGBA, double buffer, `bits` colour bits and a
// 16-bit depth buffer; returns 0 when there is none.
int ChooseGLPixelFormat(int bits);
bool SetGLPixelFormat(int format);
bool CreateGLContext();
bool MakeGLContextCurrent();
bool ReleaseGLContextCurrent();
bool DeleteGLContext();
bool ReleaseGLDeviceContext(Window* window);
// Shows the window, brings it to the foreground and gives it the keyboard focus.
void ShowGameWindow(Window* window);
void SwapGLBuffers();

// A hidden window with a current OpenGL context of width x height, for tests and tools
// that render without showing anything. False when no context can be made.
bool CreateHiddenGLContext(int width, int height);
void DestroyHiddenGLContext();

} // namespace plat
