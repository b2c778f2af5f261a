// A cup's table on the result board: rows of its own below the race's result and its records,
// all of them inside the board.
#include <gtest/gtest.h>

#include <vector>

#include "hud/hud.h"

namespace {

constexpr int kLine = 10;

// Lit pixels of the board in rows [top, bottom), y downward.
int LitBetween(const HudCanvas& board, int top, int bottom) {
    const int rowBytes = (board.Width() * 3 + 3) & ~3;
    int lit = 0;
    for (int y = top; y < bottom && y < board.Height(); ++y) {
        const uint8_t* row = board.pixels + (board.Height() - 1 - y) * rowBytes;
        for (int x = 0; x < board.Width() * 3; ++x) {
            lit += row[x] != 0 ? 1 : 0;
        }
    }
    return lit;
}

// The board's pixels in rows [top, bottom), y downward.
std::vector<uint8_t> Band(const HudCanvas& board, int top, int bottom) {
    const int rowBytes = (board.Width() * 3 + 3) & ~3;
    const uint8_t* from = board.pixels + (board.Height() - bottom) * rowBytes;
    return std::vector<uint8_t>(from, from + static_cast<size_t>(bottom - top) * rowBytes);
}

ResultReadings Finished() {
    ResultReadings r;
    r.raceState = kRaceFinished;
    r.winner = 3;
    r.finishTime = 295.17f;
    r.vanCount = kVehicleCount;
    const int places[kVehicleCount] = {4, 2, 3, 1};
    for (int v = 0; v < kVehicleCount; ++v) {
        r.place[v] = places[v];
        r.laps[v] = 2;
    }
    r.laps[3] = 3;
    r.finishSeconds[3] = 295.17f;
    return r;
}

} // namespace

TEST(HudCupBoard, TheTableTakesRowsOfItsOwnBelowTheResultAndItsRecords) {
    HudCanvas board;
    ASSERT_TRUE(
        board.Create(220, 172, 220 + kResultBoardWidth, 172 + kCupResultBoardHeight, 640, 480));
    ASSERT_NE(board.pixels, nullptr);
    board.ReplaceFont(10, 400);
    CupTableReadings table;
    table.racesRun = 1;
    table.raceCount = 3;
    const int vans[kVehicleCount] = {3, 1, 2, 0};
    const int points[kVehicleCount] = {10, 6, 3, 1};
    for (int i = 0; i < kVehicleCount; ++i) {
        table.van[i] = vans[i];
        table.points[i] = points[i];
    }
    struct Case {
        const char* records;
        int recordRows;
        const char* next; // empty: the cup is won
    } cases[] = {
        {nullptr, 0, "Riverside"},
        {"New best lap 1:20.59", 1, ""},
        {"New best lap 1:20.59   New best race 3:39.73", 2, "Painted six"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordRows);
        ResultReadings r = Finished();
        r.recordLine = c.records;
        DrawResultBoard(board, r);
        const int resultBottom = 1 + (5 + c.recordRows) * kLine;
        const std::vector<uint8_t> alone = Band(board, 0, resultBottom);
        EXPECT_EQ(LitBetween(board, resultBottom, board.Height()), 0);

        table.nextVillage = c.next;
        r.cup = &table;
        DrawResultBoard(board, r);
        // The result and the records stand as they do without the cup.
        EXPECT_EQ(Band(board, 0, resultBottom), alone);
        // The heading and a row for each van, each line lit, then the next village or nothing.
        int top = resultBottom;
        for (int line = 0; line < 5; ++line, top += kLine) {
            EXPECT_GT(LitBetween(board, top, top + kLine + 4), 0) << "line " << line;
        }
        const bool next = c.next[0] != '\0';
        EXPECT_EQ(LitBetween(board, top + 4, top + kLine + 4) > 0, next);
        EXPECT_EQ(LitBetween(board, top + kLine + 4, board.Height()), 0);
        // Every line whole: nothing runs into the board's last rows.
        EXPECT_EQ(LitBetween(board, board.Height() - 1, board.Height()), 0);
    }

    // The points are each row's own: another figure for the second van changes its row alone.
    ResultReadings r = Finished();
    r.cup = &table;
    table.nextVillage = "Riverside";
    const int rowTop = 1 + 7 * kLine + 4, rowBottom = rowTop + kLine;
    DrawResultBoard(board, r);
    const std::vector<uint8_t> above = Band(board, 0, rowTop), row = Band(board, rowTop, rowBottom),
                               below = Band(board, rowBottom, board.Height());
    table.points[1] = 7;
    DrawResultBoard(board, r);
    EXPECT_EQ(Band(board, 0, rowTop), above);
    EXPECT_NE(Band(board, rowTop, rowBottom), row);
    EXPECT_EQ(Band(board, rowBottom, board.Height()), below);
    board.Destroy();
}
