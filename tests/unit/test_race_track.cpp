// The track builder on small hand-made maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/random.h"
#include "formats/bmp.h"
#include "race/race.h"
#include "render/matrix.h"

namespace {

// Legend colour of role i; the map's filler is none of them unless asked for.
uint32_t RoleColour(int role) {
    return 0x102030u + static_cast<uint32_t>(role) * 0x010101u;
}
constexpr uint32_t kFiller = 0x808080;

struct TestMap {
    RgbImage image;

    explicit TestMap(uint32_t filler = kFiller, int width = 128, int height = 128) {
        image.width = width;
        image.height = height;
        image.rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Set(x, y, filler);
            }
        }
        for (int role = 0; role < 16 && role < width; ++role) {
            Set(role, 0, RoleColour(role));
        }
    }
    void Set(int x, int y, uint32_t rgb) {
        uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
    }
    void Role(int x, int y, int role) { Set(x, y, RoleColour(role)); }
    void Line(int x0, int y0, int x1, int y1, int role) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                Role(x, y, role);
            }
        }
    }
};

float World(int cell) {
    return static_cast<float>(12 * cell - 768);
}

uint8_t Cell(const Race& g, int column, int row) {
    return g.trackGrid[column * 128 + row];
}

void ExpectTranslation(const Matrix4& m, float x, float y, float z) {
    EXPECT_FLOAT_EQ(m[12], x);
    EXPECT_FLOAT_EQ(m[13], y);
    EXPECT_FLOAT_EQ(m[14], z);
}

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }
}

std::unique_ptr<Race> Build(const TestMap& map, uint32_t seed = 1) {
    auto g = std::make_unique<Race>();
    SeedRandom(seed);
    g->BuildTrackFromImage(&map.image);
    return g;
}

} // namespace

TEST(RaceTrack, LegendPixelsAreCellsOfTheirOwnRole) {
    auto g = Build(TestMap{});
    const uint8_t expected[16] = {2, 1, 0, 2, 0, 0, 2, 10, 2, 2, 1, 2, 2, 0, 1, 2};
    for (int role = 0; role < 16; ++role) {
        EXPECT_EQ(Cell(*g, role, 0), expected[role]) << "role " << role;
    }
    // The filler matches nothing and leaves its cells clear.
    EXPECT_EQ(Cell(*g, 16, 0), 0);
    EXPECT_EQ(Cell(*g, 64, 64), 0);

    EXPECT_EQ(g->straightStreets.count, 2);
    EXPECT_EQ(g->cornerStreets.count, 1);
    EXPECT_EQ(g->walls.count, 1);
    EXPECT_EQ(g->palmTrunks.count, 1);
    EXPECT_EQ(g->kubos.count, 1);
    EXPECT_EQ(g->fences.count, 3);
    EXPECT_EQ(g->roofs.count, 1);

    Matrix4 tower;
    MakeEulerTransform(tower, Vec3{0, -2.3561926f, 0}, Vec3{-732, 0, -768});
    ExpectMatrixNear(g->Shape(RaceShape::WaterTower).matrix, tower);
    EXPECT_FLOAT_EQ(g->Shape(RaceShape::Carabao).position.x, -648);
    EXPECT_FLOAT_EQ(g->Shape(RaceShape::Carabao).position.z, -768);
    EXPECT_FLOAT_EQ(g->Shape(RaceShape::Carabao).rotation.y, 3.14159f);
    EXPECT_FLOAT_EQ(g->startPosition[0], World(13));
    EXPECT_FLOAT_EQ(g->startPosition[1], World(0));
    ExpectTranslation(g->straightStreets.items[0], World(4), 0.2f, -768);
    ExpectTranslation(g->straightStreets.items[1], World(5), 0.1f, -768);
}

TEST(RaceTrack, FullListsStillWriteTheirCellClass) {
    TestMap map;
    map.Line(20, 10, 59, 10, 12); // 40 huts: 31 fit beside the legend's own
    map.Line(20, 20, 59, 20, 14); // 40 fences: 31 sets of three fit
    map.Line(20, 30, 59, 30, 4);  // straights fit in full
    auto g = Build(map);
    EXPECT_EQ(g->kubos.count, 32);
    EXPECT_EQ(g->fences.count, 96);
    EXPECT_EQ(g->straightStreets.count, 42);
    for (int c = 20; c < 60; ++c) {
        EXPECT_EQ(Cell(*g, c, 10), 2) << c;
        EXPECT_EQ(Cell(*g, c, 20), 1) << c;
    }
    // The last hut that fitted is the 31st of the line.
    ExpectTranslation(g->kubos.items[31], World(50), 0, World(10));
}

TEST(RaceTrack, LaterSingleObjectsAndStartsReplaceEarlierOnes) {
    TestMap map;
    map.Role(30, 40, 6);
    map.Role(31, 50, 6);
    map.Role(40, 60, 13);
    map.Role(41, 70, 13);
    map.Role(42, 80, 11);
    auto g = Build(map);
    ExpectTranslation(g->Shape(RaceShape::Store).matrix, World(31), 0.1f, World(50));
    EXPECT_FLOAT_EQ(g->startPosition[0], World(41));
    EXPECT_FLOAT_EQ(g->startPosition[1], World(70));
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].x, World(41) + 3.64f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].z, World(70) + 10);
    EXPECT_EQ(g->startFound, 1);
    ExpectTranslation(g->Shape(RaceShape::House).matrix, World(42), 0, World(80));
    EXPECT_FLOAT_EQ(g->Shape(RaceShape::House).matrix[0], 1.5f);
}

namespace {

float ColumnLength(const Matrix4& m, int column) {
    return std::hypot(m[4 * column], m[4 * column + 1], m[4 * column + 2]);
}

// The angle from a to b, turned into -pi .. pi.
float AngleStep(float a, float b) {
    return std::remainder(b - a, 6.2831853f);
}

} // namespace

// A grove of palms, fences and shelters as the map shows them: each palm upright on its own
// cell with four leaves fanned out from its crown and drooping, no two palms alike, and the
// same seed growing the same grove; each fence a line of three panels along its cell, none
// sunk deeper than an eighth; each shelter roofed over its cell with three walls round it.
TEST(RaceTrack, PalmsFencesAndSheltersLookAsTheMapSays) {
    TestMap map;
    for (int k = 0; k < 8; ++k) {
        map.Role(20 + 3 * k, 40, 9);
        map.Role(20 + 3 * k, 60, 14);
        map.Role(20 + 3 * k, 80, 15);
    }
    auto g = Build(map, 77);
    ASSERT_EQ(g->palmTrunks.count, 9); // the legend's own and the eight
    ASSERT_EQ(g->fences.count, 27);
    ASSERT_EQ(g->roofs.count, 9);

    for (int n = 0; n < g->palmTrunks.count; ++n) {
        SCOPED_TRACE(testing::Message() << "palm " << n);
        const Matrix4& trunk = g->palmTrunks.items[n];
        const int column = n == 0 ? 9 : 20 + 3 * (n - 1);
        EXPECT_FLOAT_EQ(trunk[12], World(column));
        EXPECT_FLOAT_EQ(trunk[14], World(n == 0 ? 0 : 40));
        EXPECT_NEAR(trunk[4], 0, 1e-6f) << "upright";
        EXPECT_NEAR(trunk[6], 0, 1e-6f) << "upright";
        const float height = ColumnLength(trunk, 1);
        EXPECT_GE(height, 0.25f);
        EXPECT_LE(height, 0.75f);
        EXPECT_NEAR(ColumnLength(trunk, 0), 0.5f * height, 1e-5f) << "half as thick as tall";
        float lastSize = 1.5f * height, lastYaw = std::atan2(trunk[8], trunk[10]);
        for (int i = 0; i < 4; ++i) {
            const Matrix4& leaf = g->palmLeaves[n + 32 * i];
            EXPECT_FLOAT_EQ(leaf[12], trunk[12]) << "leaf " << i << " on the crown";
            EXPECT_FLOAT_EQ(leaf[13], trunk[13]);
            EXPECT_FLOAT_EQ(leaf[14], trunk[14]);
            const float size = ColumnLength(leaf, 0);
            EXPECT_LT(size, lastSize) << "leaf " << i << ": each smaller than the last";
            // Turned on from the leaf before by 0.7 to 1.7 radians: the four fan out.
            const float yaw = std::atan2(leaf[8], leaf[10]);
            const float turn = AngleStep(lastYaw, yaw);
            EXPECT_GE(AngleStep(0, turn - 0.7f), -1e-4f) << "leaf " << i;
            EXPECT_LE(AngleStep(0, turn - 0.7f), 1 + 1e-4f) << "leaf " << i;
            EXPECT_GE(leaf[9] / size, -1e-5f) << "leaf " << i << " droops, never points up";
            lastSize = size;
            lastYaw = yaw;
        }
        for (int m = 0; m < n; ++m) {
            EXPECT_NE(ColumnLength(g->palmTrunks.items[m], 1), height) << "like palm " << m;
        }
    }
    auto again = Build(map, 77);
    EXPECT_EQ(std::memcmp(again->palmLeaves, g->palmLeaves, sizeof g->palmLeaves), 0);
    auto other = Build(map, 78);
    EXPECT_NE(std::memcmp(other->palmLeaves, g->palmLeaves, sizeof g->palmLeaves), 0);
    EXPECT_EQ(std::memcmp(other->trackGrid, g->trackGrid, sizeof g->trackGrid), 0)
        << "the seed grows the palms, not the ground";

    for (int f = 0; f < g->fences.count / 3; ++f) {
        SCOPED_TRACE(testing::Message() << "fence " << f);
        const Matrix4* panel = &g->fences.items[3 * f];
        const float x = World(f == 0 ? 14 : 20 + 3 * (f - 1)), z = World(f == 0 ? 0 : 60);
        EXPECT_NEAR(panel[0][12], x, 0.11f);
        EXPECT_FLOAT_EQ(panel[0][14], z);
        for (int side = 1; side < 3; ++side) {
            EXPECT_FLOAT_EQ(panel[side][12], x);
            EXPECT_FLOAT_EQ(std::fabs(panel[side][14] - z), 3.75f) << "panels edge to edge";
            EXPECT_LE(panel[side][13], 0);
            EXPECT_GE(panel[side][13], -0.125f);
        }
        EXPECT_NE(panel[1][14], panel[2][14]) << "one each side";
    }

    for (int n = 0; n < g->roofs.count; ++n) {
        SCOPED_TRACE(testing::Message() << "shelter " << n);
        const float x = World(n == 0 ? 15 : 20 + 3 * (n - 1)), z = World(n == 0 ? 0 : 80);
        ExpectTranslation(g->roofs.items[n], x, 3, z);
        const Matrix4* wall = &g->shelterWalls[3 * n];
        // The back wall runs across behind the cell; the sides stand either side of it.
        EXPECT_NEAR(std::fabs(std::atan2(wall[0][8], wall[0][10])), 1.570795f, 1e-5f);
        EXPECT_FLOAT_EQ(wall[0][14], z + 1);
        EXPECT_FLOAT_EQ(wall[1][12] + wall[2][12], 2 * x);
        EXPECT_FLOAT_EQ(std::fabs(wall[1][12] - wall[2][12]), 3);
    }
}

TEST(RaceTrack, CornersTurnTowardTheirTwoNearestStraights) {
    struct Case {
        const char* name;
        int dx1, dy1, dx2, dy2; // the two straights' offsets from the corner cell
        float heading;
    };
    const Case cases[] = {
        {"right and below", 1, 0, 0, 1, -1.57f},
        {"left and below", -1, 0, 0, 1, 3.14f},
        {"above and right", 0, -1, 1, 0, 0.0f},
        {"above and left", 0, -1, -1, 0, 1.57f},
        // Equal distances: the later straight in scan order is the nearest.
        {"left and right", -1, 0, 1, 0, -1.57f},
    };
    for (const Case& c : cases) {
        TestMap map;
        const int cx = 100, cy = 100; // well over 500 units from the legend's straights
        map.Role(cx, cy, 7);
        map.Role(cx + c.dx1, cy + c.dy1, 4);
        map.Role(cx + c.dx2, cy + c.dy2, 4);
        auto g = Build(map);
        ASSERT_EQ(g->cornerStreets.count, 2) << c.name;
        Matrix4 expected;
        MakeEulerTransform(expected, Vec3{0, c.heading, 0}, Vec3{World(cx), 0, World(cy)});
        SCOPED_TRACE(c.name);
        ExpectMatrixNear(g->cornerStreets.items[1], expected);
    }
    // A corner with a single straight near it keeps its unrotated placement at 0.1.
    TestMap lonely;
    lonely.Role(100, 100, 7);
    lonely.Role(101, 100, 4);
    auto g = Build(lonely);
    Matrix4 unrotated;
    MakeTranslation(unrotated, World(100), 0.1f, World(100));
    ExpectMatrixNear(g->cornerStreets.items[1], unrotated);
}

namespace {

// A rectangular loop on heavy ground: corners (20, 20), (60, 20), (60, 50), (20, 50), start
// on the left side at (20, 30), so going +z the first corner met is (20, 50).
TestMap LoopMap() {
    TestMap map(RoleColour(0));
    map.Line(21, 20, 59, 20, 4);
    map.Line(21, 50, 59, 50, 4);
    map.Line(20, 21, 20, 49, 5);
    map.Line(60, 21, 60, 49, 5);
    for (int x : {20, 60}) {
        for (int y : {20, 50}) {
            map.Role(x, y, 7);
        }
    }
    map.Role(20, 30, 13);
    return map;
}

} // namespace

TEST(RaceTrack, WaypointWalkRecordsTheLoopInDrivingOrder) {
    auto g = std::make_unique<Race>();
    g->waypoints[4][0] = 1.5f; // slots the walk does not reach keep what they held
    g->waypoints[4][1] = 2.5f;
    const TestMap map = LoopMap();
    g->BuildTrackFromImage(&map.image);

    ASSERT_EQ(g->cornerStreets.count, 5);
    const int order[4][2] = {{20, 50}, {60, 50}, {60, 20}, {20, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g->waypoints[i][0], World(order[i][0])) << i;
        EXPECT_FLOAT_EQ(g->waypoints[i][1], World(order[i][1])) << i;
        EXPECT_EQ(Cell(*g, order[i][0], order[i][1]), 0) << "visited corners are cleared";
    }
    EXPECT_FLOAT_EQ(g->waypoints[4][0], 1.5f);
    EXPECT_FLOAT_EQ(g->waypoints[4][1], 2.5f);
    EXPECT_EQ(Cell(*g, 7, 0), 10) << "the legend corner is never reached";
    EXPECT_EQ(Cell(*g, 0, 64), 2);
}

TEST(RaceTrack, WaypointWalkEnds) {
    {
        // A corner with no road two cells to either side ends the walk there.
        TestMap map(RoleColour(0));
        map.Line(40, 41, 40, 59, 4);
        map.Role(40, 60, 7);
        map.Role(40, 70, 7);
        map.Role(40, 40, 13);
        auto g = Build(map);
        ASSERT_EQ(g->cornerStreets.count, 3);
        EXPECT_FLOAT_EQ(g->waypoints[0][1], World(60));
        EXPECT_FLOAT_EQ(g->waypoints[1][0], 0);
        EXPECT_EQ(Cell(*g, 40, 70), 10);
    }
    {
        // Beyond the right edge counts as no road: the walk turns left, not off the map.
        TestMap map(0x808080);
        map.Role(126, 40, 7);
        map.Role(110, 40, 7);
        map.Role(126, 30, 13);
        auto g = Build(map);
        EXPECT_FLOAT_EQ(g->waypoints[0][0], World(126));
        EXPECT_FLOAT_EQ(g->waypoints[0][1], World(40));
        EXPECT_FLOAT_EQ(g->waypoints[1][0], World(110));
        EXPECT_FLOAT_EQ(g->waypoints[1][1], World(40));
    }
}

TEST(RaceTrack, SmallMapsLeaveTheRestOfTheGridAlone) {
    // Eight pixels wide: half the legend is missing and must not match the pixels outside.
    TestMap map(RoleColour(0), 8, 3);
    auto g = Build(map);
    EXPECT_EQ(g->straightStreets.count, 2);
    EXPECT_EQ(g->cornerStreets.count, 1);
    EXPECT_EQ(Cell(*g, 3, 1), 2);
    EXPECT_EQ(Cell(*g, 8, 0), 0);
    EXPECT_EQ(Cell(*g, 3, 3), 0);
    EXPECT_EQ(Cell(*g, 127, 127), 0);
    EXPECT_EQ(g->kubos.count, 0);
    EXPECT_FLOAT_EQ(g->startPosition[0], 0);

    auto empty = std::make_unique<Race>();
    empty->BuildTrackFromImage(nullptr);
    EXPECT_EQ(empty->straightStreets.count, 0);
    EXPECT_EQ(empty->cornerStreets.count, 0);
    EXPECT_EQ(empty->mapLegend[0], 0u);
}

TEST(RaceTrack, CellUnderAPoint) {
    auto g = std::make_unique<Race>();
    g->trackGrid[65 * 128 + 64] = 1; // column 65, row 64: world (12, 0)
    g->trackGrid[0] = 1;
    g->trackGrid[127 * 128 + 127] = 1;
    struct Case {
        float x, z;
        uint8_t cell;
    } cases[] = {
        {12, 0, 1},         {0, 12, 0},          {17.9f, -5.9f, 1}, {18.1f, 0, 0}, {-774, -774, 1},
        {-774.1f, -774, 2}, {761.9f, 761.9f, 1}, {762, 700, 2},     {0, 5000, 2},  {NAN, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g->CellClassAt(c.x, c.z), c.cell) << c.x << ", " << c.z;
    }
}
