// The resources linked into the Windows executable, read back from this very executable and
// compared with the tables they are written from, so the two cannot drift apart.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resources.h"
#include "platform/window.h"

namespace {

// Reads a classic DLGTEMPLATE with bounds checks; any overrun marks it bad.
class TemplateReader {
public:
    // Reads from the front of a block it does not own; the block must outlive the reader.
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }

    // Takes two bytes, the low one first: 0x34 0x12 gives 0x1234. Past the end it gives 0, stays
    // where it is and clears ok_ for good, so a caller may read on and ask ok() once at the end.
    uint16_t Word() {
        // Aligning can carry pos_ beyond size_. Adding on the left still catches that, where size_
        // - pos_ would wrap round to a huge number.
        if (pos_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t Dword() {
        // The low half is read in a statement of its own, because C++ does not fix which side of |
        // is evaluated first.
        const uint32_t low = Word();
        return low | (static_cast<uint32_t>(Word()) << 16);
    }
    // Coordinates are signed: 0xFFFF becomes -1.
    int16_t Short() { return static_cast<int16_t>(Word()); }
    // Rounds up to a multiple of four, counted from the template's start: 46 becomes 48, and 48
    // stays.
    void AlignDword() { pos_ = (pos_ + 3) & ~size_t{3}; }

    // A name or ordinal: 0xFFFF then the ordinal, or a zero-terminated UTF-16 text.
    void NameOrOrdinal(std::string& text, int& ordinal) {
        text.clear();
        // -1 means that no ordinal was given. A lone zero word therefore leaves an empty text and
        // -1, which is how an absent field reads.
        ordinal = -1;
        uint16_t first = Word();
        if (first == 0xFFFF) {
            ordinal = Word();
            return;
        }
        // Stops at the terminator or at an overrun, so a text without an end cannot loop forever.
        while (ok_ && first != 0) {
            text += first < 0x80 ? static_cast<char>(first) : '?';
            first = Word();
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Builds the style a control must have in the template: a base common to all kinds, the bits of
// its kind, then the tab stop and group flags. The result is compared whole, so a stray bit fails
// as well as a missing one.
uint32_t ExpectedControlStyle(const ControlResource& control) {
    uint32_t style = WS_CHILD | WS_VISIBLE;
    switch (control.kind) {
    case ControlKind::StaticIcon:
        style |= SS_ICON;
        break;
    case ControlKind::StaticText:
        // SS_LEFT is zero, as are BS_PUSHBUTTON and ES_LEFT; they add no bits and only spell out
        // the kind.
        style |= SS_LEFT;
        break;
    case ControlKind::StaticTextNoPrefix:
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    case ControlKind::PushButton:
        style |= BS_PUSHBUTTON;
        break;
    case ControlKind::DefaultPushButton:
        style |= BS_DEFPUSHBUTTON;
        break;
    case ControlKind::AutoCheckBox:
        style |= BS_AUTOCHECKBOX;
        break;
    case ControlKind::AutoRadioButton:
        style |= BS_AUTORADIOBUTTON;
        break;
    case ControlKind::GroupBox:
        style |= BS_GROUPBOX;
        break;
    case ControlKind::StaticPicture:
        style |= SS_BITMAP;
        break;
    case ControlKind::EditText:
        style |= ES_LEFT | ES_AUTOHSCROLL | WS_BORDER;
        break;
    }
    if (control.flags & kControlTabStop) {
        style |= WS_TABSTOP;
    }
    if (control.flags & kControlGroup) {
        style |= WS_GROUP;
    }
    return style;
}

// These kinds share the window class Static and differ only in their style bits.
bool IsStaticKind(ControlKind kind) {
    return kind == ControlKind::StaticIcon || kind == ControlKind::StaticText ||
           kind == ControlKind::StaticTextNoPrefix || kind == ControlKind::StaticPicture;
}

TEST(Win32Resources, StringsMatchTheTable) {
    for (int i = 0; i < kStringCount; ++i) {
        char text[101] = {};
        const int length = plat::LoadGameString(kStrings[i].id, text, sizeof text);
        EXPECT_STREQ(text, kStrings[i].text) << "string " << kStrings[i].id;
        EXPECT_EQ(length, static_cast<int>(std::strlen(kStrings[i].text)));
    }
    // A short buffer is cut and still terminated, as the shell's 100-character buffers rely on.
    char shortBuffer[5] = {'x', 'x', 'x', 'x', 'x'};
    // The buffer starts full of x, so a missing terminator would show. Five bytes leave room for
    // four characters and the zero.
    plat::LoadGameString(kStringWindowTitle, shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "Trol");
}

TEST(Win32Resources, MenuMatchesTheTable) {
    const HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMenuLauncher));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), kLauncherMenu.popupCount);
    for (int p = 0; p < kLauncherMenu.popupCount; ++p) {
        char text[64] = {};
        GetMenuStringA(menu, p, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, kLauncherMenu.popups[p]);
        const HMENU popup = GetSubMenu(menu, p);
        ASSERT_NE(popup, nullptr);
        // The table keeps the items of all popups in one list, so the place within this popup is
        // counted apart from i, and only for items that belong to it.
        int position = 0;
        for (int i = 0; i < kLauncherMenu.itemCount; ++i) {
            const MenuItemResource& item = kLauncherMenu.items[i];
            if (item.popup != p) {
                continue;
            }
            SCOPED_TRACE(item.text ? item.text : "separator");
            // For a position that does not exist GetMenuState gives all bits set, so a missing
            // text item fails as a separator.
            const UINT state = GetMenuState(popup, position, MF_BYPOSITION);
            if (item.text) {
                EXPECT_FALSE(state & MF_SEPARATOR);
                GetMenuStringA(popup, position, text, sizeof text, MF_BYPOSITION);
                EXPECT_STREQ(text, item.text);
                EXPECT_EQ(GetMenuItemID(popup, position), static_cast<UINT>(item.command));
            } else {
                EXPECT_TRUE(state & MF_SEPARATOR);
            }
            ++position;
        }
        // Catches items the popup has beyond those of the table, which the loop never looks at.
        EXPECT_EQ(GetMenuItemCount(popup), position);
    }
    // A menu that belongs to no window is not freed by Windows along with one.
    DestroyMenu(menu);
}

TEST(Win32Resources, AcceleratorsAreAltCharactersOfTheTable) {
    const HACCEL table =
        LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kAcceleratorTable));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8] = {};
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), kAcceleratorCount);
    for (int i = 0; i < kAcceleratorCount; ++i) {
        EXPECT_EQ(entries[i].key, static_cast<WORD>(kAccelerators[i].key));
        EXPECT_EQ(entries[i].cmd, static_cast<WORD>(kAccelerators[i].command));
        EXPECT_TRUE(entries[i].fVirt & FALT);
        EXPECT_FALSE(entries[i].fVirt & FVIRTKEY) << "a character, not a virtual key";
    }
    DestroyAcceleratorTable(table);
}

// The handler is given nothing but the event, so what it saw is kept here and reset before each
// case.
uint32_t commandsSeen = 0;
int lastCommand = 0;
void CommandRecorder(const plat::Event& event) {
    if (event.kind == plat::EventKind::Command) {
        ++commandsSeen;
        lastCommand = event.command;
    }
}

// Alt+? and Alt+/ reach the game as the About command through the loop's accelerators.
TEST(Win32Resources, AltCharacterTranslatesToTheAboutCommand) {
    plat::LauncherConfig config;
    config.title = "accelerators";
    config.handler = CommandRecorder;
    plat::Window* window = plat::OpenLauncher(config);
    ASSERT_NE(window, nullptr);
    // Clears away the messages of the opening, so that each case below sees only its own.
    while (plat::DispatchNextEvent()) {
    }
    const struct {
        UINT message;
        char key;
        bool takes;
    } cases[] = {
        {WM_SYSCHAR, '?', true},
        {WM_SYSCHAR, '/', true},
        {WM_CHAR, '?', false}, // without Alt
        {WM_SYSCHAR, 'x', false},
    };
    BYTE keyboard[256] = {};
    // Starts from the real state of the keys, so that only Alt is changed.
    GetKeyboardState(keyboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + (c.message == WM_SYSCHAR ? " with Alt" : ""));
        // Alt is held for a system character, as it is when the user types one.
        keyboard[VK_MENU] = c.message == WM_SYSCHAR ? 0x80 : 0;
        // Must come before the message is handled, as the accelerator's Alt is looked up in the
        // keyboard state. 0x80 is the bit that marks a key as held.
        SetKeyboardState(keyboard);
        commandsSeen = 0;
        lastCommand = 0;
        PostMessageA(reinterpret_cast<HWND>(window), c.message, static_cast<WPARAM>(c.key),
                     c.message == WM_SYSCHAR ? 0x20000001 : 1); // Alt context bit
        while (plat::DispatchNextEvent()) {
        }
        // Exactly one command for a match: a key that fired twice would fail as well as one that
        // did nothing.
        EXPECT_EQ(commandsSeen, c.takes ? 1u : 0u);
        if (c.takes) {
            EXPECT_EQ(lastCommand, kCommandAbout);
        }
    }
    // Lets go of Alt, or later tests on this thread would run with it held.
    keyboard[VK_MENU] = 0;
    SetKeyboardState(keyboard);
    plat::CloseLauncher(window);
    while (plat::DispatchNextEvent()) {
    }
}

class Win32DialogTemplate : public ::testing::TestWithParam<const DialogResource*> {};

// Reads the template strictly from front to back, in the order Windows lays it out: the header,
// then each control. Every field has to be read even where its value matters little, because a
// skipped one would shift all that follow.
TEST_P(Win32DialogTemplate, MatchesTheTable) {
    const DialogResource& dialog = *GetParam();
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(dialog.id), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    TemplateReader r(static_cast<const uint8_t*>(LockResource(loaded)),
                     SizeofResource(module, found));

    const uint32_t style = r.Dword();
    // The font bit is set apart and required on its own: only with it do the font's size and face
    // follow the caption.
    EXPECT_EQ(style & ~static_cast<uint32_t>(DS_SETFONT),
              static_cast<uint32_t>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    ASSERT_TRUE(style & DS_SETFONT);
    EXPECT_EQ(r.Dword(), 0u); // extended style
    // The loop below reads as many controls as the table has, so a different count ends the test
    // here.
    ASSERT_EQ(r.Word(), dialog.controlCount);
    EXPECT_EQ(r.Short(), dialog.x);
    EXPECT_EQ(r.Short(), dialog.y);
    EXPECT_EQ(r.Short(), dialog.width);
    EXPECT_EQ(r.Short(), dialog.height);
    std::string text;
    int ordinal = 0;
    // The menu and the class are both absent, which gives the dialog no menu and the standard
    // dialog class.
    r.NameOrOrdinal(text, ordinal); // menu
    EXPECT_TRUE(text.empty() && ordinal < 0);
    r.NameOrOrdinal(text, ordinal); // class
    EXPECT_TRUE(text.empty() && ordinal < 0);
    r.NameOrOrdinal(text, ordinal);
    EXPECT_EQ(text, dialog.caption);
    EXPECT_EQ(r.Word(), dialog.fontPoints);
    r.NameOrOrdinal(text, ordinal);
    EXPECT_EQ(text, dialog.fontFace);

    for (int i = 0; i < dialog.controlCount; ++i) {
        const ControlResource& c = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(c.id) + ")");
        // Each control starts on a four-byte boundary, while the texts before it may end on any
        // even offset.
        r.AlignDword();
        EXPECT_EQ(r.Dword(), ExpectedControlStyle(c));
        EXPECT_EQ(r.Dword(), 0u);
        EXPECT_EQ(r.Short(), c.x);
        EXPECT_EQ(r.Short(), c.y);
        EXPECT_EQ(r.Short(), c.width);
        EXPECT_EQ(r.Short(), c.height);
        // The template keeps 16 bits of the id, so an id of -1 is stored as 0xFFFF.
        EXPECT_EQ(r.Word(), static_cast<uint16_t>(c.id));
        r.NameOrOrdinal(text, ordinal);
        const bool edit = c.kind == ControlKind::EditText;
        // The class may be stored as a number or by name, and both are accepted: 0x0080 is Button,
        // 0x0081 Edit and 0x0082 Static. Names are compared without regard to case, as Windows
        // does.
        if (ordinal >= 0) {
            EXPECT_EQ(ordinal, edit ? 0x0081 : IsStaticKind(c.kind) ? 0x0082 : 0x0080);
        } else {
            EXPECT_STRCASEEQ(text.c_str(), edit                   ? "Edit"
                                           : IsStaticKind(c.kind) ? "Static"
                                                                  : "Button");
        }
        r.NameOrOrdinal(text, ordinal);
        // An icon control has the icon's resource number where the others have their text.
        if (c.kind == ControlKind::StaticIcon) {
            EXPECT_EQ(ordinal, c.iconId);
        } else {
            EXPECT_EQ(text, c.text);
        }
        const uint16_t extra = r.Word();
        // The count is in bytes and the reader takes words, so 4 bytes mean two reads; with 0
        // nothing is skipped.
        for (uint16_t b = 0; b < extra / 2; ++b) {
            r.Word();
        }
        ASSERT_TRUE(r.ok()) << "the template ends early";
    }
    EXPECT_TRUE(r.ok());
}

// Each dialog becomes a test of its own, so a mismatch in one does not hide the others.
INSTANTIATE_TEST_SUITE_P(AboutAndOptions, Win32DialogTemplate,
                         ::testing::Values(&kAboutDialog, &kOptionsDialog, &kVillageDialog,
                                           &kControlsDialog, &kJoinDialog, &kHostDialog));

TEST(Win32Resources, IconsAreInTheExecutable) {
    for (int id : {kIconLarge, kIconSmall}) {
        EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)), nullptr)
            << "icon " << id;
    }
}

} // namespace
#endif
