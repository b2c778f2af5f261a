// The village track, built once from map.bmp: grid, object placements, start and waypoints.
#include <cmath>

#include "core/matrix.h"
#include "core/random.h"
#include "formats/a3f.h"
#include "race/race.h"
#include "race/track_report.h"

namespace {

// Each value is a column in row 0 of the map picture: the pixel there gives the colour that stands
// for the role. The values therefore index mapLegend and must keep step with the picture, so
// renumbering one changes what existing maps mean.
enum LegendRole {
    kRoleHeavyGround = 0,
    kRoleRoughGround = 1,
    kRoleClearGround = 2,
    kRoleWaterTower = 3,
    kRoleStreet = 4,
    kRoleStreetTurned = 5,
    kRoleStore = 6,
    kRoleCorner = 7,
    kRoleWall = 8,
    kRolePalm = 9,
    kRoleCarabao = 10,
    kRoleHouse = 11,
    kRoleKubo = 12,
    kRoleStart = 13,
    kRoleFence = 14,
    kRoleShelter = 15,
};

constexpr int kLegendSize = 16;
constexpr uint32_t kNoPixel = 0xFFFFFFFF; // what RgbImage answers outside the picture
constexpr float kQuarterTurn = 1.570795f;
// Both search distances in OrientCorners start here, so a street piece farther than this from a
// corner is never joined to it.
constexpr float kCornerSearchRadius = 500;

// Cells are 12 units wide and cell 64 is centred on 0, so index 0 gives -768 and 127 gives 756.
// CellClassAt is the inverse and must change together with this.
float CellWorld(int index) {
    return static_cast<float>(12 * index - 768);
}

bool InGrid(int column, int row) {
    return column >= 0 && column < kGridSize && row >= 0 && row < kGridSize;
}

// Offsets in the walk look two cells aside; beyond the edge there is no road.
bool IsClearCell(const uint8_t* grid, int column, int row) {
    return InGrid(column, row) && grid[column * kGridSize + row] == kCellClear;
}

// The caller checks that there is room. A palm takes fourteen random draws, so adding or dropping
// one changes what every later palm and fence draws.
void AddPalm(Race& g, float x, float z) {
    const int n = g.palmTrunks.count;
    // A draw of 0.5 gives s = 0.5, which puts the trunk's origin at 11.5. The leaves share that
    // origin.
    const float s = (RandomUnit() + 0.5f) * 0.5f;
    float yaw = RandomUnit() * 6.28f;
    const Vec3 base{x, 23 * s, z};
    MakeScaledEulerTransform(g.palmTrunks.items[n], Vec3{0.5f * s, s, 0.5f * s}, Vec3{0, yaw, 0},
                             base);
    float k = 1.5f * s;
    for (int i = 0; i < 4; ++i) {
        // Each leaf is a tenth smaller than the one before: with s = 0.5, k starts at 0.75 and the
        // four leaves get about 0.675, 0.608, 0.547 and 0.492.
        k *= 0.9f;
        yaw = yaw + RandomUnit() + 0.7f;
        const float tilt = -RandomUnit();
        const float lean = RandomUnit() - 0.5f;
        // The stride of 32 is the palm capacity, so palm 31's last leaf lands at 127, the end of
        // palmLeaves.
        MakeScaledEulerTransform(g.palmLeaves[n + 32 * i], Vec3{k, k, k}, Vec3{tilt, yaw, lean},
                                 base);
    }
    g.palmTrunks.count = n + 1;
}

// One fence pixel fills three items. The caller only tests that count is below 96, which is enough
// because count moves in threes: the highest that passes is 93, filling 93 to 95. A capacity that
// is not a multiple of three would break this.
void AddFence(Race& g, float x, float z) {
    const int m = g.fences.count;
    MakeTranslation(g.fences.items[m], x + 0.1f, 0, z);
    MakeTranslation(g.fences.items[m + 1], x, -0.125f * RandomUnit(), z + 3.75f);
    MakeTranslation(g.fences.items[m + 2], x, -0.125f * RandomUnit(), z - 3.75f);
    g.fences.count = m + 3;
}

// The roof count numbers the walls as well: shelter n owns walls 3n to 3n + 2, so both must be
// filled before the count goes up.
void AddShelter(Race& g, float x, float z) {
    const int n = g.roofs.count;
    MakeScaledEulerTransform(g.shelterWalls[3 * n], Vec3{1, 1.15f, 0.7f}, Vec3{0, kQuarterTurn, 0},
                             Vec3{x, 0, z + 1});
    const Vec3 sideScale{1, 0.9f, 0.45f};
    MakeScaledEulerTransform(g.shelterWalls[3 * n + 1], sideScale, Vec3{}, Vec3{x - 1.5f, 0, z});
    MakeScaledEulerTransform(g.shelterWalls[3 * n + 2], sideScale, Vec3{}, Vec3{x + 1.5f, 0, z});
    MakeTranslation(g.roofs.items[n], x, 3, z);
    g.roofs.count = n + 1;
}

// Follows the road from the start and records the corner cells in the order a vehicle meets
// them. Each corner is cleared as it is visited, so the walk turns at most once per corner
// and always ends: at a corner with no way on, or at the edge of the grid.
void WalkWaypoints(Race& g, int column, int row, TrackBuildReport* report) {
    const int startColumn = column, startRow = row;
    // The walk leaves the start towards higher rows, which is +z, the way the vans face on the
    // grid with zero rotation.
    int stepColumn = 0, stepRow = 1;
    int i = 0;
    // Where and why the walk stops, for a report.
    auto stop = [&](TrackBuildReport::WalkEnd end) {
        if (report != nullptr) {
            report->walkEnd = end;
            report->waypointsFound = i;
            report->endColumn = column, report->endRow = row;
            report->stepColumn = stepColumn, report->stepRow = stepRow;
        }
    };
    // Side 0 is the cell towards higher indices and side 1 the one towards lower, the same order
    // in which the turn tests try them.
    auto looked = [&](int side, int c, int r) {
        if (report != nullptr) {
            report->sideColumn[side] = c, report->sideRow[side] = r;
            report->sideClass[side] =
                InGrid(c, r) ? g.trackGrid[c * kGridSize + r] : TrackBuildReport::kOutsideGrid;
        }
    };
    // The count never passes 32, so i stays inside waypoints even when the map marks more corner
    // cells than that.
    while (i < g.cornerStreets.count) {
        // Always inside the grid: the start came from the scan, and every step is checked before
        // it is taken.
        uint8_t& cell = g.trackGrid[column * kGridSize + row];
        if (cell == kCellWaypoint) {
            cell = kCellClear;
            g.waypoints[i][0] = CellWorld(column);
            g.waypoints[i][1] = CellWorld(row);
            ++i;
            // Moving along rows, so the road can only turn along columns. From a corner at column
            // 10, column 12 is tried before 8, so the higher side wins when both are open. A
            // corner not yet visited is not clear and does not count as a way on.
            if (stepColumn == 0) {
                if (IsClearCell(g.trackGrid, column + 2, row)) {
                    stepColumn = 1, stepRow = 0;
                } else if (IsClearCell(g.trackGrid, column - 2, row)) {
                    stepColumn = -1, stepRow = 0;
                } else {
                    looked(0, column + 2, row);
                    looked(1, column - 2, row);
                    stop(TrackBuildReport::kWalkNoTurn);
                    return;
                }
            } else {
                if (IsClearCell(g.trackGrid, column, row + 2)) {
                    stepColumn = 0, stepRow = 1;
                } else if (IsClearCell(g.trackGrid, column, row - 2)) {
                    stepColumn = 0, stepRow = -1;
                } else {
                    looked(0, column, row + 2);
                    looked(1, column, row - 2);
                    stop(TrackBuildReport::kWalkNoTurn);
                    return;
                }
            }
        }
        if (!InGrid(column + stepColumn, row + stepRow)) {
            stop(TrackBuildReport::kWalkGridEdge);
            return;
        }
        column += stepColumn;
        row += stepRow;
        // Tested after the step, so setting out from the start is not taken for a pass. The walk
        // carries on from here, and corners already cleared no longer turn it; a later pass
        // overwrites these values.
        if (report != nullptr && column == startColumn && row == startRow) {
            report->startPassWaypoints = i;
            report->startPassStepColumn = stepColumn, report->startPassStepRow = stepRow;
        }
    }
    stop(TrackBuildReport::kWalkAllCorners);
}

// Turns each corner piece to join the two nearest straight pieces.
void OrientCorners(Race& g) {
    for (int j = 0; j < g.cornerStreets.count; ++j) {
        Matrix4& corner = g.cornerStreets.items[j];
        const float bx = corner[12], bz = corner[14];
        float nearestDistance = kCornerSearchRadius, secondDistance = kCornerSearchRadius;
        int nearest = -1, second = -1;
        for (int k = 0; k < g.straightStreets.count; ++k) {
            const Matrix4& piece = g.straightStreets.items[k];
            const float d = std::hypot(piece[12] - bx, piece[14] - bz);
            // On equal distances the later piece becomes the nearest and the earlier one drops to
            // second.
            if (d <= nearestDistance) {
                second = nearest, secondDistance = nearestDistance;
                nearest = k, nearestDistance = d;
            } else if (d <= secondDistance) {
                second = k, secondDistance = d;
            }
        }
        // With fewer than two pieces in reach the corner keeps the unturned placement from the
        // scan, at height 0.1.
        if (nearest < 0 || second < 0) {
            continue;
        }
        const Matrix4& a = g.straightStreets.items[nearest];
        const Matrix4& s = g.straightStreets.items[second];
        float t, u;
        // If the nearest piece lies off the corner's row, it gives the z side and the second gives
        // the x side; otherwise they swap parts. The exact comparison with zero works because cell
        // centres are whole numbers.
        if (bz - a[14] != 0) {
            t = bz - a[14];
            u = bx - s[12];
        } else {
            t = bz - s[14];
            u = bx - a[12];
        }
        float heading;
        // For a corner at (0, 0) with pieces at (0, -12) and (12, 0), t is 12 and u is -12, giving
        // heading 0. Moving the second piece to (-12, 0) makes u 12 and the heading 1.57.
        if (t > 0) {
            heading = u < 0 ? 0.0f : 1.57f;
        } else {
            heading = u < 0 ? -1.57f : 3.14f;
        }
        // This also lowers the corner from 0.1 to the ground.
        MakeEulerTransform(corner, Vec3{0, heading, 0}, Vec3{bx, 0, bz});
    }
}

} // namespace

// On failure the shape keeps what it held before.
bool Race::LoadShape(RaceShape kind, const char* fileName) {
    A3fFile file;
    if (kind == RaceShape::None || !ReadModelFile(fileName, file)) {
        return false;
    }
    SetShape(kind, file);
    return true;
}

// Must come before the track is built: the build moves the water tower, store, house and carabao,
// and setting a shape afterwards would return it to the file's placement.
void Race::SetShape(RaceShape kind, const A3fFile& file) {
    // None is -1 and would index in front of the shapes array.
    if (kind == RaceShape::None) {
        return;
    }
    const A3fShape read = ShapeOfA3f(file);
    CollisionShape& shape = Shape(kind);
    shape.matrix = read.placement;
    shape.position = {read.placement[12], read.placement[13], read.placement[14]};
    shape.rotation = {};
    shape.boundsMin = read.boundsMin;
    shape.boundsMax = read.boundsMax;
    shape.radiusSq = read.radiusSq;
    shape.loaded = 1;
}

// Expects a freshly made Race with its shapes set. Counts are added to and the grid is not
// cleared, so a second call would pile a new track onto the old one. With no map the race is left
// untouched, though a given report is still emptied.
void Race::BuildTrackFromImage(const RgbImage* map, TrackBuildReport* report) {
    if (report != nullptr) {
        *report = TrackBuildReport();
    }
    if (map == nullptr) {
        return;
    }
    for (int i = 0; i < kLegendSize; ++i) {
        mapLegend[i] = map->PixelRgb(i, 0);
    }

    bool haveStart = false;
    int startColumn = 0, startRow = 0;
    // Row 0 is scanned like the rest, so the legend's own pixels place pieces there too. That
    // happens first, so for single objects and the start a later pixel on the map replaces them.
    for (int r = 0; r < kGridSize; ++r) {
        for (int c = 0; c < kGridSize; ++c) {
            const uint32_t colour = map->PixelRgb(c, r);
            // In a picture narrower than the legend, the absent entries hold kNoPixel as well;
            // without this skip, cells outside the picture would match the first of them.
            if (colour == kNoPixel) {
                continue; // outside the picture: no legend entry can match it
            }
            int role = 0;
            // The first match wins, so if two roles share a colour the lower one takes it.
            while (role < kLegendSize && mapLegend[role] != colour) {
                ++role;
            }
            // A colour not in the legend leaves the cell as it was, which is clear in a new race.
            if (role == kLegendSize) {
                continue;
            }
            if (report != nullptr) {
                report->role[c * kGridSize + r] = static_cast<int8_t>(role);
                ++report->roleCount[role];
            }
            const float x = CellWorld(c), z = CellWorld(r);
            uint8_t& cell = trackGrid[c * kGridSize + r];
            switch (role) {
            case kRoleHeavyGround:
                cell = kCellHeavy;
                break;
            case kRoleRoughGround:
                cell = kCellRough;
                break;
            case kRoleClearGround:
                cell = kCellClear;
                break;
            case kRoleWaterTower:
                cell = kCellHeavy;
                // There is one water tower shape, so with several pixels the last one scanned
                // places it, while each still marks its cell heavy. The store, house and carabao
                // work the same way.
                MakeEulerTransform(Shape(RaceShape::WaterTower).matrix, Vec3{0, -2.3561926f, 0},
                                   Vec3{x, 0, z});
                break;
            case kRoleStreet:
                cell = kCellClear;
                // Past the capacity the cell still counts as road; only the piece is left out.
                if (straightStreets.count < straightStreets.capacity) {
                    MakeTranslation(straightStreets.items[straightStreets.count++], x,
                                    kStraightStreetHeight, z);
                }
                break;
            case kRoleStreetTurned:
                cell = kCellClear;
                if (straightStreets.count < straightStreets.capacity) {
                    MakeEulerTransform(straightStreets.items[straightStreets.count++],
                                       Vec3{0, kQuarterTurn, 0}, Vec3{x, 0.1f, z});
                }
                break;
            case kRoleStore:
                cell = kCellHeavy;
                MakeTranslation(Shape(RaceShape::Store).matrix, x, 0.1f, z);
                break;
            case kRoleCorner:
                cell = kCellWaypoint;
                if (cornerStreets.count < cornerStreets.capacity) {
                    MakeTranslation(cornerStreets.items[cornerStreets.count++], x, 0.1f, z);
                }
                break;
            case kRoleWall:
                cell = kCellHeavy;
                if (walls.count < walls.capacity) {
                    MakeTranslation(walls.items[walls.count++], x, 0, z);
                }
                break;
            case kRolePalm:
                cell = kCellHeavy;
                if (palmTrunks.count < kPalmCapacity) {
                    AddPalm(*this, x, z);
                }
                break;
            case kRoleCarabao: {
                cell = kCellRough;
                CollisionShape& carabao = Shape(RaceShape::Carabao);
                // CountLaps centres the checkpoint on this position, so it has to move along with
                // the matrix.
                carabao.position = Vec3{x, 0, z};
                carabao.rotation = Vec3{0, 3.14159f, 0};
                MakeScaledEulerTransform(carabao.matrix, Vec3{1.5f, 1.5f, 1.5f}, carabao.rotation,
                                         carabao.position);
                break;
            }
            case kRoleHouse:
                cell = kCellHeavy;
                MakeScaledEulerTransform(Shape(RaceShape::House).matrix, Vec3{1.5f, 1.5f, 1.5f},
                                         Vec3{}, Vec3{x, 0, z});
                break;
            case kRoleKubo:
                cell = kCellHeavy;
                if (kubos.count < kubos.capacity) {
                    MakeTranslation(kubos.items[kubos.count++], x, 0, z);
                }
                break;
            case kRoleStart:
                cell = kCellClear;
                // Stands the vans here at once; ResetRace later puts them back from startPosition.
                PlaceVehiclesAtStart(x, z);
                startPosition[0] = x;
                startPosition[1] = z;
                startFound = 1;
                haveStart = true;
                startColumn = c;
                startRow = r;
                break;
            case kRoleFence:
                cell = kCellRough;
                if (fences.count < fences.capacity) {
                    AddFence(*this, x, z);
                }
                break;
            case kRoleShelter:
                cell = kCellHeavy;
                // This one test guards the walls too, as 32 shelters use exactly the 96 wall
                // matrices.
                if (roofs.count < kShelterCapacity) {
                    AddShelter(*this, x, z);
                }
                break;
            }
        }
    }

    // A picture too small to hold the start pixel has no road to walk.
    if (report != nullptr) {
        report->haveStart = haveStart;
        report->startColumn = startColumn, report->startRow = startRow;
    }
    // The walk needs the finished grid and the final corner count, so it cannot run during the
    // scan.
    if (haveStart && cornerStreets.count >= 1) {
        WalkWaypoints(*this, startColumn, startRow, report);
    }
    OrientCorners(*this);
}

// Vans 2 and 3 stand ten units ahead of 0 and 1, since heading 0 faces +z. All four are within
// about 10.7 units of the start, inside the circle that counts a lap; checkpointPending, set by
// ResetRace, keeps that from counting one.
void Race::PlaceVehiclesAtStart(float x, float z) {
    vehiclePosition[0] = Vec3{x + 3.64f, 0.1f, z};
    vehiclePosition[1] = Vec3{x - 3.64f, 0.1f, z};
    vehiclePosition[2] = Vec3{x + 3.64f, 0.1f, z + 10};
    vehiclePosition[3] = Vec3{x - 3.64f, 0.1f, z + 10};
    for (int i = 0; i < kVehicleCount; ++i) {
        vehicleRotation[i] = Vec3{};
        MakeEulerTransform(vehicleMatrix[i], vehicleRotation[i], vehiclePosition[i]);
    }
}

// Off the map counts as heavy ground: a vehicle that leaves the grid is slowed, and no read
// falls outside trackGrid.
uint8_t Race::CellClassAt(float x, float z) const {
    // The extra half puts cell borders midway between centres: x = 100 gives 72.8, so column 72,
    // centred on 96. Floor is needed because a cast rounds towards zero and would pull positions
    // just off the map into cell 0.
    const float column = std::floor(x / 12 + 64.5f);
    const float row = std::floor(z / 12 + 64.5f);
    // Tested while still floats, before the cast, since converting a value too large for an int is
    // undefined. Written as a negated range so that NaN also ends up as heavy ground. The grid
    // runs from -774 up to, but not including, 762.
    if (!(column >= 0 && column < kGridSize && row >= 0 && row < kGridSize)) {
        return kCellHeavy;
    }
    return trackGrid[static_cast<int>(column) * kGridSize + static_cast<int>(row)];
}
