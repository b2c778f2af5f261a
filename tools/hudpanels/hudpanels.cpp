// Draws the HUD's reference panels with the game's own HudCanvas and panel code and writes
// each as a BMP, so that the panels of the Windows and the Linux build can be compared pixel
// for pixel, with each other and with the pictures a build drew before.
//
//   hudpanels OUT_DIR              writes the panels into OUT_DIR
//   hudpanels --compare A B        compares the panels of two builds; exit 1 when they differ
//                                  more than the limits allow
//   hudpanels --reference REF B    compares a build's panels with the reference pictures:
//                                  every pixel within 8 of the reference's in each channel
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/bmp.h"
#include "hud/hud.h"
#include "hud/hud_canvas.h"
#include "race/race.h"

namespace {

constexpr Colour kRed = MakeColour(255, 0, 0);

enum class PanelKind { Shape, Text };

struct Panel {
    const char* name;
    PanelKind kind;
    float scale = 1; // drawn at the HUD size "Window width": 640 alone, 1024 with information
};

// The dial at a few fractions (6 %: just above empty), the first countdown phase, the HUD's
// texts in both fonts, and the whole panel as the game draws it in each state, at its own size
// and at the sizes it is drawn at as wide as the window.
constexpr Panel kPanels[] = {
    {"dial_000", PanelKind::Shape},
    {"dial_006", PanelKind::Shape},
    {"dial_025", PanelKind::Shape},
    {"dial_050", PanelKind::Shape},
    {"dial_075", PanelKind::Shape},
    {"dial_100", PanelKind::Shape},
    {"lamps_phase1", PanelKind::Shape},
    {"game_countdown_1", PanelKind::Shape},
    {"game_countdown_2", PanelKind::Shape},
    {"game_countdown_3", PanelKind::Shape},
    {"game_racing", PanelKind::Text},
    {"game_result", PanelKind::Text},
    {"game_paused", PanelKind::Text},
    {"text_mph_10", PanelKind::Text},
    {"text_mph_24", PanelKind::Text},
    {"text_time_10", PanelKind::Text},
    {"text_time_24", PanelKind::Text},
    {"text_laps_10", PanelKind::Text},
    {"text_laps_24", PanelKind::Text},
    {"text_winner_10", PanelKind::Text},
    {"text_winner_24", PanelKind::Text},
    // The game's panels drawn at the size they show as wide as the window.
    {"game_countdown_2_fit640", PanelKind::Shape, 4.0f},
    {"game_racing_fit640", PanelKind::Text, 4.0f},
    {"game_result_fit640", PanelKind::Text, 4.0f},
    {"game_paused_fit640", PanelKind::Text, 4.0f},
    {"game_racing_fit1024", PanelKind::Text, 3.2f},
    {"game_result_fit1024", PanelKind::Text, 3.2f},
};

struct HudText {
    const char* tag;
    const char* text;
    int left, top, right, bottom;
    uint32_t format;
};

constexpr HudText kTexts[] = {
    {"mph", "mph", 0, 0, 80, 10, plat::kTextCenter | plat::kTextNoClip},
    {"time", "time:12.35", 80, 0, 160, 10, plat::kTextLeft | plat::kTextNoClip},
    {"laps", "laps:3", 80, 15, 160, 30, plat::kTextLeft | plat::kTextNoClip},
    {"winner", "BLUE WINS! TIME:61.50", 0, 0, 160, 30, plat::kTextLeft | plat::kTextNoClip},
};

RgbImage PanelImage(const HudCanvas& hud) {
    RgbImage image;
    image.width = hud.PixelWidth();
    image.height = hud.PixelHeight();
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    const int rowBytes = (image.width * 3 + 3) & ~3;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = hud.pixels + static_cast<size_t>(image.height - 1 - y) * rowBytes;
        for (int x = 0; x < image.width; ++x) {
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3 + 0];
        }
    }
    return image;
}

// The readings of the game's panels: the three lamps, a race under way, the result line at
// the panel's left edge, a pause.
HudReadings GameReadings(const std::string& state) {
    HudReadings race;
    race.frameDelta = 0.03f;
    if (state.rfind("countdown_", 0) == 0) {
        race.raceState = kRaceCountdown;
        race.raceTimer = 3.5f - static_cast<float>(std::stoi(state.substr(10)));
    } else if (state == "racing" || state == "paused") {
        race.raceState = kRaceRunning;
        race.playerSpeed = 40; // a little over 40 % of the dial
        race.raceSeconds = 42.37f;
        race.playerLaps = 2;
        race.paused = state == "paused";
    } else {
        race.raceState = kRaceFinished;
        race.winner = 2;
        race.finishTime = 187.45f;
    }
    return race;
}

void DrawPanel(HudCanvas& hud, const std::string& name) {
    if (name.rfind("game_", 0) == 0) {
        // Each panel from the state before any: the colour, the font and the scroll.
        hud.drawnState = -1;
        hud.SetColor(kRed);
        float scrollX = 0;
        const std::string state = name.substr(5, name.find("_fit") - 5);
        DrawHudPanel(hud, GameReadings(state), scrollX);
        return;
    }
    hud.RestoreBackground();
    hud.SetColor(kRed);
    if (name.rfind("dial_", 0) == 0) {
        float fraction = static_cast<float>(std::stoi(name.substr(5))) / 100.0f;
        hud.DrawDial(0, 10, 80, 30, fraction);
    } else if (name == "lamps_phase1") {
        // More than two seconds of countdown left: red lit, yellow and green dark.
        plat::Ellipse(hud.dc, 15, 0, 45, 30);
        hud.SetColor(0x2020);
        plat::Ellipse(hud.dc, 65, 0, 95, 30);
        hud.SetColor(0x4000);
        plat::Ellipse(hud.dc, 115, 0, 145, 30);
        hud.SetColor(kRed);
    } else {
        for (const HudText& t : kTexts) {
            std::string prefix = std::string("text_") + t.tag + "_";
            if (name.rfind(prefix, 0) != 0)
                continue;
            bool large = name.substr(prefix.size()) == "24";
            hud.ReplaceFont(large ? 24 : 10, large ? 700 : 400);
            plat::DrawCanvasText(hud.dc, t.text, t.left, t.top, t.right, t.bottom, t.format);
        }
    }
    plat::FlushCanvas(hud.dc);
}

int WritePanels(const char* folder) {
    HudCanvas hud;
    if (!hud.Create(0, 450, 160, 480, 640, 480) || !hud.pixels) {
        std::fprintf(stderr, "hudpanels: cannot create the HUD canvas\n");
        return 1;
    }
    int failures = 0;
    for (const Panel& panel : kPanels) {
        HudCanvas scaled;
        if (panel.scale != 1 &&
            (!scaled.Create(0, 450, 160, 480, 640, 480, panel.scale) || !scaled.pixels)) {
            std::fprintf(stderr, "hudpanels: cannot create the HUD canvas at %g\n",
                         static_cast<double>(panel.scale));
            return 1;
        }
        HudCanvas& canvas = panel.scale != 1 ? scaled : hud;
        DrawPanel(canvas, panel.name);
        std::string path = std::string(folder) + "/" + panel.name + ".bmp";
        if (!WriteBmp24File(path.c_str(), PanelImage(canvas))) {
            std::fprintf(stderr, "hudpanels: cannot write %s\n", path.c_str());
            ++failures;
        }
        scaled.Destroy();
    }
    // The faces the system really drew the two fonts with, for the comparison to report.
    std::string facesPath = std::string(folder) + "/faces.txt";
    std::FILE* faces = std::fopen(facesPath.c_str(), "w");
    for (int large = 0; faces && large < 2; ++large) {
        hud.ReplaceFont(large ? 24 : 10, large ? 700 : 400);
        char face[128];
        if (!plat::DescribeCanvasFont(hud.font, face, sizeof(face)))
            std::snprintf(face, sizeof(face), "unknown");
        std::fprintf(faces, "%d %s\n", large ? 24 : 10, face);
    }
    if (!faces || std::fclose(faces) != 0) {
        std::fprintf(stderr, "hudpanels: cannot write %s\n", facesPath.c_str());
        ++failures;
    }
    hud.Destroy();
    return failures ? 1 : 0;
}

std::string ReadFaces(const char* folder) {
    std::string text;
    std::string path = std::string(folder) + "/faces.txt";
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[512];
        size_t n = std::fread(buffer, 1, sizeof(buffer), f);
        std::fclose(f);
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] != '\r')
                text += buffer[i];
    }
    return text;
}

// Both builds must have drawn with the same faces, or the glyphs cannot agree.
int CompareFaces(const char* folderA, const char* folderB) {
    const std::string a = ReadFaces(folderA), b = ReadFaces(folderB);
    std::printf("fonts (size, face) in %s:\n%s", folderA, a.empty() ? "none\n" : a.c_str());
    std::printf("fonts (size, face) in %s:\n%s", folderB, b.empty() ? "none\n" : b.c_str());
    if (a.empty() || a != b) {
        std::printf("the builds drew with different faces\n");
        return 1;
    }
    return 0;
}

// Whether two pixels differ by at most `fuzz` in each channel.
bool Near(uint32_t a, uint32_t b, int fuzz) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > fuzz || d < -fuzz)
            return false;
    }
    return true;
}

// Whether a's pixel at (x, y) is within fuzz of one of b's at most reach pixels away.
bool NearWithin(const RgbImage& a, const RgbImage& b, int x, int y, int fuzz, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int bx = x + dx, by = y + dy;
            if (bx >= 0 && by >= 0 && bx < b.width && by < b.height &&
                Near(a.PixelRgb(x, y), b.PixelRgb(bx, by), fuzz))
                return true;
        }
    return false;
}

// Agreement over the whole panel (what the limits apply to) and over the pixels that either
// build drew (a stricter figure that the black background does not pad). Against a reference
// (fuzz > 0) every pixel must be within the fuzz of the reference's: a glyph's smoothing may
// round otherwise on another system, a stroke of a shape or of a glyph may not move.
int Compare(const char* folderA, const char* folderB, int fuzz = 0) {
    int failures = 0;
    std::printf("%-24s %6s %9s %9s %7s %s\n", "panel", "kind", "panel %", "drawn %", "limit",
                "result");
    for (const Panel& panel : kPanels) {
        RgbImage a, b;
        std::string pathA = std::string(folderA) + "/" + panel.name + ".bmp";
        std::string pathB = std::string(folderB) + "/" + panel.name + ".bmp";
        if (ReadBmpFile(pathA.c_str(), a) != BmpResult::Ok ||
            ReadBmpFile(pathB.c_str(), b) != BmpResult::Ok || a.width != b.width ||
            a.height != b.height) {
            std::printf("%-24s missing or of different sizes\n", panel.name);
            ++failures;
            continue;
        }
        // The large panels' glyph outlines round a pixel or two either way on each system:
        // against a reference, a pixel of theirs agrees with one of the other's within half of
        // one of the panel's own pixels, the small panels' own tolerance.
        const int reach =
            fuzz > 0 && panel.scale != 1 ? static_cast<int>(panel.scale / 2 + 0.5f) : 0;
        int same = 0, drawn = 0, drawnSame = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                uint32_t pa = a.PixelRgb(x, y), pb = b.PixelRgb(x, y);
                const bool agree = fuzz > 0 ? NearWithin(a, b, x, y, fuzz, reach) &&
                                                  NearWithin(b, a, x, y, fuzz, reach)
                                            : pa == pb;
                same += agree;
                if (pa || pb) {
                    ++drawn;
                    drawnSame += agree;
                }
            }
        double panelShare = 100.0 * same / (a.width * a.height);
        double drawnShare = drawn ? 100.0 * drawnSame / drawn : 100.0;
        double limit = fuzz > 0 ? 100.0 : panel.kind == PanelKind::Shape ? 99.0 : 90.0;
        bool ok = panelShare >= limit;
        failures += !ok;
        std::printf("%-24s %6s %9.2f %9.2f %7.1f %s\n", panel.name,
                    panel.kind == PanelKind::Shape ? "shape" : "text", panelShare, drawnShare,
                    limit, ok ? "ok" : "DIFFERENT");
    }
    failures += CompareFaces(folderA, folderB);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
        return Compare(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--reference") == 0)
        return Compare(argv[2], argv[3], 8);
    if (argc == 2)
        return WritePanels(argv[1]);
    std::fprintf(stderr, "usage: hudpanels OUT_DIR | hudpanels --compare DIR_A DIR_B | "
                         "hudpanels --reference REF_DIR DIR\n");
    return 2;
}
