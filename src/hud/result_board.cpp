// The result board: the whole result at once, still, while the race stands over.
#include <cstdio>
#include <cstring>

#include "hud/hud.h"
#include "hud/standings.h"
#include "race/race.h"

namespace {
constexpr const char* kVanNames[kVehicleCount] = {"BLUE", "GREEN", "YELLOW", "PURPLE"};
constexpr int kLineHeight = 10;
constexpr int kMargin = 4;
constexpr const char kRecordGap[] = "   ";

void Line(HudCanvas& board, const char* text, int row, int left = kMargin, int below = 0) {
    const int top = 1 + row * kLineHeight + below;
    board.Text(text, left, top, board.Width(), top + kLineHeight,
               plat::kTextLeft | plat::kTextNoClip);
}
// The heading, the four vans and the next village, a little apart from the race's result.
constexpr int kCupTableGap = 4;
constexpr int kCupTableHeight = 6 * kLineHeight + kCupTableGap;

// The cup's table after the race: a row of its own for each van, its place, its colour and
// its points, in the columns of the result's rows above.
void DrawCupTable(HudCanvas& board, const CupTableReadings& cup, int row) {
    char text[96];
    const bool won = cup.nextVillage == nullptr || cup.nextVillage[0] == '\0';
    const int leader = cup.van[0] >= 0 && cup.van[0] < kVehicleCount ? cup.van[0] : 0;
    if (won) {
        std::snprintf(text, sizeof text, "Cup winner: %s", kVanNames[leader]);
    } else {
        std::snprintf(text, sizeof text, "Cup after race %d of %d", static_cast<int>(cup.racesRun),
                      static_cast<int>(cup.raceCount));
    }
    Line(board, text, row++, kMargin, kCupTableGap);
    for (int place = 0; place < kVehicleCount; ++place) {
        const int van = cup.van[place];
        if (van < 0 || van >= kVehicleCount) {
            continue;
        }
        Line(board, PlaceName(place + 1), row, kMargin, kCupTableGap);
        Line(board, kVanNames[van], row, kMargin + 30, kCupTableGap);
        std::snprintf(text, sizeof text, "%d point%s", static_cast<int>(cup.points[place]),
                      cup.points[place] == 1 ? "" : "s");
        Line(board, text, row, kMargin + 100, kCupTableGap);
        ++row;
    }
    if (!won) {
        std::snprintf(text, sizeof text, "Next: %s", cup.nextVillage);
        Line(board, text, row, kMargin, kCupTableGap);
    }
}

} // namespace

void DrawResultBoard(HudCanvas& board, const ResultReadings& result) {
    if (board.dc == nullptr) {
        return;
    }
    board.RestoreBackground();
    if (result.raceState == kRaceFinished && !result.paused) {
        char text[96];
        char time[16];
        int row = 0;
        if (result.winner >= 0 && result.winner < kVehicleCount) {
            FormatLapTime(time, sizeof time, result.finishTime);
            std::snprintf(text, sizeof text, "%s WINS!  %s", kVanNames[result.winner], time);
        } else {
            std::snprintf(text, sizeof text, "OOPS!");
        }
        Line(board, text, row++);
        // The vans in their places, each with its time or the laps it had.
        for (int place = 1; place <= result.vanCount && place <= kVehicleCount; ++place) {
            for (int v = 0; v < result.vanCount && v < kVehicleCount; ++v) {
                if (result.place[v] != place) {
                    continue;
                }
                if (result.finishSeconds[v] > 0) {
                    FormatLapTime(time, sizeof time, result.finishSeconds[v]);
                } else {
                    std::snprintf(time, sizeof time, "%d lap%s", static_cast<int>(result.laps[v]),
                                  result.laps[v] == 1 ? "" : "s");
                }
                std::snprintf(text, sizeof text, "%s", PlaceName(place));
                Line(board, text, row);
                Line(board, kVanNames[v], row, kMargin + 30);
                Line(board, time, row, kMargin + 100);
                ++row;
            }
        }
        // Each record on a line of its own, above the cup's table when there is one.
        const int recordsEnd = board.Height() - (result.cup != nullptr ? kCupTableHeight : 0);
        const char* records = result.recordLine != nullptr ? result.recordLine : "";
        while (records[0] != '\0' && (row + 1) * kLineHeight <= recordsEnd) {
            const char* end = std::strstr(records, kRecordGap);
            const size_t length =
                end != nullptr ? static_cast<size_t>(end - records) : std::strlen(records);
            std::snprintf(text, sizeof text, "%.*s", static_cast<int>(length), records);
            Line(board, text, row++);
            records = end != nullptr ? end + std::strlen(kRecordGap) : records + length;
        }
        if (result.cup != nullptr) {
            DrawCupTable(board, *result.cup, row);
        }
    }
    plat::FlushCanvas(board.dc);
}
