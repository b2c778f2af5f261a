// The map checker's words on the mistakes painters make, each painted over the template it
// writes: stray colours, a legend one step off, a picture scaled, flipped or mirrored; the
// names --add takes; and a race that loses laps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/assets.h"
#include "village/map_check.h"

namespace {

using mapcheck::CheckMap;
using mapcheck::MapCheck;

void SetPixel(RgbImage& image, int x, int y, uint32_t rgb) {
    uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

// Each pixel k times over, both ways.
RgbImage Scaled(const RgbImage& in, int k) {
    RgbImage out;
    out.width = in.width * k;
    out.height = in.height * k;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            SetPixel(out, x, y, in.PixelRgb(x / k, y / k));
    return out;
}

RgbImage Transformed(const RgbImage& in, bool upsideDown) {
    RgbImage out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            SetPixel(out, x, y,
                     upsideDown ? in.PixelRgb(x, in.height - 1 - y)
                                : in.PixelRgb(in.width - 1 - x, y));
    return out;
}

std::string Check(const RgbImage& map, int* exitCode = nullptr) {
    MapCheck check;
    CheckMap(map, check);
    if (exitCode != nullptr)
        *exitCode = check.exitCode;
    return check.words + check.summary;
}

TEST(MapCheckChecks, TheTemplateRacesWithoutWarnings) {
    const RgbImage map = mapcheck::TemplateMap();
    int code = -1;
    const std::string words = Check(map, &code);
    EXPECT_EQ(code, 0) << words;
    EXPECT_NE(words.find("Warnings: none."), std::string::npos) << words;
    EXPECT_NE(words.find("corners 4 on the lap, 5 corner pixels with the legend's\n"),
              std::string::npos)
        << words;
    const mapcheck::RaceOutcome race = mapcheck::RaceMap(map, 7, LoadRaceShapes);
    EXPECT_GE(race.winner, 1);
    EXPECT_TRUE(race.lost.empty()) << race.words;
}

TEST(MapCheckChecks, PaintersMistakesAreNamed) {
    const RgbImage base = mapcheck::TemplateMap();
    const uint32_t street = base.PixelRgb(4, 0);
    struct Case {
        const char* what;
        std::function<RgbImage()> paint;
        int exitCode;
        std::vector<const char*> words;
        bool alone = false; // said first and alone: no warning, no other problem
    };
    const Case cases[] = {
        {"a soft brush beside the road",
         [&] {
             RgbImage m = base;
             for (int y = 40; y < 80; ++y)
                 SetPixel(m, 29, y, 0x6A7A52); // between street and rough ground
             return m;
         },
         0,
         {"Pixels of no legend colour: 40, in 1 colour.",
          "An unlisted colour counts as clear ground",
          "#6A7A52    40 pixels, the first at (29, 40)",
          "warning: 40 pixels of no legend colour count as clear ground (road)"}},
        {"the streets one step off the legend",
         [&] {
             RgbImage m = base;
             SetPixel(m, 4, 0, street + 1);
             return m;
         },
         0,
         {"warning: street, up and down is nearly empty: only the legend's own pixel has its "
          "colour",
          "1 step off, count as clear ground"}},
        {"scaled twice",
         [&] { return Scaled(base, 2); },
         1,
         {"problem: legend colours repeated: each of the 16 comes 2 times over along the top "
          "row, and the picture is 256 x 256: scaled 2 times?",
          "Nothing else is checked"},
         true},
        {"upside down",
         [&] { return Transformed(base, true); },
         1,
         {"problem: legend found in the bottom row: flipped upside down?",
          "Nothing else is checked"},
         true},
        {"mirrored",
         [&] { return Transformed(base, false); },
         1,
         {"problem: legend found at the right end of the top row, backwards: mirrored?",
          "Nothing else is checked"},
         true},
        {"a stray corner pixel inside the lap",
         [&] {
             RgbImage m = base;
             SetPixel(m, 60, 60, base.PixelRgb(7, 0));
             return m;
         },
         1,
         {"problem: the lap does not close because of 1 corner pixel off it, at (60, 60)",
          "Mend: paint over the corner pixel at (60, 60) with the ground or the street round it"}},
        {"the start on an across street",
         [&] {
             RgbImage m = base;
             SetPixel(m, 30, 50, street);
             SetPixel(m, 60, 30, base.PixelRgb(13, 0));
             return m;
         },
         1,
         {"the start, cell (60, 30), sits on an across street",
          "Mend: put the start on an up-and-down street, with the lap going on straight below "
          "it"}},
        {"the carabao by the first straight",
         [&] {
             RgbImage m = base;
             SetPixel(m, 99, 60, base.PixelRgb(1, 0));
             SetPixel(m, 32, 60, base.PixelRgb(10, 0));
             return m;
         },
         1,
         {"problem: the carabao stands 120 units on from the start along a lap of 3024, under a "
          "third of it: a van can pass it and turn back to the start",
          "Mend: paint the carabao beside the road on the far side of the lap"}},
    };
    for (const Case& c : cases) {
        int code = -1;
        const std::string words = Check(c.paint(), &code);
        EXPECT_EQ(code, c.exitCode) << c.what << "\n" << words;
        for (const char* text : c.words)
            EXPECT_NE(words.find(text), std::string::npos) << c.what << ": no \"" << text << "\"\n"
                                                           << words;
        // A picture the wrong way round says so first and alone: no warning buries it.
        if (c.alone) {
            EXPECT_EQ(words.find("warning:"), std::string::npos) << c.what << "\n" << words;
            EXPECT_EQ(words.find("problem:"), words.rfind("problem:")) << c.what << "\n" << words;
        }
    }
    // The cause named, not the consequence: no mend line sends the painter to turn the lap.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.paint()).find("the lap must turn at a corner pixel"), std::string::npos)
            << c.what;
    // The template itself has none of these.
    const std::string clean = Check(base);
    for (const char* text : {"no legend colour", "nearly empty", "repeated", "legend found"})
        EXPECT_EQ(clean.find(text), std::string::npos) << text;
}

TEST(MapCheckChecks, TheWalkOffTheGridIsBlamedOnTheCornerWhereTheRoadEnds) {
    // A white background: all of it clear ground, so the walk turns the first way it looks.
    RgbImage m = mapcheck::TemplateMap();
    const uint32_t rough = m.PixelRgb(1, 0);
    for (int y = 1; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (m.PixelRgb(x, y) == rough)
                SetPixel(m, x, y, 0xFFFFFF);
    const std::string words = Check(m);
    EXPECT_NE(words.find("Mend: after corner 2, cell (96, 90), the road ends and the walk goes "
                         "on moving down the picture (+z) over (96, 91), a pixel of no legend "
                         "colour (clear) #FFFFFF, which counts as road."),
              std::string::npos)
        << words;
}

TEST(MapCheckChecks, VillageNames) {
    for (const char* good : {"mine.bmp", "My market.bmp", "a.b.bmp", "dorf-2.BMP"})
        EXPECT_EQ(mapcheck::VillageNameProblem(good), "") << good;
    for (const char* bad :
         {".bmp", "../up.bmp", "a/b.bmp", "a\\b.bmp", "c:x.bmp", "..x.bmp", "tab\there.bmp",
          ".hidden.bmp", "riverside.bmp", "Lowland.bmp", "MARKET.bmp", "map.bmp", "what?.bmp"})
        EXPECT_NE(mapcheck::VillageNameProblem(bad), "") << bad;
}

// The carabao far inside the lap: the check refuses the map and races nothing; raced all the
// same, every pass of the start is a lap lost, and says how near the van came to it. (Bumps
// need the van model beside the checker: the e2e test has them.)
TEST(MapCheckChecks, ARaceThatLosesLapsSaysWhereAndWhy) {
    RgbImage m = mapcheck::TemplateMap();
    const uint32_t carabao = m.PixelRgb(10, 0);
    SetPixel(m, 99, 60, m.PixelRgb(1, 0));
    SetPixel(m, 63, 60, carabao); // 33 cells from the nearest road
    const mapcheck::RaceOutcome refused = mapcheck::RaceMap(m, 7, LoadRaceShapes);
    EXPECT_FALSE(refused.raced);
    EXPECT_FALSE(refused.Raceable());
    EXPECT_EQ(refused.summary, "race not run\n");
    EXPECT_EQ(refused.words.find("laps"), std::string::npos) << refused.words;

    mapcheck::RaceSetup anyway;
    anyway.evenWithProblems = true;
    const mapcheck::RaceOutcome race = mapcheck::RaceMap(m, 7, LoadRaceShapes, anyway);
    EXPECT_EQ(race.winner, -1);
    ASSERT_GE(race.lost.size(), 3u) << race.words;
    for (const mapcheck::LostLap& miss : race.lost) {
        EXPECT_GE(miss.van, 1); // the parked van never passes
        EXPECT_EQ(miss.lap, 1);
        EXPECT_TRUE(miss.checkpointPending);
        EXPECT_GT(miss.carabaoDistance, 300.0f);
        EXPECT_LT(miss.startDistance, 60.0f);
        EXPECT_LT(miss.jump, mapcheck::kKnockedFar); // nothing to bump into here
    }
    EXPECT_NE(race.words.find("without a lap counted (its lap 1): not yet past the checkpoint, "
                              "it came no nearer than"),
              std::string::npos)
        << race.words;
    EXPECT_NE(race.words.find("Problem: the race loses laps"), std::string::npos) << race.words;
    EXPECT_NE(race.words.find("Problem: no winner: no van finished three laps"), std::string::npos)
        << race.words;
    EXPECT_NE(race.summary.find("race none"), std::string::npos) << race.summary;

    // The template's own carabao: every pass counts.
    EXPECT_TRUE(mapcheck::RaceMap(mapcheck::TemplateMap(), 7, LoadRaceShapes).lost.empty());
}

// The carabao off a corner, within 56.6 units of the route's corner but beyond the line the vans
// drive as they cut it: the game counts the road beside it, so every pass of the start counts.
TEST(MapCheckChecks, ACarabaoOffACornerStillCountsEveryLap) {
    RgbImage m = mapcheck::TemplateMap();
    const uint32_t carabao = m.PixelRgb(10, 0);
    SetPixel(m, 99, 60, m.PixelRgb(1, 0));
    SetPixel(m, 99, 93, carabao); // three cells out both ways from corner 2, (96, 90)
    MapCheck check;
    CheckMap(m, check);
    ASSERT_EQ(check.exitCode, 0) << check.words;
    EXPECT_NEAR(check.checkpointDistance, 50.9f, 0.05f);
    for (uint32_t seed : {1u, 2u, 7u}) {
        const mapcheck::RaceOutcome race = mapcheck::RaceMap(m, seed, LoadRaceShapes);
        EXPECT_GE(race.winner, 1) << race.words;
        EXPECT_TRUE(race.lost.empty()) << seed << "\n" << race.words;
    }
}

// A thicket over the bottom road: the vans crawl through it, are put back again and again, and
// the race jams there; the checker says so with the place and what holds them.
TEST(MapCheckChecks, ARaceThatJamsNamesThePlace) {
    RgbImage m = mapcheck::TemplateMap();
    for (int x = 40; x < 86; ++x)
        SetPixel(m, x, 90, m.PixelRgb(0, 0));
    MapCheck check;
    CheckMap(m, check);
    ASSERT_EQ(check.exitCode, 0) << check.words; // the map itself is sound
    const mapcheck::RaceOutcome race = mapcheck::RaceMap(m, 7, LoadRaceShapes);
    EXPECT_TRUE(race.raced);
    EXPECT_FALSE(race.Raceable()) << race.words;
    bool named = false;
    for (const std::string& problem : race.problems)
        named = named || (problem.find("the race jams") != std::string::npos &&
                          problem.find("on heavy ground at (") != std::string::npos &&
                          problem.find(", 90)") != std::string::npos);
    EXPECT_TRUE(named) << race.words;
    EXPECT_TRUE(mapcheck::RaceMap(mapcheck::TemplateMap(), 7, LoadRaceShapes).Raceable());
}

} // namespace
