// The race information beside the panel: where the view's van stands and its lap times.
#include <cmath>
#include <cstdio>

#include "hud/hud.h"
#include "hud/standings.h"
#include "race/race.h"

namespace {
// Indexed by van number, in the order of the result board's kVanNames, so a change of order must
// be made in both.
constexpr char kVanLetters[kVehicleCount] = {'B', 'G', 'Y', 'P'};
constexpr int kLineHeight = 10;
} // namespace

// The background is restored on each call before anything is written, so a paused race or a
// countdown leaves the block blank but for the replay lines.
void DrawRaceInformation(HudCanvas& info, const RaceInfoReadings& race) {
    plat::CanvasDC* dc = info.dc;
    if (dc == nullptr) {
        return;
    }
    info.RestoreBackground();
    const bool shown =
        !race.paused && (race.raceState == kRaceRunning || race.raceState == kRaceFinished);
    if (shown) {
        char text[64];
        char lap[16];
        constexpr int width = kHudPanelWidth; // the layout is the panel's, whatever the canvas
        if (race.place > 0 && race.vanCount > 1) {
            // RaceStandings marks a missing gap with -1, as for the leader; 0 is a real gap and
            // prints as +0.00.
            if (race.gapAhead >= 0) {
                std::snprintf(text, sizeof text, "%s of %d  +%.2f", PlaceName(race.place),
                              static_cast<int>(race.vanCount), static_cast<double>(race.gapAhead));
            } else {
                std::snprintf(text, sizeof text, "%s of %d", PlaceName(race.place),
                              static_cast<int>(race.vanCount));
            }
            info.Text(text, 0, 0, width, kLineHeight, plat::kTextLeft | plat::kTextNoClip);
        }
        if (race.ghostShown) {
            // The sign is chosen apart from the figure, so fabs keeps a minus from being printed
            // twice: -1.25 gives "ghost -1.25", 1.25 gives "ghost +1.25".
            std::snprintf(text, sizeof text, "ghost %c%.2f", race.ghostGap < 0 ? '-' : '+',
                          static_cast<double>(std::fabs(race.ghostGap)));
            info.Text(text, 0, 0, width, kLineHeight, plat::kTextLeft | plat::kTextNoClip);
        }
        FormatLapTime(lap, sizeof lap, race.lastLap);
        // A time of 0 stands for no lap yet. FormatLapTime would write it as "0:00.00", so the
        // dashes are chosen here.
        std::snprintf(text, sizeof text, "last %s", race.lastLap > 0 ? lap : "-:--.--");
        info.Text(text, 0, kLineHeight, width / 2 + 20, 2 * kLineHeight,
                  plat::kTextLeft | plat::kTextNoClip);
        FormatLapTime(lap, sizeof lap, race.bestLap);
        std::snprintf(text, sizeof text, "best %s", race.bestLap > 0 ? lap : "-:--.--");
        info.Text(text, 0, 2 * kLineHeight, width / 2 + 20, 3 * kLineHeight,
                  plat::kTextLeft | plat::kTextNoClip);
        if (race.playerCount > 1) {
            // Every player's place, one under the other beside the lap times.
            int row = 1;
            for (int p = 0; p < race.playerCount && p < kMostPlayers; ++p) {
                const int van = race.playerVan[p];
                // The van number indexes kVanLetters and must be in range; PlaceName has no text
                // for place 0.
                if (van < 0 || van >= kVehicleCount || race.playerPlace[p] <= 0) {
                    continue;
                }
                std::snprintf(text, sizeof text, "%c %s", kVanLetters[van],
                              PlaceName(race.playerPlace[p]));
                // Rows 1 and 2 fill the first column, level with the last and best times, and
                // later ones the second: row 3 goes to column 1 at y 10. Row counts only the
                // players written, so a skipped one leaves no hole.
                const int column = row <= 2 ? 0 : 1;
                const int y = (row <= 2 ? row : row - 2) * kLineHeight;
                const int x = width / 2 + 14 + column * 32;
                info.Text(text, x, y, x + 32, y + kLineHeight, plat::kTextLeft | plat::kTextNoClip);
                ++row;
            }
        }
    }
    // Whatever the race's state: the watcher always knows it is a replay, and how fast.
    if (race.replaySpeed > 0) {
        char speed[16];
        std::snprintf(speed, sizeof speed, "%dx", static_cast<int>(race.replaySpeed));
        info.Text("REPLAY", 112, kLineHeight, info.Width(), 2 * kLineHeight,
                  plat::kTextLeft | plat::kTextNoClip);
        info.Text(speed, 112, 2 * kLineHeight, info.Width(), 3 * kLineHeight,
                  plat::kTextLeft | plat::kTextNoClip);
    }
    plat::FlushCanvas(dc);
}
