// The module handle, the clock and message boxes on Win32.
#include <windows.h>

#include <cstdio>

#include "platform/system.h"
#include "platform/win32/module.h"

namespace win32 {

namespace {
HINSTANCE moduleInstance = nullptr;
}

HINSTANCE ModuleInstance() {
    return moduleInstance ? moduleInstance : GetModuleHandleA(nullptr);
}

void SetModuleInstance(HINSTANCE instance) {
    moduleInstance = instance;
}

} // namespace win32

namespace plat {

uint32_t MillisecondClock() {
    return timeGetTime();
}

void BeginFineTimer() {
    timeBeginPeriod(1);
}

void EndFineTimer() {
    timeEndPeriod(1);
}

void UseParentConsole() {
    // Redirected output (a pipe, a file) already has somewhere to go.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE &&
        GetFileType(output) != FILE_TYPE_UNKNOWN) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        SetConsoleOutputCP(CP_UTF8);
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

MessageAnswer ShowMessageBox(const char* text, const char* caption, MessageKind kind) {
    // The text may hold a path with any characters: show it as the UTF-8 it is.
    wchar_t wideText[win32::kWideTextCapacity];
    wchar_t wideCaption[256];
    win32::Utf8ToWide(text ? text : "", wideText, win32::kWideTextCapacity);
    win32::Utf8ToWide(caption ? caption : "", wideCaption, 256);
    UINT style = MB_OK | MB_ICONEXCLAMATION;
    switch (kind) {
    case MessageKind::Problem:
        break;
    case MessageKind::Information:
        style = MB_OK | MB_ICONINFORMATION;
        break;
    case MessageKind::Fatal:
        style = MB_OK | MB_ICONSTOP;
        break;
    case MessageKind::Question:
        style = MB_YESNO | MB_ICONWARNING;
        break;
    }
    switch (MessageBoxW(nullptr, wideText, wideCaption, style)) {
    case IDOK:
        return MessageAnswer::Ok;
    case IDYES:
        return MessageAnswer::Yes;
    case IDNO:
        return MessageAnswer::No;
    default:
        return MessageAnswer::NotShown;
    }
}

} // namespace plat
