// What the HUD panel shows: the starting light, the gauge and counters, the result line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hud/hud.h"
#include "race/race.h"

namespace {

struct LampColours {
    Colour left, middle, right;
};

constexpr Colour kRed = 0xFF;
// About what one character of the result line's bold face takes.
constexpr int kRecordCharacterWidth = 14;
constexpr int kLampBoxes[3][4] = {{15, 0, 45, 30}, {65, 0, 95, 30}, {115, 0, 145, 30}};

const char* const kResultFormats[kVehicleCount] = {
    "BLUE WINS! TIME:%.2f",
    "GREEN WINS! TIME:%.2f",
    "YELLOW WINS! TIME:%.2f",
    "PURPLE WINS! TIME:%.2f",
};

// With the result on its board the panel names the winner alone, still, a size down from the
// result line so that "PURPLE WINS!" and "YELLOW WINS!" end inside the panel.
constexpr int kWinnerFontHeight = 20;
const char* const kWinnerLines[kVehicleCount] = {"BLUE WINS!", "GREEN WINS!", "YELLOW WINS!",
                                                 "PURPLE WINS!"};

} // namespace

void DrawHudPanel(HudCanvas& hud, const HudReadings& race, float& scrollX) {
    plat::CanvasDC* dc = hud.dc;
    if (dc == nullptr) {
        return; // the canvas was never created
    }
    // The result line is written large and bold, everything before it small.
    const bool resultLine = race.raceState == kRaceFinished;
    const bool noticed = race.notice != nullptr && race.notice[0] != '\0';
    const bool winnerAlone = resultLine && race.resultOnBoard && !race.paused && !noticed;
    const int fontHeight = winnerAlone ? kWinnerFontHeight : resultLine ? 24 : 10;
    if (hud.fontHeight != fontHeight) {
        hud.ReplaceFont(fontHeight, resultLine ? 700 : 400);
    }
    // A countdown starts from the red lamp, whatever colour the last race left in force.
    if (race.raceState == kRaceCountdown && hud.drawnState != kRaceCountdown) {
        hud.SetColor(kRed);
    }
    hud.drawnState = race.raceState;
    hud.RestoreBackground();
    char text[160];

    if (race.paused) {
        hud.Text("PAUSED", 0, 0, 160, 30, plat::kTextCenter | plat::kTextNoClip);
    } else if (race.raceState == kRaceCountdown) {
        // In the first phase the red lamp is the colour already in force.
        const bool firstPhase = race.raceTimer > 2;
        LampColours lamps;
        if (firstPhase) {
            lamps = {hud.color, 0x2020, 0x4000};
        } else if (race.raceTimer > 1) {
            lamps = {0x20, 0xFFFF, 0x2000};
        } else {
            lamps = {0x20, 0x2020, 0xFF00};
        }
        const Colour colours[3] = {lamps.left, lamps.middle, lamps.right};
        for (int i = 0; i < 3; ++i) {
            if (!(firstPhase && i == 0)) {
                hud.SetColor(colours[i]);
            }
            const int* box = kLampBoxes[i];
            hud.Ellipse(box[0], box[1], box[2], box[3]);
        }
        hud.SetColor(kRed);
    } else if (noticed) {
        // Two lines, broken after the "; " that parts who left from who drives now.
        const char* rest = std::strstr(race.notice, "; ");
        const size_t first = rest ? static_cast<size_t>(rest - race.notice) + 1 : sizeof text - 1;
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(first), race.notice);
        hud.Text(text, 0, 0, 160, 15, plat::kTextCenter | plat::kTextNoClip);
        if (rest) {
            hud.Text(rest + 2, 0, 15, 160, 30, plat::kTextCenter | plat::kTextNoClip);
        }
    } else if (race.raceState == kRaceRunning) {
        hud.Text("mph", 0, 0, 80, 10, plat::kTextCenter | plat::kTextNoClip);
        // Distance per frame over three: a reading that follows the frame time.
        const float fraction =
            std::clamp(race.playerSpeed * race.frameDelta * 0.33333334f, 0.0f, 1.0f);
        hud.DrawDial(0, 10, 80, 30, fraction);
        std::snprintf(text, sizeof text, "time:%.2f", race.raceSeconds);
        hud.Text(text, 80, 0, 160, 10, plat::kTextLeft | plat::kTextNoClip);
        std::snprintf(text, sizeof text, "laps:%i", race.playerLaps);
        hud.Text(text, 80, 15, 160, 30, plat::kTextLeft | plat::kTextNoClip);
    } else if (race.resultOnBoard) {
        const bool known = race.winner >= 0 && race.winner < kVehicleCount;
        hud.Text(known ? kWinnerLines[race.winner] : "OOPS!", 0, 0, 160, 30,
                 plat::kTextLeft | plat::kTextNoClip);
    } else {
        const int left = static_cast<int>(scrollX);
        // A record said after the result makes the line longer: it goes further before it
        // comes back in.
        const bool record = race.recordLine != nullptr && race.recordLine[0] != '\0';
        const int recordWidth =
            record ? kRecordCharacterWidth * static_cast<int>(std::strlen(race.recordLine) + 3) : 0;
        scrollX -= 80 * race.frameDelta;
        if (scrollX < static_cast<float>(-240 - recordWidth)) {
            scrollX = 160; // back in from the right edge
        }
        if (race.winner >= 0 && race.winner < kVehicleCount) {
            std::snprintf(text, sizeof text, kResultFormats[race.winner], race.finishTime);
        } else {
            std::snprintf(text, sizeof text, "OOPS!");
        }
        if (record) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "   %s", race.recordLine);
        }
        hud.Text(text, left, 0, 160, 30, plat::kTextLeft | plat::kTextNoClip);
    }

    plat::FlushCanvas(dc);
}
