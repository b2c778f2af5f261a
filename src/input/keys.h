// The game's key codes: what a key-down or key-up event names (platform/window.h), and the
// index of the key's state in the game's key table. Every back end turns its system's keys into
// these; a key without a code is not heard. A letter's code is its capital, a digit's its
// character; a key's code does not change with Shift or the keyboard's layout.
//
// The numbers are those of the PC keyboard codes the game has always used: every code fits
// the table, and the Windows back end needs only to keep the keys the game has (IsGameKey).
#pragma once

#include <cstdint>

constexpr int kKeyCount = 256; // codes are 1 .. kKeyCount - 1; 0 is no key

constexpr int kKeyBackspace = 0x08;
constexpr int kKeyTab = 0x09;
constexpr int kKeyEnter = 0x0D; // either Return key
constexpr int kKeyShift = 0x10; // either Shift key
constexpr int kKeyControl = 0x11;
constexpr int kKeyAlt = 0x12; // the menu key of the window system: never sent on its own
constexpr int kKeyPause = 0x13;
constexpr int kKeyCapsLock = 0x14;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeySpace = 0x20;
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeyPrintScreen = 0x2C;
constexpr int kKeyInsert = 0x2D;
constexpr int kKeyDelete = 0x2E;
constexpr int kKeyDigit0 = '0'; // '0' .. '9'
constexpr int kKeyA = 'A';      // 'A' .. 'Z'
constexpr int kKeyD = 'D';
constexpr int kKeyF = 'F';
constexpr int kKeyP = 'P';
constexpr int kKeyQ = 'Q';
constexpr int kKeyR = 'R';
constexpr int kKeyS = 'S';
constexpr int kKeyW = 'W';
constexpr int kKeyZ = 'Z';
constexpr int kKeySystemLeft = 0x5B; // the keys with the system's logo
constexpr int kKeySystemRight = 0x5C;
constexpr int kKeyContextMenu = 0x5D;
constexpr int kKeyPad0 = 0x60; // the number pad's digits with Num Lock on, 0 .. 9
constexpr int kKeyPadMultiply = 0x6A;
constexpr int kKeyPadAdd = 0x6B;
constexpr int kKeyPadSubtract = 0x6D;
constexpr int kKeyPadDecimal = 0x6E;
constexpr int kKeyPadDivide = 0x6F;
constexpr int kKeyF1 = 0x70;  // F1 .. F24
constexpr int kKeyF10 = 0x79; // the window system's menu key too: never sent on its own
constexpr int kKeyF24 = 0x87;
constexpr int kKeyNumLock = 0x90;
constexpr int kKeyScrollLock = 0x91;
// The punctuation keys, named after what they type on a US keyboard.
constexpr int kKeySemicolon = 0xBA;
constexpr int kKeyEquals = 0xBB;
constexpr int kKeyComma = 0xBC;
constexpr int kKeyMinus = 0xBD;
constexpr int kKeyPeriod = 0xBE;
constexpr int kKeySlash = 0xBF;
constexpr int kKeyGrave = 0xC0;
constexpr int kKeyLeftBracket = 0xDB;
constexpr int kKeyBackslash = 0xDC;
constexpr int kKeyRightBracket = 0xDD;
constexpr int kKeyApostrophe = 0xDE;

constexpr int KeyOfLetter(char capital) {
    return capital;
}
constexpr int KeyOfFunction(int n) { // F1 .. F24
    return kKeyF1 + n - 1;
}

// True for every code above: the keys a back end may send.
constexpr bool IsGameKey(int code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
        (code >= kKeyPad0 && code <= kKeyPad0 + 9) || (code >= kKeyF1 && code <= kKeyF24) ||
        (code >= kKeySpace && code <= kKeyDown) ||
        (code >= kKeyPadMultiply && code <= kKeyPadDivide && code != 0x6C) ||
        (code >= kKeySemicolon && code <= kKeyGrave) ||
        (code >= kKeyLeftBracket && code <= kKeyApostrophe)) {
        return true;
    }
    switch (code) {
    case kKeyBackspace:
    case kKeyTab:
    case kKeyEnter:
    case kKeyShift:
    case kKeyControl:
    case kKeyAlt:
    case kKeyPause:
    case kKeyCapsLock:
    case kKeyEscape:
    case kKeyPrintScreen:
    case kKeyInsert:
    case kKeyDelete:
    case kKeySystemLeft:
    case kKeySystemRight:
    case kKeyContextMenu:
    case kKeyNumLock:
    case kKeyScrollLock:
        return true;
    default:
        return false;
    }
}
