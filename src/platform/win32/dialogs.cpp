// Modal dialogs from the executable's dialog templates: the real dialog manager, with the
// handler's commands and the buttons' final states taken as the dialog ends.
#include <windows.h>

#include "platform/win32/module.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

// State of one dialog run. It lives on RunModalDialog's stack, and the window holds a bare pointer
// to it, so it is valid only while DialogBoxParamA has not returned.
struct RunningDialog {
    plat::DialogHandlerFn handler = nullptr;
    const DialogResource* resource = nullptr;
    plat::DialogResult result;
    // Set by the first EndDialog, so that a second call does not add the checked buttons to the
    // result again.
    bool ended = false;
};

// Gives null until WM_INITDIALOG has stored the pointer; the dialog manager sends messages such as
// WM_SETFONT before that.
RunningDialog* RunningOf(HWND hwnd) {
    return reinterpret_cast<RunningDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before the handler runs: the handler may call EndDialog at once, which finds its
        // RunningDialog here.
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        RunningOf(hwnd)->handler(win32::DialogFromHwnd(hwnd), plat::DialogEventKind::Init, 0);
        // TRUE lets the dialog manager give the focus to the first control itself.
        return TRUE;
    }
    RunningDialog* running = RunningOf(hwnd);
    if (!running || message != WM_COMMAND) {
        return FALSE;
    }
    // The low word is the control's id. The notification code in the high word is dropped, so the
    // handler is called for any notification a control sends by WM_COMMAND, not just clicks.
    running->handler(win32::DialogFromHwnd(hwnd), plat::DialogEventKind::Command, LOWORD(wParam));
    return running->ended ? TRUE : FALSE;
}

bool IsCheckable(ControlKind kind) {
    return kind == ControlKind::AutoCheckBox || kind == ControlKind::AutoRadioButton;
}

} // namespace

namespace plat {

// Blocks until the dialog ends. A null handler or an id that FindDialog does not know returns the
// default result with no window shown.
DialogResult RunModalDialog(int dialogId, Window* owner, DialogHandlerFn handler) {
    RunningDialog running;
    running.handler = handler;
    running.resource = FindDialog(dialogId);
    if (!handler || !running.resource) {
        return running.result;
    }
    const INT_PTR ended =
        DialogBoxParamA(win32::ModuleInstance(), MAKEINTRESOURCEA(dialogId), win32::ToHwnd(owner),
                        DialogProcedure, reinterpret_cast<LPARAM>(&running));
    // The value given to EndDialog, or DialogBoxParamA's own -1 when the dialog could not be
    // created.
    running.result.endedWith = static_cast<int>(ended);
    return running.result;
}

// Reads the buttons here because their windows are gone once DialogBoxParamA returns. The system
// call only marks the dialog to close, so the handler that called this still runs to its end.
void EndDialog(Dialog* dialog, int result) {
    const HWND hwnd = win32::ToHwnd(dialog);
    RunningDialog* running = RunningOf(hwnd);
    if (running && !running->ended) {
        running->ended = true;
        DialogResult& out = running->result;
        for (int i = 0; i < running->resource->controlCount; ++i) {
            const ControlResource& control = running->resource->controls[i];
            // Ids are listed in the template's order; once kMaxChecked are stored, further checked
            // buttons are left out.
            if (IsCheckable(control.kind) && out.checkedCount < DialogResult::kMaxChecked &&
                IsDlgButtonChecked(hwnd, control.id) == BST_CHECKED) {
                out.checked[out.checkedCount++] = control.id;
            }
        }
    }
    ::EndDialog(hwnd, result);
}

void CheckDialogButton(Dialog* dialog, int control, bool checked) {
    CheckDlgButton(win32::ToHwnd(dialog), control, checked ? BST_CHECKED : BST_UNCHECKED);
}

void SetDialogItemText(Dialog* dialog, int control, const char* text) {
    wchar_t wide[win32::kWideTextCapacity];
    // Null text clears the control, and text that is malformed or too long for the buffer shows as
    // empty rather than in part.
    if (!win32::Utf8ToWide(text ? text : "", wide, win32::kWideTextCapacity)) {
        wide[0] = L'\0';
    }
    SetDlgItemTextW(win32::ToHwnd(dialog), control, wide);
}

void GetDialogItemText(Dialog* dialog, int control, char* text, size_t capacity) {
    wchar_t wide[win32::kWideTextCapacity];
    if (capacity == 0) {
        return;
    }
    text[0] = '\0';
    // A text that does not fit in capacity makes the conversion return 0, perhaps with part of it
    // written and no terminator; the caller then gets an empty string. An empty control also gives
    // an empty string.
    if (GetDlgItemTextW(win32::ToHwnd(dialog), control, wide, win32::kWideTextCapacity) > 0 &&
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, static_cast<int>(capacity), nullptr,
                            nullptr) == 0) {
        text[0] = '\0';
    }
}

void EnableDialogItem(Dialog* dialog, int control, bool enabled) {
    EnableWindow(GetDlgItem(win32::ToHwnd(dialog), control), enabled ? TRUE : FALSE);
}

void ShowDialogItem(Dialog* dialog, int control, bool shown) {
    ShowWindow(GetDlgItem(win32::ToHwnd(dialog), control), shown ? SW_SHOW : SW_HIDE);
}

// Copies the pixels into a new bitmap, so rgb need not outlive the call. Null pixels or a size of
// zero or less sends a null bitmap, which takes the picture away.
void SetDialogItemPicture(Dialog* dialog, int control, const uint8_t* rgb, int width, int height) {
    HBITMAP bitmap = nullptr;
    if (rgb && width > 0 && height > 0) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            // Bitmap rows are padded to four bytes, while the source rows are packed: a width of 5
            // takes 15 bytes in rgb and (15 + 3) & ~3 = 16 in the bitmap.
            const int stride = (width * 3 + 3) & ~3;
            for (int y = 0; y < height; ++y) {
                uint8_t* row = static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride;
                const uint8_t* from = rgb + static_cast<size_t>(y) * width * 3;
                for (int x = 0; x < width; ++x) {
                    row[x * 3] = from[x * 3 + 2]; // B, G, R
                    row[x * 3 + 1] = from[x * 3 + 1];
                    row[x * 3 + 2] = from[x * 3];
                }
            }
        }
    }
    // The control does not own its bitmap: the one it gives back is ours to free.
    const HBITMAP old = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(win32::ToHwnd(dialog), control, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(bitmap)));
    if (old && old != bitmap) {
        DeleteObject(old);
    }
    InvalidateRect(GetDlgItem(win32::ToHwnd(dialog), control), nullptr, TRUE);
}

} // namespace plat
