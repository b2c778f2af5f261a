// What the HUD panel shows in each race state, read back from the panel's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "game/game.h"
#include "hud/hud.h"

namespace {

constexpr int kPanelWidth = 160, kPanelHeight = 30;

// Colour at panel (x, y), y downward, as 0x00BBGGRR; the rows are stored bottom-up in BGR.
Colour PixelAt(const HudCanvas& canvas, int x, int y) {
    const uint8_t* p = canvas.pixels + (kPanelHeight - 1 - y) * kPanelWidth * 3 + x * 3;
    return MakeColour(p[2], p[1], p[0]);
}

bool SameRegion(const HudCanvas& a, const HudCanvas& b, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

bool AnyNonBlack(const HudCanvas& canvas, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (PixelAt(canvas, x, y) != 0) {
                return true;
            }
        }
    }
    return false;
}

class HudContents : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<Game>();
        ASSERT_TRUE(g->hud.Create(0, 450, 160, 480, 640, 480));
        ASSERT_NE(g->hud.pixels, nullptr);
        ASSERT_TRUE(reference.Create(0, 450, 160, 480, 640, 480));
        g->race.frameDelta = 0.03f;
        g->hud.SetColor(0xFF);
        g->hud.ReplaceFont(10, 400);
        reference.SetColor(0xFF);
        reference.ReplaceFont(10, 400);
    }
    void TearDown() override {
        g->hud.Destroy();
        reference.Destroy();
    }

    // The reference panel with one line of text, drawn as the HUD draws its texts.
    void ReferenceText(const char* text, int left, int top, int right, int bottom,
                       uint32_t format) {
        plat::DrawCanvasText(reference.dc, text, left, top, right, bottom,
                             format | plat::kTextNoClip);
        plat::FlushCanvas(reference.dc);
    }

    std::unique_ptr<Game> g;
    HudCanvas reference;
};

} // namespace

TEST_F(HudContents, StartingLamps) {
    struct Case {
        float timer;
        Colour left, middle, right;
    } cases[] = {
        {4.9f, 0xFF, 0x2020, 0x4000}, {2.01f, 0xFF, 0x2020, 0x4000}, {2, 0x20, 0xFFFF, 0x2000},
        {1.5f, 0x20, 0xFFFF, 0x2000}, {1, 0x20, 0x2020, 0xFF00},     {-0.01f, 0x20, 0x2020, 0xFF00},
    };
    g->race.raceState = 0;
    for (const Case& c : cases) {
        g->race.raceTimer = c.timer;
        g->DrawHud();
        EXPECT_EQ(PixelAt(g->hud, 30, 15), c.left) << c.timer;
        EXPECT_EQ(PixelAt(g->hud, 80, 15), c.middle) << c.timer;
        EXPECT_EQ(PixelAt(g->hud, 130, 15), c.right) << c.timer;
        EXPECT_EQ(PixelAt(g->hud, 55, 15), 0u) << "between the lamps";
        EXPECT_EQ(PixelAt(g->hud, 5, 15), 0u);
        EXPECT_EQ(g->hud.color, 0xFFu) << "red again after the lamps";
    }
}

// Whatever colour a finished race left in force, the next countdown opens on the red lamp.
TEST_F(HudContents, ACountdownAfterARaceStartsRed) {
    g->race.raceState = 2;
    g->DrawHud();
    g->hud.SetColor(0xFF00);
    g->race.raceState = 0; // restarted
    g->race.raceTimer = 5;
    g->DrawHud();
    EXPECT_EQ(PixelAt(g->hud, 30, 15), 0xFFu);
    // Within the countdown the lamp shows the colour in force, as on the first frame.
    g->hud.SetColor(0xFF00);
    g->DrawHud();
    EXPECT_EQ(PixelAt(g->hud, 30, 15), 0xFF00u);
}

TEST_F(HudContents, SpeedGauge) {
    struct Case {
        float speed, dt;
        bool leftFilled, rightFilled;
    } cases[] = {
        {-30, 0.03f, false, false}, // reversing reads empty: a sliver at the left end
        {0, 0.03f, false, false},
        {50, 0.03f, true, false}, // half: the left side of the fan
        {100, 0.05f, true, true}, // limited to a full gauge
    };
    g->race.raceState = 1;
    for (const Case& c : cases) {
        g->race.vehicleSpeed[0] = c.speed;
        g->race.frameDelta = c.dt;
        g->DrawHud();
        // The fan's centre is (40, 28); these points lie 45 degrees up to either side.
        EXPECT_EQ(PixelAt(g->hud, 30, 18), c.leftFilled ? 0xFFu : 0u) << c.speed;
        EXPECT_EQ(PixelAt(g->hud, 50, 18), c.rightFilled ? 0xFFu : 0u) << c.speed;
        EXPECT_EQ(PixelAt(g->hud, 1, 29), 0xFFFF00u) << "the dial's cyan frame";
        EXPECT_EQ(g->hud.color, 0xFFu);
    }
}

TEST_F(HudContents, RaceTimeAndLaps) {
    g->race.raceState = 1;
    g->race.raceStartTime = 100;
    g->race.frameTime = 117.346f;
    g->race.lapCount[0] = 3;
    g->race.vehicleSpeed[0] = 50;
    g->DrawHud();

    ReferenceText("mph", 0, 0, 80, 10, plat::kTextCenter);
    ReferenceText("time:12.35", 80, 0, 160, 10, plat::kTextLeft);
    ReferenceText("laps:3", 80, 15, 160, 30, plat::kTextLeft);
    EXPECT_TRUE(AnyNonBlack(g->hud, 80, 0, 160, 30));
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 80, 10));
    EXPECT_TRUE(SameRegion(g->hud, reference, 80, 0, 160, 30));

    // The texts are told apart on the pixels.
    reference.RestoreBackground();
    ReferenceText("time:12.34", 80, 0, 160, 10, plat::kTextLeft);
    ReferenceText("laps:2", 80, 15, 160, 30, plat::kTextLeft);
    EXPECT_FALSE(SameRegion(g->hud, reference, 80, 0, 160, 10));
    EXPECT_FALSE(SameRegion(g->hud, reference, 80, 15, 160, 30));
}

TEST_F(HudContents, ResultLineScrollsAcrossResets) {
    g->race.ResetRace(0);
    g->race.frameTime = 75;
    g->race.winner = 2;
    g->race.ResetRace(2); // 24-pixel bold font
    reference.ReplaceFont(24, 700);
    ASSERT_NEAR(g->race.finishTime, 70, 1e-4f);
    g->race.finishTime = 61.5f;

    g->DrawHud();
    ReferenceText("YELLOW WINS! TIME:61.50", 0, 0, 160, 30, plat::kTextLeft);
    EXPECT_TRUE(AnyNonBlack(g->hud, 0, 0, 160, 30));
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 160, 30)) << "the first finish starts at 0";
    EXPECT_FLOAT_EQ(g->views[0].hudScrollX, -2.4f);

    // Drawn at the position from before the move, truncated toward zero.
    g->DrawHud();
    reference.RestoreBackground();
    ReferenceText("YELLOW WINS! TIME:61.50", -2, 0, 160, 30, plat::kTextLeft);
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 160, 30));

    int ticks = 2;
    while (g->views[0].hudScrollX < 0 && ticks < 200) {
        g->DrawHud();
        ++ticks;
    }
    EXPECT_GE(ticks, 100);
    EXPECT_LE(ticks, 101);
    EXPECT_FLOAT_EQ(g->views[0].hudScrollX, 160);

    // A restart keeps the scroll where it was.
    g->DrawHud();
    const float kept = g->views[0].hudScrollX;
    g->race.ResetRace(0);
    EXPECT_FLOAT_EQ(g->views[0].hudScrollX, kept);

    // An unknown winner.
    g->race.raceState = 2;
    g->race.winner = 7;
    g->views[0].hudScrollX = 0;
    g->DrawHud();
    reference.RestoreBackground();
    ReferenceText("OOPS!", 0, 0, 160, 30, plat::kTextLeft); // in the result line's font
    EXPECT_TRUE(AnyNonBlack(g->hud, 0, 0, 160, 30));
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 160, 30));
}

TEST(HudContentsWithoutCanvas, DrawsNothing) {
    auto g = std::make_unique<Game>();
    for (int state : {0, 1, 2}) {
        g->race.raceState = state;
        g->DrawHud();
    }
    EXPECT_EQ(g->hud.pixels, nullptr);
}

TEST_F(HudContents, ARecordFollowsTheResultLineAndScrollsFurther) {
    g->race.ResetRace(0);
    g->race.frameTime = 75;
    g->race.winner = 0;
    g->race.ResetRace(2);
    g->race.finishTime = 244.25f;
    reference.ReplaceFont(24, 700);
    // The first lap ever driven here: a record.
    auto lapRace = std::make_unique<Race>();
    auto frame = std::make_unique<FrameResult>();
    lapRace->frameTime = 5 + 78.94f;
    frame->eventCount = 1;
    frame->events[0].kind = RaceEventKind::Lap;
    frame->events[0].van = 0;
    g->trial.watch.Begin(nullptr);
    g->trial.watch.See(*lapRace, *frame, kRaceRunning);

    g->views[0].hudScrollX = -400; // well into the line, past where a result alone comes back
    g->DrawHud();
    ReferenceText("BLUE WINS! TIME:244.25   New best lap 1:18.94", -400, 0, 160, 30,
                  plat::kTextLeft);
    EXPECT_TRUE(AnyNonBlack(g->hud, 0, 0, 160, 30));
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 160, 30));
    EXPECT_FLOAT_EQ(g->views[0].hudScrollX, -402.4f);
}

// A network race's news takes the panel's place of the gauge, on two lines broken after "; ",
// its name drawn as the UTF-8 it is (not as its bytes read one by one).
TEST_F(HudContents, ANoticeSaysWhoLeftOnTwoLines) {
    HudReadings readings;
    readings.raceState = 1;
    readings.frameDelta = 0.03f;
    readings.notice = "Zo\xC3\xAB\xE2\x82\xAC left; the computer drives van 3.";
    float scroll = 0;
    DrawHudPanel(g->hud, readings, scroll);
    ReferenceText("Zo\xC3\xAB\xE2\x82\xAC left;", 0, 0, 160, 15, plat::kTextCenter);
    ReferenceText("the computer drives van 3.", 0, 15, 160, 30, plat::kTextCenter);
    EXPECT_TRUE(AnyNonBlack(g->hud, 0, 15, 160, 30));
    EXPECT_TRUE(SameRegion(g->hud, reference, 0, 0, 160, 30));

    // A letter with its accent is one letter, as wide as the plain one: not its two bytes.
    for (HudCanvas* canvas : {&g->hud, &reference}) {
        canvas->RestoreBackground();
    }
    readings.notice = "\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB";
    DrawHudPanel(g->hud, readings, scroll);
    ReferenceText("eeeeee", 0, 0, 160, 15, plat::kTextCenter);
    int inkLeft[2] = {160, 160}, inkRight[2] = {-1, -1};
    const HudCanvas* canvases[2] = {&g->hud, &reference};
    for (int c = 0; c < 2; ++c) {
        for (int x = 0; x < 160; ++x) {
            if (AnyNonBlack(*canvases[c], x, 0, x + 1, 15)) {
                inkLeft[c] = std::min(inkLeft[c], x);
                inkRight[c] = x;
            }
        }
    }
    EXPECT_NEAR(inkRight[0] - inkLeft[0], inkRight[1] - inkLeft[1], 2)
        << "an accented letter drawn as its bytes";
}

namespace {

// The columns a wide canvas's drawing reaches, left and right; -1 right when nothing is drawn.
void InkColumns(const HudCanvas& canvas, int& left, int& right) {
    const int rowBytes = (canvas.Width() * 3 + 3) & ~3;
    left = canvas.Width();
    right = -1;
    for (int y = 0; y < canvas.Height(); ++y) {
        const uint8_t* row = canvas.pixels + y * rowBytes;
        for (int x = 0; x < canvas.Width(); ++x) {
            if (row[3 * x] != 0 || row[3 * x + 1] != 0 || row[3 * x + 2] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
}

} // namespace

// With the result on its board the panel names the winner alone, still, in the result line's
// face, and the race information beside it lists every player's place: each must end inside
// its 160 pixels, since the two sit side by side. Drawn on a canvas twice as wide, whatever
// spills over shows.
TEST(HudContentsFit, EveryWinnerAndEveryPlacesListFitsItsPanel) {
    HudCanvas wide;
    ASSERT_TRUE(wide.Create(0, 450, 2 * kPanelWidth, 480, 640, 480));
    ASSERT_NE(wide.pixels, nullptr);
    int inkLeft = 0, inkRight = 0;
    for (int winner = 0; winner < kVehicleCount; ++winner) {
        HudReadings readings;
        readings.raceState = kRaceFinished;
        readings.winner = winner;
        readings.finishTime = 187.45f;
        readings.resultOnBoard = true;
        float scroll = 0;
        wide.SetColor(0xFF);
        DrawHudPanel(wide, readings, scroll);
        InkColumns(wide, inkLeft, inkRight);
        EXPECT_GE(inkRight, 0) << "winner " << winner << ": nothing drawn";
        EXPECT_LT(inkRight, kPanelWidth) << "winner " << winner << "'s line runs past the panel";
        // Not squeezed into a corner either: the line is the panel's headline.
        EXPECT_GT(inkRight - inkLeft, kPanelWidth / 2) << "winner " << winner;
    }

    // Four players, the widest places list: beside the widest lap times.
    RaceInfoReadings info;
    info.raceState = kRaceRunning;
    info.place = 4;
    info.vanCount = 4;
    info.lastLap = info.bestLap = 599.99f;
    info.gapAhead = 88.88f;
    info.playerCount = 4;
    for (int p = 0; p < 4; ++p) {
        info.playerVan[p] = p;
        info.playerPlace[p] = 4 - p;
    }
    wide.ReplaceFont(10, 400);
    wide.SetColor(0xFFFFFF);
    DrawRaceInformation(wide, info);
    InkColumns(wide, inkLeft, inkRight);
    EXPECT_GT(inkRight, kPanelWidth / 2) << "no places list drawn";
    EXPECT_LT(inkRight, kPanelWidth) << "the places list runs past the panel";
    wide.Destroy();
}
