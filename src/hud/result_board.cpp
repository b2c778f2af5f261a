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

void Line(HudCanvas& board, const char* text, int row, int left = kMargin) {
    const int top = 1 + row * kLineHeight;
    plat::DrawCanvasText(board.dc, text, left, top, board.Width(), top + kLineHeight,
                         plat::kTextLeft | plat::kTextNoClip);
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
        // Each record on a line of its own.
        const char* records = result.recordLine != nullptr ? result.recordLine : "";
        while (records[0] != '\0' && row * kLineHeight < board.Height()) {
            const char* end = std::strstr(records, kRecordGap);
            const size_t length =
                end != nullptr ? static_cast<size_t>(end - records) : std::strlen(records);
            std::snprintf(text, sizeof text, "%.*s", static_cast<int>(length), records);
            Line(board, text, row++);
            records = end != nullptr ? end + std::strlen(kRecordGap) : records + length;
        }
    }
    plat::FlushCanvas(board.dc);
}
