// The track builder's report: what the map check is told of the scan and the waypoint walk,
// and a track that comes out the same whether a report is asked for or not.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/random.h"
#include "formats/bmp.h"
#include "race/race.h"
#include "race/track_report.h"

namespace {

uint32_t RoleColour(int role) {
    return 0x203040u + static_cast<uint32_t>(role) * 0x010203u;
}

// A map of rough ground with the legend in its top row.
struct ReportMap {
    RgbImage image;
    explicit ReportMap(int width = 128, int height = 128) {
        image.width = width;
        image.height = height;
        image.rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Role(x, y, 1);
        for (int role = 0; role < 16 && role < width; ++role)
            Role(role, 0, role);
    }
    void Role(int x, int y, int role) {
        const uint32_t rgb = RoleColour(role);
        uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
    }
    // A straight road between two cells of one row or one column, ends excluded.
    void Road(int c0, int r0, int c1, int r1) {
        const int dc = (c1 > c0) - (c1 < c0), dr = (r1 > r0) - (r1 < r0);
        for (int c = c0 + dc, r = r0 + dr; c != c1 || r != r1; c += dc, r += dr)
            Role(c, r, dc == 0 ? 4 : 5);
    }
};

// Start (20, 30); a rectangle with corners (20, 60), (50, 60), (50, 10), (20, 10).
ReportMap Loop() {
    ReportMap m;
    m.Road(20, 60, 50, 60);
    m.Road(50, 60, 50, 10);
    m.Road(50, 10, 20, 10);
    m.Road(20, 10, 20, 60);
    for (int c : {20, 50})
        for (int r : {10, 60})
            m.Role(c, r, 7);
    m.Role(20, 30, 13);
    return m;
}

struct Built {
    std::unique_ptr<Race> game = std::make_unique<Race>();
    std::unique_ptr<TrackBuildReport> report = std::make_unique<TrackBuildReport>();
};

Built Build(const RgbImage& map, bool withReport) {
    Built b;
    SeedRandom(7);
    b.game->BuildTrackFromImage(&map, withReport ? b.report.get() : nullptr);
    return b;
}

// Everything the builder writes, byte for byte.
void ExpectSameTrack(const Race& a, const Race& b) {
    EXPECT_EQ(std::memcmp(a.trackGrid, b.trackGrid, sizeof a.trackGrid), 0);
    EXPECT_EQ(std::memcmp(a.waypoints, b.waypoints, sizeof a.waypoints), 0);
    EXPECT_EQ(std::memcmp(a.mapLegend, b.mapLegend, sizeof a.mapLegend), 0);
    EXPECT_EQ(std::memcmp(a.startPosition, b.startPosition, sizeof a.startPosition), 0);
    EXPECT_EQ(std::memcmp(&a.straightStreets, &b.straightStreets, sizeof a.straightStreets), 0);
    EXPECT_EQ(std::memcmp(&a.cornerStreets, &b.cornerStreets, sizeof a.cornerStreets), 0);
    EXPECT_EQ(std::memcmp(&a.palmTrunks, &b.palmTrunks, sizeof a.palmTrunks), 0);
    EXPECT_EQ(std::memcmp(a.palmLeaves, b.palmLeaves, sizeof a.palmLeaves), 0);
    EXPECT_EQ(std::memcmp(&a.fences, &b.fences, sizeof a.fences), 0);
    EXPECT_EQ(std::memcmp(a.shelterWalls, b.shelterWalls, sizeof a.shelterWalls), 0);
    EXPECT_EQ(std::memcmp(&a.roofs, &b.roofs, sizeof a.roofs), 0);
    EXPECT_EQ(std::memcmp(&a.kubos, &b.kubos, sizeof a.kubos), 0);
    EXPECT_EQ(std::memcmp(&a.walls, &b.walls, sizeof a.walls), 0);
    EXPECT_EQ(std::memcmp(&a.Shape(RaceShape::Carabao), &b.Shape(RaceShape::Carabao),
                          sizeof a.Shape(RaceShape::Carabao)),
              0);
    EXPECT_EQ(std::memcmp(a.vehiclePosition, b.vehiclePosition, sizeof a.vehiclePosition), 0);
}

} // namespace

TEST(RaceTrackReport, AskingForAReportChangesNothingTheGameBuilds) {
    RgbImage shipped;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", shipped), BmpResult::Ok);
    ReportMap blocked = Loop();
    blocked.Role(50, 58, 1); // the road leaving the second corner starts a cell late
    for (const RgbImage* map : {&shipped, &blocked.image}) {
        const Built plain = Build(*map, false);
        const uint32_t drawsAfterPlain = static_cast<uint32_t>(RandomInt());
        const Built reported = Build(*map, true);
        EXPECT_EQ(static_cast<uint32_t>(RandomInt()), drawsAfterPlain)
            << "the report drew random numbers";
        ExpectSameTrack(*plain.game, *reported.game);
    }
}

TEST(RaceTrackReport, ClosedLoopComesBackThroughTheStart) {
    const Built b = Build(Loop().image, true);
    const TrackBuildReport& r = *b.report;
    EXPECT_TRUE(r.haveStart);
    EXPECT_EQ(r.startColumn, 20);
    EXPECT_EQ(r.startRow, 30);
    EXPECT_EQ(r.roleCount[7], 5) << "four corners and the legend's";
    EXPECT_EQ(r.roleCount[13], 2);
    EXPECT_EQ(r.role[20 * 128 + 60], 7);
    EXPECT_EQ(r.role[64 * 128 + 64], 1);
    EXPECT_EQ(r.waypointsFound, 4);
    EXPECT_EQ(r.startPassWaypoints, 4);
    EXPECT_EQ(r.startPassStepColumn, 0);
    EXPECT_EQ(r.startPassStepRow, 1);
    // Past the last corner the walk runs on down the start's column to the grid's edge.
    EXPECT_EQ(r.walkEnd, TrackBuildReport::kWalkGridEdge);
    EXPECT_EQ(r.endColumn, 20);
    EXPECT_EQ(r.endRow, 127);
}

TEST(RaceTrackReport, WhereAndWhyTheWalkEndsEarly) {
    struct Case {
        const char* what;
        int cutColumn, cutRow; // a road cell painted over as rough ground
        int corners;           // waypoints found
        TrackBuildReport::WalkEnd end;
        int endColumn, endRow, stepColumn, stepRow;
        int side[2][3]; // column, row, class of the two cells looked at
    };
    const Case cases[] = {
        {"no road beside the second corner",
         50,
         58,
         2,
         TrackBuildReport::kWalkNoTurn,
         50,
         60,
         1,
         0,
         {{50, 62, 1}, {50, 58, 1}}},
        {"no road beside the first corner",
         22,
         60,
         1,
         TrackBuildReport::kWalkNoTurn,
         20,
         60,
         0,
         1,
         {{22, 60, 1}, {18, 60, 1}}},
    };
    for (const Case& c : cases) {
        ReportMap m = Loop();
        m.Role(c.cutColumn, c.cutRow, 1);
        const Built b = Build(m.image, true);
        const TrackBuildReport& r = *b.report;
        EXPECT_EQ(r.waypointsFound, c.corners) << c.what;
        EXPECT_EQ(r.walkEnd, c.end) << c.what;
        EXPECT_EQ(r.endColumn, c.endColumn) << c.what;
        EXPECT_EQ(r.endRow, c.endRow) << c.what;
        EXPECT_EQ(r.stepColumn, c.stepColumn) << c.what;
        EXPECT_EQ(r.stepRow, c.stepRow) << c.what;
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(r.sideColumn[s], c.side[s][0]) << c.what << " side " << s;
            EXPECT_EQ(r.sideRow[s], c.side[s][1]) << c.what << " side " << s;
            EXPECT_EQ(r.sideClass[s], c.side[s][2]) << c.what << " side " << s;
        }
        EXPECT_EQ(r.startPassWaypoints, -1) << c.what;
    }

    // A corner at the grid's edge looks beyond it.
    ReportMap edge;
    edge.Role(126, 30, 13);
    edge.Role(126, 40, 7);
    edge.Road(126, 30, 126, 40);
    const Built b = Build(edge.image, true);
    EXPECT_EQ(b.report->walkEnd, TrackBuildReport::kWalkNoTurn);
    EXPECT_EQ(b.report->sideClass[0], TrackBuildReport::kOutsideGrid);
    EXPECT_EQ(b.report->sideColumn[0], 128);

    // Too narrow for the legend's start pixel: no start, no walk, nothing matched outside.
    const Built narrow = Build(ReportMap(10, 10).image, true);
    EXPECT_FALSE(narrow.report->haveStart);
    EXPECT_EQ(narrow.report->walkEnd, TrackBuildReport::kWalkNotRun);
    EXPECT_EQ(narrow.report->role[20 * 128 + 20], TrackBuildReport::kNoRole);
}
