// Writes the Windows resource script from the game's resource tables, so that the menu,
// accelerators, dialogs and strings of the executable are the ones the Linux build shows.
//
//   rcgen <out.rc> <media folder>
//
// The icons come from the media folder; when they are not there yet, a plain fallback icon
// is written beside the script so that the build still links.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "core/bytes.h"

namespace {

// A resource-script string literal: quotes doubled, backslashes escaped, control characters
// as octal escapes.
std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

bool FileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

// A 32 x 32, 24-bit icon: a blue field with a white diagonal band, so a missing icon is
// visibly a placeholder.
bool WriteFallbackIcon(const std::string& path) {
    constexpr int kSize = 32;
    constexpr uint32_t kXorBytes = kSize * kSize * 3;
    constexpr uint32_t kAndBytes = kSize * 4; // 1 bit per pixel, rows padded to 4 bytes
    constexpr uint32_t kImageBytes = 40 + kXorBytes + kAndBytes;
    std::vector<uint8_t> data;
    AppendLe16(data, 0); // reserved
    AppendLe16(data, 1); // icon
    AppendLe16(data, 1); // one image
    data.push_back(kSize);
    data.push_back(kSize);
    data.push_back(0); // no palette
    data.push_back(0);
    AppendLe16(data, 1);  // planes
    AppendLe16(data, 24); // bits
    AppendLe32(data, kImageBytes);
    AppendLe32(data, 22); // offset of the image
    AppendLe32(data, 40);
    AppendLe32(data, kSize);
    AppendLe32(data, kSize * 2); // colour and mask rows
    AppendLe16(data, 1);
    AppendLe16(data, 24);
    for (int i = 0; i < 6; ++i) {
        AppendLe32(data, 0);
    }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool band = x - y < 4 && y - x < 4;
            data.push_back(band ? 0xFF : 0xC0); // blue
            data.push_back(band ? 0xFF : 0x40); // green
            data.push_back(band ? 0xFF : 0x20); // red
        }
    }
    data.insert(data.end(), kAndBytes, 0); // fully opaque
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// The icon file for one id: the media folder's, else a fallback beside the script.
bool IconPath(int id, const std::string& media, const std::string& scriptFolder,
              std::string& path) {
    path = media + "/icon" + std::to_string(id) + ".ico";
    if (FileExists(path)) {
        return true;
    }
    path = scriptFolder + "/icon" + std::to_string(id) + "-fallback.ico";
    if (!WriteFallbackIcon(path)) {
        std::fprintf(stderr, "rcgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

const char* KindStatement(ControlKind kind) {
    switch (kind) {
    case ControlKind::StaticIcon:
    case ControlKind::StaticPicture:
        return "CONTROL";
    case ControlKind::StaticText:
    case ControlKind::StaticTextNoPrefix:
        return "LTEXT";
    case ControlKind::PushButton:
        return "PUSHBUTTON";
    case ControlKind::DefaultPushButton:
        return "DEFPUSHBUTTON";
    case ControlKind::AutoCheckBox:
        return "AUTOCHECKBOX";
    case ControlKind::AutoRadioButton:
        return "AUTORADIOBUTTON";
    case ControlKind::GroupBox:
        return "GROUPBOX";
    case ControlKind::EditText:
        return "EDITTEXT";
    }
    return "LTEXT";
}

// The styles each statement carries on its own: the table's flags are stated in full, and
// defaults that the table does not ask for are taken away, so the template holds exactly the
// table's flags whatever the resource compiler's defaults are.
std::string ControlStyle(const ControlResource& control) {
    std::vector<std::string> parts;
    if (control.kind == ControlKind::StaticIcon) {
        parts.push_back("SS_ICON");
    }
    if (control.kind == ControlKind::StaticPicture) {
        parts.push_back("SS_BITMAP");
    }
    if (control.kind == ControlKind::StaticTextNoPrefix) {
        parts.push_back("SS_NOPREFIX");
    }
    if (control.kind == ControlKind::EditText) {
        parts.push_back("ES_AUTOHSCROLL");
        parts.push_back("WS_BORDER");
    }
    parts.push_back((control.flags & kControlGroup) ? "WS_GROUP" : "NOT WS_GROUP");
    parts.push_back((control.flags & kControlTabStop) ? "WS_TABSTOP" : "NOT WS_TABSTOP");
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += " | ";
        }
        out += part;
    }
    return out;
}

void WriteDialog(FILE* f, const DialogResource& dialog) {
    std::fprintf(f, "%d DIALOG %d, %d, %d, %d\n", dialog.id, dialog.x, dialog.y, dialog.width,
                 dialog.height);
    std::fprintf(f, "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n");
    std::fprintf(f, "CAPTION %s\n", Quote(dialog.caption).c_str());
    std::fprintf(f, "FONT %d, %s\n", dialog.fontPoints, Quote(dialog.fontFace).c_str());
    std::fprintf(f, "BEGIN\n");
    for (int i = 0; i < dialog.controlCount; ++i) {
        const ControlResource& c = dialog.controls[i];
        const std::string style = ControlStyle(c);
        if (c.kind == ControlKind::StaticIcon) {
            // The ICON statement drops the size; CONTROL keeps it.
            std::fprintf(f, "    CONTROL %d, %d, \"Static\", %s, %d, %d, %d, %d\n", c.iconId, c.id,
                         style.c_str(), c.x, c.y, c.width, c.height);
        } else if (c.kind == ControlKind::EditText) {
            // EDITTEXT takes no text.
            std::fprintf(f, "    EDITTEXT %d, %d, %d, %d, %d, %s\n", c.id, c.x, c.y, c.width,
                         c.height, style.c_str());
        } else if (c.kind == ControlKind::StaticPicture) {
            std::fprintf(f, "    CONTROL \"\", %d, \"Static\", %s, %d, %d, %d, %d\n", c.id,
                         style.c_str(), c.x, c.y, c.width, c.height);
        } else {
            std::fprintf(f, "    %s %s, %d, %d, %d, %d, %d, %s\n", KindStatement(c.kind),
                         Quote(c.text ? c.text : "").c_str(), c.id, c.x, c.y, c.width, c.height,
                         style.c_str());
        }
    }
    std::fprintf(f, "END\n\n");
}

void WriteMenu(FILE* f, const MenuResource& menu) {
    std::fprintf(f, "%d MENU\nBEGIN\n", menu.id);
    for (int p = 0; p < menu.popupCount; ++p) {
        std::fprintf(f, "    POPUP %s\n    BEGIN\n", Quote(menu.popups[p]).c_str());
        for (int i = 0; i < menu.itemCount; ++i) {
            const MenuItemResource& item = menu.items[i];
            if (item.popup != p) {
                continue;
            }
            if (item.text) {
                std::fprintf(f, "        MENUITEM %s, %d\n", Quote(item.text).c_str(),
                             item.command);
            } else {
                std::fprintf(f, "        MENUITEM SEPARATOR\n");
            }
        }
        std::fprintf(f, "    END\n");
    }
    std::fprintf(f, "END\n\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rcgen <out.rc> <media folder>\n");
        return 2;
    }
    const std::string script = argv[1];
    const std::string media = argv[2];
    const size_t slash = script.find_last_of("/\\");
    const std::string scriptFolder = slash == std::string::npos ? "." : script.substr(0, slash);

    std::string largeIcon, smallIcon;
    if (!IconPath(kIconLarge, media, scriptFolder, largeIcon) ||
        !IconPath(kIconSmall, media, scriptFolder, smallIcon)) {
        return 1;
    }

    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "rcgen: cannot write %s\n", script.c_str());
        return 1;
    }
    std::fprintf(f, "// Written by rcgen from src/resources/resources.cpp; do not edit.\n");
    std::fprintf(f, "#include <windows.h>\n\n");
    std::fprintf(f, "%d ICON %s\n", kIconLarge, Quote(largeIcon.c_str()).c_str());
    std::fprintf(f, "%d ICON %s\n\n", kIconSmall, Quote(smallIcon.c_str()).c_str());

    std::fprintf(f, "STRINGTABLE\nBEGIN\n");
    for (int i = 0; i < kStringCount; ++i) {
        std::fprintf(f, "    %d, %s\n", kStrings[i].id, Quote(kStrings[i].text).c_str());
    }
    std::fprintf(f, "END\n\n");

    WriteMenu(f, kLauncherMenu);

    std::fprintf(f, "%d ACCELERATORS\nBEGIN\n", kAcceleratorTable);
    for (int i = 0; i < kAcceleratorCount; ++i) {
        const char key[2] = {kAccelerators[i].key, 0};
        std::fprintf(f, "    %s, %d, ASCII, ALT\n", Quote(key).c_str(), kAccelerators[i].command);
    }
    std::fprintf(f, "END\n\n");

    WriteDialog(f, kAboutDialog);
    WriteDialog(f, kOptionsDialog);
    WriteDialog(f, kVillageDialog);
    WriteDialog(f, kControlsDialog);
    WriteDialog(f, kJoinDialog);
    WriteDialog(f, kHostDialog);

    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "rcgen: cannot write %s\n", script.c_str());
        return 1;
    }
    return 0;
}
