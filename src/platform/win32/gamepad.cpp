// The game pad on Windows: XInput's first connected pad. The XInput DLL is loaded when first
// needed, whichever of its versions the system has, so that the game starts without any.
#include "platform/win32/xinput_pad.h"

namespace win32 {

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD userIndex, XINPUT_STATE* state);

constexpr DWORD kPadSlots = 4;
// A read of an empty slot can cost milliseconds: without a pad, look again once a second.
constexpr ULONGLONG kLookAgainMs = 1000;

GetStateFn gGetState = nullptr;
bool gLoadTried = false;
DWORD gSlot = kPadSlots; // the pad being read; kPadSlots when none
ULONGLONG gNextLook = 0;
DWORD gOtherSlots[plat::kOtherPads] = {kPadSlots, kPadSlots, kPadSlots};
ULONGLONG gOtherNextLook[plat::kOtherPads] = {};

bool SlotTaken(DWORD slot) {
    if (slot == gSlot) {
        return true;
    }
    for (DWORD other : gOtherSlots) {
        if (other == slot) {
            return true;
        }
    }
    return false;
}

GetStateFn LoadXInput() {
    if (gLoadTried) {
        return gGetState;
    }
    gLoadTried = true;
    const wchar_t* const names[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};
    for (const wchar_t* name : names) {
        // Only the system's own copy; systems without the flag search the usual way.
        HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
            module = LoadLibraryW(name);
        }
        if (!module) {
            continue;
        }
        FARPROC proc = GetProcAddress(module, "XInputGetState");
        if (proc) {
            gGetState = reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(proc));
            return gGetState;
        }
        FreeLibrary(module);
    }
    return nullptr;
}

int32_t StickUpNegative(SHORT y) {
    return y == -32768 ? 32767 : -static_cast<int32_t>(y);
}

int32_t TriggerRange(BYTE value) {
    return static_cast<int32_t>(value) * 32767 / 255;
}

} // namespace

plat::GamepadState PadStateFromXInput(const XINPUT_GAMEPAD& pad) {
    plat::GamepadState state;
    state.leftX = pad.sThumbLX;
    state.leftY = StickUpNegative(pad.sThumbLY);
    state.rightX = pad.sThumbRX;
    state.rightY = StickUpNegative(pad.sThumbRY);
    state.leftTrigger = TriggerRange(pad.bLeftTrigger);
    state.rightTrigger = TriggerRange(pad.bRightTrigger);
    if (pad.wButtons & XINPUT_GAMEPAD_START) {
        state.buttons |= plat::kPadButtonStart;
    }
    if (pad.wButtons & XINPUT_GAMEPAD_BACK) {
        state.buttons |= plat::kPadButtonBack;
    }
    return state;
}

} // namespace win32

namespace plat {

bool GamepadRead(GamepadState* state) {
    using namespace win32;
    *state = GamepadState{};
    GetStateFn getState = LoadXInput();
    if (!getState) {
        return false;
    }
    XINPUT_STATE reading = {};
    if (gSlot < kPadSlots) {
        if (getState(gSlot, &reading) == ERROR_SUCCESS) {
            *state = PadStateFromXInput(reading.Gamepad);
            return true;
        }
        gSlot = kPadSlots; // pulled out: look for another at once
        gNextLook = 0;
    }
    const ULONGLONG now = GetTickCount64();
    if (now < gNextLook) {
        return false;
    }
    gNextLook = now + kLookAgainMs;
    for (DWORD slot = 0; slot < kPadSlots; ++slot) {
        if (getState(slot, &reading) == ERROR_SUCCESS) {
            gSlot = slot;
            *state = PadStateFromXInput(reading.Gamepad);
            return true;
        }
    }
    return false;
}

bool GamepadReadOther(int other, GamepadState* state) {
    using namespace win32;
    *state = GamepadState{};
    GetStateFn getState = LoadXInput();
    if (!getState || other < 1 || other > kOtherPads) {
        return false;
    }
    DWORD& slot = gOtherSlots[other - 1];
    XINPUT_STATE reading = {};
    if (slot < kPadSlots) {
        if (getState(slot, &reading) == ERROR_SUCCESS) {
            *state = PadStateFromXInput(reading.Gamepad);
            return true;
        }
        slot = kPadSlots;
        gOtherNextLook[other - 1] = 0;
    }
    const ULONGLONG now = GetTickCount64();
    if (now < gOtherNextLook[other - 1]) {
        return false;
    }
    gOtherNextLook[other - 1] = now + kLookAgainMs;
    for (DWORD s = 0; s < kPadSlots; ++s) {
        if (!SlotTaken(s) && getState(s, &reading) == ERROR_SUCCESS) {
            slot = s;
            *state = PadStateFromXInput(reading.Gamepad);
            return true;
        }
    }
    return false;
}

void GamepadClose() {
    // XInput keeps no handle per pad; the next read looks for one again.
    win32::gSlot = win32::kPadSlots;
    win32::gNextLook = 0;
    for (int n = 0; n < plat::kOtherPads; ++n) {
        win32::gOtherSlots[n] = win32::kPadSlots;
        win32::gOtherNextLook[n] = 0;
    }
}

int GamepadAddMappings(const char*, size_t) {
    return 0; // XInput pads share one layout
}

} // namespace plat
