// The check: what the game's track builder makes of a map, in words a painter can act on.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "mapcheck.h"

namespace mapcheck {

namespace {

// A role number is the index of its legend pixel, so this size bounds the legend array, kRoles and
// each scan over the top row's samples.
constexpr int kLegendSize = 16;
// What PixelRgb gives for a place outside the picture. Its top byte is set, so no 24-bit colour
// can equal it, not even white (0x00FFFFFF).
constexpr uint32_t kNoPixel = 0xFFFFFFFF;
// Legend indices with rules of their own in CheckMap. Since the legend lies in row 0, each number
// is also the column of that role's legend pixel: the start's is cell (13, 0), the corner's (7,
// 0).
constexpr int kRoleStreet = 4, kRoleStreetTurned = 5, kRoleCorner = 7, kRoleCarabao = 10,
              kRoleStart = 13;

// One row of the role table. A role with a list also needs whenDropped, because the messages about
// a full list print both; the roles given a list here are the same ones for which CheckMap's
// switch reads a kept count.
struct RoleInfo {
    const char* name;
    int cellClass;
    const char* list;        // the list its placements go to, or nullptr
    bool single;             // one object: a later pixel replaces it
    const char* whenDropped; // what a pixel past a full list still does
};

// Indexed by role number, so the order must stay that of the legend's pixels. The texts in the
// last column are written to follow "the last N in scan order are" and must still read well there.
const RoleInfo kRoles[kLegendSize] = {
    {"heavy ground", 2, nullptr, false, nullptr},
    {"rough ground", 1, nullptr, false, nullptr},
    {"clear ground", 0, nullptr, false, nullptr},
    {"water tower", 2, nullptr, true, nullptr},
    {"street, up and down", 0, "street tiles", false, "clear road without a street tile drawn"},
    {"street, across", 0, "street tiles", false, "clear road without a street tile drawn"},
    {"store", 2, nullptr, true, nullptr},
    {"corner street", 10, "corner pieces", false,
     "a corner cell for the walk, but no piece and no waypoint slot"},
    {"wall", 2, "walls", false, "heavy ground with no wall (nothing to hit)"},
    {"palm", 2, "palms", false, "heavy ground with no palm (nothing to hit)"},
    {"carabao (lap checkpoint)", 1, nullptr, true, nullptr},
    {"house", 2, nullptr, true, nullptr},
    {"kubo (hut)", 2, "kubos", false, "heavy ground with no hut (nothing to hit)"},
    {"start", 0, nullptr, true, nullptr},
    {"fence", 1, "fences", false, "rough ground with no fence (nothing to hit)"},
    {"shelter", 2, "shelters", false, "heavy ground with no shelter (nothing to hit)"},
};

// Roles whose cells hold something the player's van can hit.
bool IsObjectRole(int role) {
    // The numbers are kRoles indices: water tower, store, wall, palm, house, hut, fence and
    // shelter. The carabao (10) is left out although its cell is not clear ground, so a route over
    // the checkpoint is not reported as blocked.
    switch (role) {
    case 3:
    case 6:
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// A cell is 12 units wide and index 64 lies at the world's centre: 0 gives -768, 64 gives 0 and
// 127 gives 756. The same formula serves columns (x) and rows (z).
float CellWorld(int index) {
    return static_cast<float>(12 * index - 768);
}

// The inverse of CellWorld, rounding to the nearest cell centre: -768 / 12 + 64.5 is 0.5, which
// gives cell 0. It takes floor and not a plain cast because a cast rounds towards zero: -775 gives
// about -0.08, which must become -1 (outside) and not cell 0.
int WorldCell(float v) {
    return static_cast<int>(std::floor(v / 12 + 64.5f));
}

// Must hold before a cell is looked up as c * kGridSize + r. A row of 128 would otherwise read row
// 0 of the next column without any sign of error, and a column of 128 would read past the grid.
bool InGrid(int c, int r) {
    return c >= 0 && c < kGridSize && r >= 0 && r < kGridSize;
}

float Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Projects p onto the line through a and b and clamps the foot to the segment. For a (0, 0) and b
// (10, 0), the point (5, 3) gives t = 0.5 and distance 3, while (14, 3) gives t = 1.4, cut to 1,
// and distance 5. When a equals b, t is 0 and the result is the distance to a, with no division by
// zero.
float DistanceToSegment(Point p, Point a, Point b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float lengthSq = dx * dx + dz * dz;
    float t = lengthSq > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSq : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, Point{a.x + t * dx, a.z + t * dz});
}

// Expects a step along one axis. The row is looked at first, and whatever matches none of the
// three tests is worded as a move to the left, a step of (0, 0) included.
const char* StepWords(int stepColumn, int stepRow) {
    if (stepRow > 0)
        return "moving down the picture (+z)";
    if (stepRow < 0)
        return "moving up the picture (-z)";
    if (stepColumn > 0)
        return "moving right (+x)";
    return "moving left (-x)";
}

// kOutsideGrid is a marker and not a class a cell can hold, so it is answered before the number is
// printed. The walk treats only kCellClear as road, and the words say so for the other classes.
std::string ClassWords(int cellClass) {
    if (cellClass == TrackBuildReport::kOutsideGrid)
        return "beyond the edge: not road";
    char text[64];
    std::snprintf(text, sizeof text, "cell class %d: %s", cellClass,
                  cellClass == kCellClear      ? "road"
                  : cellClass == kCellWaypoint ? "a corner not yet visited, not road"
                                               : "not road");
    return text;
}

// What stands in a cell, in the painter's terms.
std::string CellWords(const TrackBuildReport& report, int c, int r) {
    // The walk's side cells can lie beyond the edge, so the bounds are tested before the role is
    // read.
    if (!InGrid(c, r))
        return "outside the grid";
    // The grids are stored column by column, column * kGridSize + row, whereas the scans that
    // decide "first" and "last" go row by row. Swapping c and r here would still compile and would
    // describe the mirrored cell.
    const int role = report.role[c * kGridSize + r];
    if (role == TrackBuildReport::kNoRole)
        return "a pixel of no legend colour (clear)";
    return kRoles[role].name;
}

void Line(std::string& out) {
    out += '\n';
}

// Colour distance in steps: the largest difference of the three channels.
int Steps(uint32_t a, uint32_t b) {
    int most = 0;
    // Shifts of 0, 8 and 16 take the three colour bytes; the byte above them is ignored. #FF0000
    // against #F00804 differs by 15, 8 and 4, so it is 15 steps off.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// Entry 0 is the first candidate, and only a strictly smaller distance replaces it, so of two
// equally near entries the lower index is named.
int NearestRole(const uint32_t* legend, uint32_t colour) {
    int best = 0;
    for (int i = 1; i < kLegendSize; ++i)
        if (Steps(legend[i], colour) < Steps(legend[best], colour))
            best = i;
    return best;
}

// One colour that matches no legend entry, with its pixel count and the place where a painter can
// find the first of them.
struct Unlisted {
    uint32_t colour = 0;
    int count = 0;
    int column = 0, row = 0; // the first in scan order
};

// Distinct colours among 16 pixels from (x, y) stepping by dx.
int DistinctColours(const RgbImage& map, int x, int y, int dx) {
    // Room for one entry per sample, so the list cannot overflow even when all 16 colours differ.
    uint32_t seen[kLegendSize];
    int n = 0;
    for (int i = 0; i < kLegendSize; ++i) {
        const uint32_t c = map.PixelRgb(x + i * dx, y);
        // One sample outside the picture makes the whole answer 0, not a partial count. A row too
        // short for 16 samples therefore fails each caller's threshold and cannot pass for a
        // legend.
        if (c == kNoPixel)
            return 0;
        // Only the n entries filled so far are searched; the rest of the array is uninitialized.
        if (std::find(seen, seen + n, c) == seen + n)
            seen[n++] = c;
    }
    return n;
}

// How many times each legend pixel repeats along the top row, when the row looks like a
// legend drawn k pixels a pixel (2 to 4); 1 otherwise.
int LegendRepeat(const RgbImage& map) {
    // Samples every k-th pixel, then requires the k - 1 pixels after each sample to repeat it. The
    // threshold of 12 colours keeps a smaller k from matching a larger scale: on a row enlarged 4
    // times, k = 2 samples pixels 0 to 30, which cover only 8 legend entries, so the loop moves on
    // to k = 4. It also rejects a row of one plain colour.
    for (int k = 2; k <= 4; ++k) {
        bool repeated = DistinctColours(map, 0, 0, k) >= 12;
        for (int i = 0; i < kLegendSize && repeated; ++i)
            for (int j = 1; j < k && repeated; ++j)
                repeated = map.PixelRgb(i * k + j, 0) == map.PixelRgb(i * k, 0);
        if (repeated)
            return k;
    }
    return 1;
}

} // namespace

// Formats into a fixed buffer and appends the result, so one call adds at most 511 characters.
// Lists of cells are capped at 8 entries before they are passed through here, and a longer text
// has to be added with += or in several calls.
void AppendF(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored, so the length
    // is cut to what the buffer holds. A negative return means a formatting error, and then
    // nothing is appended.
    if (n > 0)
        out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// A number outside the table, negative ones included, gives "none" and is not used as an index.
const char* RoleName(int role) {
    return role >= 0 && role < kLegendSize ? kRoles[role].name : "none";
}

// The order is that of the vehicle numbers. The array's size is kVehicleCount, so raising that
// constant without adding a name here would leave a null pointer that the range test lets through.
const char* VanName(int vehicle) {
    static const char* const names[kVehicleCount] = {"blue", "green", "yellow", "purple"};
    return vehicle >= 0 && vehicle < kVehicleCount ? names[vehicle] : "none";
}

// The texts are worded to follow the name of a file. The switch has no default, so a value it does
// not list reaches the last return.
const char* ReadFailureReason(BmpResult result) {
    switch (result) {
    case BmpResult::Ok:
        return "readable";
    case BmpResult::CannotOpen:
        return "cannot be opened: the file is missing or unreadable";
    case BmpResult::Truncated:
        return "truncated: the file ends before the picture it describes";
    case BmpResult::Malformed:
        return "not a BMP picture: its header is not a bitmap's";
    case BmpResult::Unsupported:
        return "a kind of BMP the game does not read";
    case BmpResult::TooLarge:
        return "too large: the picture's size is beyond what the game reads";
    }
    return "unreadable";
}

// Lets the game's own builder turn the picture into a track, then explains the track and the
// builder's report. The text grows in out.words as the checks go on, while warnings and problems
// are collected and printed at the end; problems decide the exit code, warnings do not. Expects a
// fresh MapCheck, since words, summary, route and the lists are appended to and not cleared first.
void CheckMap(const RgbImage& map, MapCheck& out) {
    // Only the pointer is kept, so the picture must live as long as whoever reads out.map.
    out.map = &map;
    out.track = std::make_unique<Race>(); // large: not on the stack
    out.report = std::make_unique<TrackBuildReport>();
    Race& g = *out.track;
    const TrackBuildReport& rep = *out.report;
    // Everything below depends on this call: it fills g with the kept pieces, waypoints and
    // legend, and the report with each cell's role and the course of the walk.
    g.BuildTrackFromImage(&map, out.report.get());

    std::string& w = out.words;
    std::vector<std::string> warnings, problems;
    // Advice found midway through the checks. It is held back so that it can be printed below the
    // list of problems at the end, and it stays empty when there is nothing to mend.
    std::string streetMend, carabaoMend;
    // One buffer shared by all the messages. Each message is copied into a std::string before the
    // next snprintf overwrites it, and that order has to be kept.
    char text[400];

    AppendF(w, "Picture: %d x %d pixels", map.width, map.height);
    // One short side is enough for this branch: a 200 x 100 picture is reported as smaller,
    // although its width is also cut to 128.
    if (map.width < kGridSize || map.height < kGridSize) {
        w += "; smaller than the 128 x 128 the map covers: cells beyond it stay clear.\n";
        std::snprintf(text, sizeof text,
                      "the picture is %d x %d, smaller than 128 x 128: the rest of the grid is "
                      "clear ground, open to the vans",
                      map.width, map.height);
        warnings.push_back(text);
    } else if (map.width > kGridSize || map.height > kGridSize) {
        w += "; only its top-left 128 x 128 pixels are the map.\n";
    } else {
        w += ".\n";
    }

    // The legend elsewhere: a picture flipped, mirrored or scaled. Everything else about it
    // would be wrong for the same reason, so this is said first and alone.
    const int repeat = LegendRepeat(map);
    // Fourteen of 16 still passes for a legend, so one or two repeated colours do not start the
    // search for a turned picture; the legend's own section below warns of them one by one.
    const bool weakLegend = DistinctColours(map, 0, 0, 1) < 14;
    std::string turned, turnedSummary;
    if (repeat > 1) {
        std::snprintf(text, sizeof text,
                      "legend colours repeated: each of the 16 comes %d times over along the top "
                      "row, and the picture is %d x %d: scaled %d times? The game reads one "
                      "pixel a cell: scale it back to 128 x 128 without smoothing",
                      repeat, map.width, map.height, repeat);
        turned = text;
        turnedSummary = "picture scaled";
    } else if (weakLegend || !rep.haveStart) {
        // The rows and columns past 128 are not part of the map, so the far ends are looked for
        // inside the mapped area. A 128 x 200 picture is searched at row 127, not 199.
        const int h = std::min(map.height, kGridSize);
        const int w128 = std::min(map.width, kGridSize);
        // With a height of 1 the bottom row would be the top row itself, hence h > 1. This test
        // comes before the mirrored one, so a picture that fits both is called flipped.
        if (h > 1 && DistinctColours(map, 0, h - 1, 1) >= 14) {
            turned = "legend found in the bottom row: flipped upside down? The legend belongs "
                     "at the left end of the top row: flip the picture back";
            // Sixteen samples leftward from the last column need at least 16 columns, or x would
            // go below 0.
            turnedSummary = "picture flipped";
        } else if (w128 >= kLegendSize && DistinctColours(map, w128 - 1, 0, -1) >= 14) {
            turned = "legend found at the right end of the top row, backwards: mirrored? The "
                     "legend belongs at the left end of the top row: mirror the picture back";
            turnedSummary = "picture mirrored";
        }
    }
    // Leaves early with exit code 1 and a one-line summary. The route, the stop cell and the
    // checkpoint fields are not filled in on this path, so a reader of the result must not count
    // on them.
    if (!turned.empty()) {
        AppendF(w, "Problems (the game loads this map but cannot race it):\n  problem: %s.\n",
                turned.c_str());
        w += "Nothing else is checked: every other line would only repeat this one.\n";
        out.exitCode = 1;
        AppendF(out.summary, "%s\n", turnedSummary.c_str());
        return;
    }

    // The legend.
    Line(w);
    w += "Legend (the first 16 pixels of the top row):\n";
    for (int i = 0; i < kLegendSize; ++i) {
        const uint32_t colour = g.mapLegend[i];
        // A picture less than 16 pixels wide lacks its last entries. Leaving the loop body here
        // also keeps two missing entries from being reported as having the same colour.
        if (colour == kNoPixel) {
            AppendF(w, "  %2d  (outside the picture)  %s: no pixel can have this role\n", i,
                    kRoles[i].name);
            continue;
        }
        AppendF(w, "  %2d  #%06X  %s\n", i, colour, kRoles[i].name);
        // Compares with earlier entries only and stops at the first match, so each later entry is
        // reported once. If 2, 5 and 9 share a colour, the warnings are 2 with 5 and 2 with 9. The
        // text gives the pixels to the lower entry.
        for (int j = 0; j < i; ++j) {
            if (g.mapLegend[j] == colour) {
                std::snprintf(text, sizeof text,
                              "legend entries %d (%s) and %d (%s) have the same colour #%06X: "
                              "every such pixel is %s, and no pixel can be %s",
                              j, kRoles[j].name, i, kRoles[i].name, colour, kRoles[j].name,
                              kRoles[i].name);
                warnings.push_back(text);
                break;
            }
        }
    }

    // Role by role: what the scan keeps.
    Line(w);
    w += "What the game builds, role by role (pixels counted with the legend's own):\n";
    // Both street kinds go into one list, so its capacity has to be held against their sum. Each
    // kind alone could fit while the two together do not.
    const int streetPixels = rep.roleCount[kRoleStreet] + rep.roleCount[kRoleStreetTurned];
    for (int role = 0; role < kLegendSize; ++role) {
        const RoleInfo& info = kRoles[role];
        const int count = rep.roleCount[role];
        AppendF(w, "  %2d %-26s %5d pixel%s", role, info.name, count, count == 1 ? "" : "s");
        // Stays -1 for a role without a list, which sends it past the capacity check to the rules
        // for single objects.
        int kept = -1, capacity = 0;
        switch (role) {
        case kRoleStreet:
        case kRoleStreetTurned:
            kept = g.straightStreets.count, capacity = g.straightStreets.capacity;
            break;
        case kRoleCorner:
            kept = g.cornerStreets.count, capacity = g.cornerStreets.capacity;
            break;
        case 8:
            kept = g.walls.count, capacity = g.walls.capacity;
            break;
        case 9:
            kept = g.palmTrunks.count, capacity = kPalmCapacity;
            break;
        case 12:
            kept = g.kubos.count, capacity = g.kubos.capacity;
            break;
        case 14:
            // Counted in threes, because one fence takes three entries of the list: 30 entries are
            // 10 fences. Without the division the count could not be compared with the number of
            // fence pixels.
            kept = g.fences.count / 3, capacity = g.fences.capacity / 3;
            break;
        case 15:
            // Shelters are counted by their roofs and measured against a constant, not against the
            // list's own capacity, as the palms are by their trunks.
            kept = g.roofs.count, capacity = kShelterCapacity;
            break;
        default:
            break;
        }
        const int wanted = role == kRoleStreet || role == kRoleStreetTurned ? streetPixels : count;
        if (kept >= 0) {
            AppendF(w, "; %d of %d %s kept%s", kept, capacity, info.list,
                    role == kRoleStreet || role == kRoleStreetTurned ? " (both street kinds)" : "");
            // Compares pixels with room, not with kept. With 10 pixels and room for 8, the text
            // speaks of the 2 in scan order after the first 8.
            if (wanted > capacity) {
                AppendF(w, "; the %d in scan order after the first %d: %s", wanted - capacity,
                        capacity, info.whenDropped);
                std::snprintf(
                    text, sizeof text,
                    "%d %s pixels, more than the game's %d %s: the last %d in scan "
                    "order are %s",
                    wanted, role == kRoleStreet || role == kRoleStreetTurned ? "street" : info.name,
                    capacity, info.list, wanted - capacity, info.whenDropped);
                // The two street roles share one overflow, so only the first of them reports it,
                // as a problem. The other is skipped by the else below, which keeps the same
                // overflow from being listed again as a warning.
                if (role == kRoleStreet) {
                    // The road the game draws would end there: refused, not warned about.
                    int seen = 0, endC = -1, endR = -1;
                    for (int r = 0; r < kGridSize && endC < 0; ++r)
                        for (int c = 0; c < kGridSize && endC < 0; ++c) {
                            const int at = rep.role[c * kGridSize + r];
                            // The order of the tests matters: seen goes up only on street cells.
                            // With room for 100 tiles, the 101st street cell in row order is the
                            // first one left bare, and setting endC ends both loops.
                            if ((at == kRoleStreet || at == kRoleStreetTurned) && ++seen > capacity)
                                endC = c, endR = r;
                        }
                    std::snprintf(text, sizeof text,
                                  "%d street pixels, more than the %d street tiles the game "
                                  "keeps: from cell (%d, %d) on, in scan order (row by row, "
                                  "left to right), the last %d would be bare ground in the game",
                                  wanted, capacity, endC, endR, wanted - capacity);
                    problems.push_back(text);
                    std::snprintf(text, sizeof text,
                                  "  Mend: paint %d street pixels fewer: clear ground drives "
                                  "the same and only the street tiles are missing; a lane off "
                                  "the lap is the first to go.\n",
                                  wanted - capacity);
                    // Copied out of the shared buffer now, and printed only after the problems.
                    streetMend = text;
                } else if (role != kRoleStreetTurned) {
                    warnings.push_back(text);
                }
            }
        } else if (info.single && count > 1) {
            int lastC = -1, lastR = -1;
            // Rows outside, columns inside, as the game scans: each match overwrites the one
            // before, so the last in scan order remains. The test on count guarantees at least two
            // matches.
            for (int r = 0; r < kGridSize; ++r)
                for (int c = 0; c < kGridSize; ++c)
                    if (rep.role[c * kGridSize + r] == role)
                        lastC = c, lastR = r;
            AppendF(w, "; one only: the last in scan order, at (%d, %d), counts", lastC, lastR);
            // Two pixels are the normal case, the legend's and one painted, and deserve no
            // warning. From three on, painted pixels compete, and count - 1 leaves out the
            // legend's.
            if (count > 2) {
                std::snprintf(text, sizeof text,
                              "%d %s pixels besides the legend's: only the last in scan order, "
                              "at (%d, %d), counts",
                              count - 1, info.name, lastC, lastR);
                warnings.push_back(text);
            }
        } else if (info.single && count == 1) {
            w += "; only the legend's own pixel: it stands at the top edge";
        }
        Line(w);
    }

    // Pixels of no legend colour: clear ground, which is road to the walk and the vans.
    std::vector<Unlisted> unlisted;
    int unlistedPixels = 0;
    for (int r = 0; r < kGridSize; ++r)
        for (int c = 0; c < kGridSize; ++c) {
            const uint32_t colour = map.PixelRgb(c, r);
            // Cells beyond a small picture have no colour and are not the painter's doing, so they
            // are skipped here; the warning about the size already covers them.
            if (colour == kNoPixel || rep.role[c * kGridSize + r] != TrackBuildReport::kNoRole)
                continue;
            ++unlistedPixels;
            auto it = std::find_if(unlisted.begin(), unlisted.end(),
                                   [&](const Unlisted& u) { return u.colour == colour; });
            if (it == unlisted.end()) {
                Unlisted u;
                u.colour = colour, u.column = c, u.row = r;
                unlisted.push_back(u);
                // push_back can move the vector's storage, so the iterator is taken anew before
                // its count is raised.
                it = unlisted.end() - 1;
            }
            ++it->count;
        }
    // Most frequent first. The stable sort leaves colours of equal count in the order the scan met
    // them, so the report does not vary from run to run.
    std::stable_sort(unlisted.begin(), unlisted.end(),
                     [](const Unlisted& a, const Unlisted& b) { return a.count > b.count; });
    if (unlistedPixels > 0) {
        Line(w);
        AppendF(w,
                "Pixels of no legend colour: %d, in %d colour%s. An unlisted colour counts as "
                "clear ground, which is road to the vans and to the waypoint walk:\n",
                unlistedPixels, static_cast<int>(unlisted.size()), unlisted.size() == 1 ? "" : "s");
        for (size_t i = 0; i < unlisted.size() && i < 8; ++i) {
            const Unlisted& u = unlisted[i];
            const int role = NearestRole(g.mapLegend, u.colour);
            AppendF(w,
                    "  #%06X %5d pixel%s, the first at (%d, %d); nearest legend colour: %d %s "
                    "#%06X, %d step%s off\n",
                    u.colour, u.count, u.count == 1 ? "" : "s", u.column, u.row, role,
                    kRoles[role].name, g.mapLegend[role], Steps(u.colour, g.mapLegend[role]),
                    Steps(u.colour, g.mapLegend[role]) == 1 ? "" : "s");
        }
        if (unlisted.size() > 8)
            AppendF(w, "  ... and %d colours more\n", static_cast<int>(unlisted.size()) - 8);
        // There is at least one entry here, since unlistedPixels is above 0, and after the sort
        // the first is the most common colour.
        const int role = NearestRole(g.mapLegend, unlisted[0].colour);
        std::snprintf(text, sizeof text,
                      "%d pixel%s of no legend colour count as clear ground (road): the most, "
                      "%d of #%06X from (%d, %d) on, are nearest to %s; paint with the legend's "
                      "exact colours (no soft brush, no smoothing)",
                      unlistedPixels, unlistedPixels == 1 ? "" : "s", unlisted[0].count,
                      unlisted[0].colour, unlisted[0].column, unlisted[0].row, kRoles[role].name);
        warnings.push_back(text);
    }
    // A role with no pixel but the legend's, where a colour a few steps off is common: the
    // legend and the painting disagree.
    for (int role = 0; role < kLegendSize; ++role) {
        if (rep.roleCount[role] > 1)
            continue;
        for (const Unlisted& u : unlisted) {
            const int steps = Steps(u.colour, g.mapLegend[role]);
            // All three conditions must hold: at least 8 pixels, at most 16 steps off, and no
            // other legend colour nearer. With a legend entry of #800000, ten pixels of #880404
            // are 8 steps off and count. The last condition keeps one stray colour from being
            // blamed on several roles.
            if (u.count < 8 || steps > 16 || NearestRole(g.mapLegend, u.colour) != role)
                continue;
            std::snprintf(text, sizeof text,
                          "%s is nearly empty: only the legend's own pixel has its colour "
                          "#%06X, while %d pixels of #%06X, %d step%s off, count as clear "
                          "ground; is the legend's colour or the painting's off?",
                          kRoles[role].name, g.mapLegend[role], u.count, u.colour, steps,
                          steps == 1 ? "" : "s");
            warnings.push_back(text);
            // The list is sorted by count, so the first match is the most common one, and one
            // warning per role is enough.
            break;
        }
    }
    // The legend alone gives two street pixels and one corner. More corners than that mean a lap
    // was painted, and only then are missing streets worth a word.
    if (streetPixels <= 2 && g.cornerStreets.count > 1) {
        std::snprintf(text, sizeof text,
                      "no street pixel besides the legend's two: the game draws no street tile "
                      "on the lap, only bare ground");
        warnings.push_back(text);
    }
    // The start.
    Line(w);
    int startOwn = 0;
    // Counts start pixels other than the legend's own at (13, 0), which lies in the map like any
    // other pixel and would serve as the start if nothing later replaced it.
    for (int c = 0; c < kGridSize; ++c)
        for (int r = 0; r < kGridSize; ++r)
            if (rep.role[c * kGridSize + r] == kRoleStart && !(r == 0 && c == kRoleStart))
                ++startOwn;
    if (rep.haveStart) {
        AppendF(w,
                "Start: cell (%d, %d), world (%.0f, %.0f); the vans line up there facing "
                "down the picture (+z).\n",
                rep.startColumn, rep.startRow, g.startPosition[0], g.startPosition[1]);
    } else {
        // Legend pixel 13 is the 14th column, so a picture of 13 columns or fewer cannot hold it.
        // This is told apart from a legend whose start colour is not found, because the cure
        // differs.
        if (map.width <= kRoleStart)
            w += "Start: none (the picture is too narrow to hold the legend's start pixel); the "
                 "vans stand at world (0, 0) and the walk never runs.\n";
        else
            w += "Start: none (no pixel in the top-left 128 x 128 has the colour of legend "
                 "pixel 13); the vans stand at world (0, 0) and the walk never runs.\n";
        problems.push_back("there is no start pixel: the waypoint walk never runs");
    }
    // Without haveStart, the missing start has already been recorded as a problem, and this
    // warning would contradict it.
    if (startOwn == 0 && rep.haveStart) {
        warnings.push_back("no start pixel of its own: the vans start on the legend's pixel "
                           "(13, 0) at the top edge");
    }

    // The lap as the walk finds it.
    const int n = g.cornerStreets.count;
    const int found = rep.waypointsFound;
    // The legend's own corner pixel is kept as a piece too, so the vans use one slot fewer than
    // there are pieces: 5 pieces give 4 slots. With a single piece the count is still 1, and with
    // none it is 0.
    out.routeSlots = n == 0 ? 0 : std::max(n - 1, 1);
    // Builds the path the later checks measure: the start, then the corners in order, then corner
    // 1 again to close the round. With 4 slots it holds start, 1, 2, 3, 4, 1, so leg i runs from
    // corner i to the next, and leg 0 leaves the start.
    out.route.push_back(Point{g.startPosition[0], g.startPosition[1]});
    for (int i = 0; i < out.routeSlots; ++i)
        out.route.push_back(Point{g.waypoints[i][0], g.waypoints[i][1]});
    if (out.routeSlots >= 2)
        out.route.push_back(out.route[1]);
    // Closed means that the walk passed the start again with a waypoint for each slot, and passed
    // it going straight down, the way it set off. It takes at least two corners; reaching the
    // start from another side does not count.
    out.closed = rep.walkEnd != TrackBuildReport::kWalkNotRun && n - 1 >= 2 &&
                 rep.startPassWaypoints >= n - 1 && rep.startPassStepColumn == 0 &&
                 rep.startPassStepRow == 1;

    Line(w);
    AppendF(w,
            "Lap, as the waypoint walk finds it from the start, corner by corner in driving "
            "order (%d corner piece%s kept, the legend's own among them; the vans head for "
            "the first %d waypoint%s in turn):\n",
            n, n == 1 ? "" : "s", out.routeSlots, out.routeSlots == 1 ? "" : "s");
    Point previous = out.route[0];
    float walked = 0;
    // Bounded by the capacity as well as by found, since the slots are read from a fixed array.
    // The walk may find more corners than the vans use, and those lines are marked.
    for (int i = 0; i < found && i < kWaypointCapacity; ++i) {
        const Point p{g.waypoints[i][0], g.waypoints[i][1]};
        const float d = Distance(previous, p);
        walked += d;
        AppendF(w, "  corner %2d  cell (%3d, %3d)  world (%5.0f, %5.0f)  %5.0f units on%s\n", i + 1,
                WorldCell(p.x), WorldCell(p.z), p.x, p.z, d,
                i >= out.routeSlots ? "  (past the slots the vans use)" : "");
        previous = p;
    }
    // Slots the vans use but the walk did not fill. They are listed because the vans still steer
    // for whatever position stands there.
    for (int i = found; i < out.routeSlots; ++i) {
        AppendF(w,
                "  corner %2d  not found by the walk: the vans head for what the slot holds, "
                "world (%.0f, %.0f)\n",
                i + 1, g.waypoints[i][0], g.waypoints[i][1]);
    }
    // Corner pieces the walk never reached: the vans would head for their empty slots.
    for (int j = 0; j < n; ++j) {
        // Elements 12 and 14 of a corner piece hold its world x and z, which are turned back into
        // the cell it was painted in.
        const int c = WorldCell(g.cornerStreets.items[j][12]);
        const int r = WorldCell(g.cornerStreets.items[j][14]);
        // A corner the walk visited no longer has the class kCellWaypoint, so one that still has
        // it was missed. The legend's own corner at (7, 0) is no part of a lap and is not counted.
        if (InGrid(c, r) && g.trackGrid[c * kGridSize + r] == kCellWaypoint &&
            !(r == 0 && c == kRoleCorner))
            out.cornersOffLap.push_back(Cell{c, r});
    }
    // A start on an across street: the vans line up facing down the picture and the walk
    // sets off downward, so the lap never leaves it along the street.
    auto roadRole = [&](int c, int r) {
        // Cells next to a start at the edge lie outside the grid and count as no road. Plain clear
        // ground does not count either, although the walk can cross it: this asks what was painted
        // as road.
        if (!InGrid(c, r))
            return false;
        const int role = rep.role[c * kGridSize + r];
        return role == kRoleStreet || role == kRoleStreetTurned || role == kRoleCorner ||
               role == kRoleStart;
    };
    const int sc = rep.startColumn, sr = rep.startRow;
    // Across means no painted road directly above or below the start and some to its left or
    // right. One road cell above or below is enough to rule it out.
    const bool startAcross = rep.haveStart && !roadRole(sc, sr + 1) && !roadRole(sc, sr - 1) &&
                             (roadRole(sc - 1, sr) || roadRole(sc + 1, sr));
    // The walk came back down through the start with every corner of the lap but stray ones.
    const bool strayCorners = !out.cornersOffLap.empty() && found >= 2 &&
                              rep.startPassWaypoints >= found && rep.startPassStepColumn == 0 &&
                              rep.startPassStepRow == 1;
    std::string cellList;
    for (size_t i = 0; i < out.cornersOffLap.size() && i < 8; ++i)
        AppendF(cellList, "%s(%d, %d)", i ? ", " : "", out.cornersOffLap[i].first,
                out.cornersOffLap[i].second);
    if (out.cornersOffLap.size() > 8)
        cellList += ", ...";

    if (rep.walkEnd == TrackBuildReport::kWalkNotRun) {
        w += n == 0 ? "  The walk never runs: the map has no corner street pixel.\n"
                    : "  The walk never runs: there is no start.\n";
        if (n == 0)
            problems.push_back("no corner street pixels: the computer vans have no road to "
                               "follow and stand still");
        // Without a start there is no cell to name, so out.stop is left as it was. The missing
        // start itself was recorded further up, which is why only the missing corners add a
        // problem here.
        if (rep.haveStart)
            out.stop = Cell{rep.startColumn, rep.startRow};
    } else if (out.closed) {
        float lap = 0;
        // Begins at corner 1 and ends at corner 1. The leg from the start to corner 1 is left out
        // because the last leg, from the last corner back to corner 1, already runs through the
        // start; adding it would count that stretch twice.
        for (size_t i = 1; i + 1 < out.route.size(); ++i)
            lap += Distance(out.route[i], out.route[i + 1]);
        out.length = lap;
        AppendF(w, "  then back through the start (%d, %d) to corner 1: %.0f units.\n",
                rep.startColumn, rep.startRow,
                Distance(out.route[out.route.size() - 2], out.route.back()));
        AppendF(w, "  The lap closes: %d corners, %.0f world units.\n", out.routeSlots, lap);
    } else {
        // For an open lap the length is what the walk covered: the legs between the corners found
        // plus the last stretch to the cell where it ended.
        const Point end{CellWorld(rep.endColumn), CellWorld(rep.endRow)};
        walked += Distance(previous, end);
        out.length = walked;
        out.stop = Cell{rep.endColumn, rep.endRow};
        std::string why;
        // The causes are tried from the most specific on. A start on an across street or a stray
        // corner explains the failure better than the place where the walk happened to end, so
        // either one replaces the explanation by walkEnd.
        if (startAcross) {
            std::snprintf(text, sizeof text,
                          "the lap does not close: the start, cell (%d, %d), sits on an across "
                          "street; the vans line up there facing down the picture (+z), and the "
                          "lap must leave the start straight down",
                          sc, sr);
            problems.push_back(text);
            w += "  Mend: put the start on an up-and-down street, with the lap going on "
                 "straight below it to its first corner.\n";
        } else if (strayCorners) {
            std::snprintf(text, sizeof text,
                          "the lap does not close because of %zu corner pixel%s off it, at %s: "
                          "the game takes every corner pixel for a corner of the lap, and the "
                          "walk goes on round looking for %s",
                          out.cornersOffLap.size(), out.cornersOffLap.size() == 1 ? "" : "s",
                          cellList.c_str(), out.cornersOffLap.size() == 1 ? "it" : "them");
            problems.push_back(text);
            AppendF(w,
                    "  Mend: paint over the corner pixel%s at %s with the ground or the street "
                    "round %s; the lap closes without %s.\n",
                    out.cornersOffLap.size() == 1 ? "" : "s", cellList.c_str(),
                    out.cornersOffLap.size() == 1 ? "it" : "them",
                    out.cornersOffLap.size() == 1 ? "it" : "them");
        }
        // When a cause was given above, kWalkNotRun is put in to pick the empty case, so that the
        // lap's failure is explained only once.
        switch (startAcross || strayCorners ? TrackBuildReport::kWalkNotRun : rep.walkEnd) {
        case TrackBuildReport::kWalkNoTurn:
            std::snprintf(text, sizeof text,
                          "  The walk ends early at corner %d, cell (%d, %d), arriving %s.\n"
                          "  It looked 2 cells to either side for the road to go on:\n"
                          "    (%d, %d): %s, %s\n"
                          "    (%d, %d): %s, %s\n"
                          "  Mend: beside a corner the road must go on 2 cells away, on the "
                          "side the lap turns to, as clear ground, street or start.\n",
                          found, rep.endColumn, rep.endRow, StepWords(rep.stepColumn, rep.stepRow),
                          rep.sideColumn[0], rep.sideRow[0],
                          CellWords(rep, rep.sideColumn[0], rep.sideRow[0]).c_str(),
                          ClassWords(rep.sideClass[0]).c_str(), rep.sideColumn[1], rep.sideRow[1],
                          CellWords(rep, rep.sideColumn[1], rep.sideRow[1]).c_str(),
                          ClassWords(rep.sideClass[1]).c_str());
            w += text;
            std::snprintf(text, sizeof text,
                          "the lap does not close: the walk stops at corner %d, cell (%d, %d), "
                          "where the road does not go on 2 cells to either side",
                          found, rep.endColumn, rep.endRow);
            problems.push_back(text);
            break;
        case TrackBuildReport::kWalkGridEdge:
        case TrackBuildReport::kWalkAllCorners:
            if (rep.walkEnd == TrackBuildReport::kWalkGridEdge) {
                std::snprintf(text, sizeof text,
                              "  The walk runs off the grid at cell (%d, %d), %s, after %d "
                              "corner%s",
                              rep.endColumn, rep.endRow, StepWords(rep.stepColumn, rep.stepRow),
                              found, found == 1 ? "" : "s");
            } else {
                std::snprintf(text, sizeof text,
                              "  The walk stops at cell (%d, %d) with a waypoint for every "
                              "corner piece",
                              rep.endColumn, rep.endRow);
            }
            w += text;
            // startPassWaypoints is the number of corners the walk had when it crossed the start,
            // negative when it never did. If it is not below found, no corner was found after that
            // pass, so the walk did come back at the end.
            if (rep.startPassWaypoints >= 0 && rep.startPassWaypoints >= found) {
                AppendF(w, "; it came back through the start %s.\n",
                        StepWords(rep.startPassStepColumn, rep.startPassStepRow));
            } else {
                w += " without coming back to the start.\n";
            }
            // The order narrows the reason down: first fewer corners than slots, then too few for
            // any lap, and last enough corners but a wrong way home. With 2 pieces and 1 corner
            // found the first test fails (1 < 1), and the second gives the right words.
            if (found < n - 1) {
                std::snprintf(text, sizeof text,
                              "the lap does not close: the walk finds %d of the %d corners the "
                              "vans head for; the rest of the slots hold (0, 0)",
                              found, n - 1);
            } else if (found < 2) {
                std::snprintf(text, sizeof text,
                              "the lap does not close: a lap needs corners to turn at, and the "
                              "walk finds %d",
                              found);
            } else {
                std::snprintf(text, sizeof text,
                              "the lap does not close: after corner %d the walk goes on to the "
                              "grid's edge at (%d, %d) instead of back down through the start",
                              found, rep.endColumn, rep.endRow);
            }
            problems.push_back(text);
            if (rep.walkEnd == TrackBuildReport::kWalkGridEdge) {
                // Where the walk left the painted road: the first cell after the last corner
                // (or the start) that is neither street, corner nor start.
                int c = found > 0 ? WorldCell(g.waypoints[found - 1][0]) : rep.startColumn;
                int r = found > 0 ? WorldCell(g.waypoints[found - 1][1]) : rep.startRow;
                const int fromC = c, fromR = r;
                auto onRoad = [&](int role) {
                    return role == kRoleStreet || role == kRoleStreetTurned ||
                           role == kRoleCorner || role == kRoleStart;
                };
                // Steps before it tests, since the first cell is itself a corner or the start. It
                // stops at the first cell that is not painted road, or just off the grid when the
                // road runs to the edge; InGrid comes first so that the role is not read out
                // there.
                do {
                    c += rep.stepColumn, r += rep.stepRow;
                } while (InGrid(c, r) && onRoad(rep.role[c * kGridSize + r]));
                if (InGrid(c, r)) {
                    std::string after = "the start";
                    if (found > 0) {
                        after = "corner ";
                        AppendF(after, "%d", found);
                    }
                    std::string what = CellWords(rep, c, r);
                    // An unlisted colour looks like ground to the painter but is road to the walk,
                    // so its value is shown to make it findable in the picture.
                    if (rep.role[c * kGridSize + r] == TrackBuildReport::kNoRole)
                        AppendF(what, " #%06X, which counts as road", map.PixelRgb(c, r));
                    AppendF(w,
                            "  Mend: after %s, cell (%d, %d), the road ends and the walk goes "
                            "on %s over (%d, %d), %s. There the lap must turn at a corner "
                            "pixel, or the ground beside it be painted in a ground colour of "
                            "the legend.\n",
                            after.c_str(), fromC, fromR, StepWords(rep.stepColumn, rep.stepRow), c,
                            r, what.c_str());
                } else {
                    w += "  Mend: after the last corner the road must lead straight back to "
                         "the start, arriving from above it.\n";
                }
            } else {
                w += "  Mend: after the last corner the road must lead straight back to the "
                     "start, arriving from above it.\n";
            }
            break;
        // Reached only for a failure already explained above, because a walk that truly never ran
        // was handled before this branch.
        case TrackBuildReport::kWalkNotRun:
            break;
        }
    }

    // Listed as a warning however the walk ended, so the painter learns of stray corners even when
    // another cause was named for the open lap.
    if (!out.cornersOffLap.empty()) {
        std::string cells;
        for (size_t i = 0; i < out.cornersOffLap.size() && i < 8; ++i)
            AppendF(cells, "%s(%d, %d)", i ? ", " : "", out.cornersOffLap[i].first,
                    out.cornersOffLap[i].second);
        if (out.cornersOffLap.size() > 8)
            cells += ", ...";
        std::snprintf(text, sizeof text, "%zu corner piece%s off the lap the walk follows: %s",
                      out.cornersOffLap.size(), out.cornersOffLap.size() == 1 ? "" : "s",
                      cells.c_str());
        warnings.push_back(text);
    }
    // The checkpoint.
    const Point carabao{g.Shape(RaceShape::Carabao).position.x,
                        g.Shape(RaceShape::Carabao).position.z};
    float best = 1e30f;
    // Measures against the straight legs the vans steer along, not against the painted road. Of
    // two legs equally near, the first is kept.
    for (size_t i = 0; i + 1 < out.route.size(); ++i) {
        const float d = DistanceToSegment(carabao, out.route[i], out.route[i + 1]);
        if (d < best) {
            best = d;
            out.checkpointSegment = static_cast<int>(i);
        }
    }
    // With no waypoint slot the route is the start alone and has no legs, so the loop measured
    // nothing and the distance to the start is used.
    if (out.route.size() == 1)
        best = Distance(carabao, out.route[0]);
    out.checkpointDistance = best;
    // Compared as squares, which needs no root. The messages spell the radius out as 56.6 units,
    // so a change of the constant has to be carried into their texts too.
    out.checkpointPassable = best * best < kCheckpointRadiusSq;
    Line(w);
    AppendF(w, "Checkpoint (the carabao): cell (%d, %d), world (%.0f, %.0f)", WorldCell(carabao.x),
            WorldCell(carabao.z), carabao.x, carabao.z);
    if (rep.roleCount[kRoleCarabao] == 0)
        w += " (no carabao pixel at all: the checkpoint stays at the world's centre)";
    else if (rep.roleCount[kRoleCarabao] == 1 && rep.role[kRoleCarabao * kGridSize] == kRoleCarabao)
        w += " (only the legend's own pixel: at the top edge)";
    AppendF(w, ".\n  %.1f units from the route the vans drive", best);
    // Leg i starts at corner i. The last leg leads back to corner 1: with 4 slots, leg 4 is
    // printed as between corner 4 and corner 1, not 5.
    if (out.checkpointSegment > 0)
        AppendF(w, " (between corner %d and corner %d)", out.checkpointSegment,
                out.checkpointSegment + 1 > out.routeSlots ? 1 : out.checkpointSegment + 1);
    else if (out.checkpointSegment == 0)
        w += " (between the start and corner 1)";
    if (out.checkpointPassable) {
        w += ": a van on the route passes within 56.6 units of it, so laps can count.\n";
    } else {
        w += ": more than 56.6 units, so a van on the route never passes it and no lap "
             "counts.\n";
        std::snprintf(text, sizeof text,
                      "the checkpoint is %.1f units from the route, beyond the 56.6 a van must "
                      "come within: no lap can count; paint the carabao beside the road",
                      best);
        problems.push_back(text);
    }
    // How far round the lap the carabao stands: a van that passes it and turns back to the
    // start, or drives the lap backwards to it and turns, must not beat a van going round.
    if (out.closed && out.checkpointPassable) {
        // A second path that begins and ends at the start: the repeated corner 1 is dropped from
        // the route and the start is put at the end. With 4 corners it is start, 1, 2, 3, 4,
        // start, so distances along it count from the start line.
        std::vector<Point> lap(out.route.begin(), out.route.end() - 1);
        lap.push_back(out.route[0]);
        float along = 0, at = 0, nearest = 1e30f, total = 0;
        for (size_t i = 0; i + 1 < lap.size(); ++i) {
            const Point a = lap[i], b = lap[i + 1];
            const float length = Distance(a, b);
            const float dx = b.x - a.x, dz = b.z - a.z;
            float t = length > 0
                          ? ((carabao.x - a.x) * dx + (carabao.z - a.z) * dz) / (length * length)
                          : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = Distance(carabao, Point{a.x + t * dx, a.z + t * dz});
            if (d < nearest) {
                nearest = d;
                // The length of the legs before this one plus the part of this leg up to the
                // nearest point. Three legs of 100 with the carabao a quarter along the third give
                // 200 + 25 = 225.
                at = along + t * length;
            }
            along += length;
        }
        total = along;
        out.checkpointAlong = at;
        // The shorter way round, forwards or backwards: 900 units along a lap of 1000 is only 100
        // before the start, as easy to cheat with as 100 after it.
        const float fromStart = std::min(at, total - at);
        AppendF(w,
                "  It stands %.0f units round the lap from the start, %.0f before it again, of "
                "%.0f.\n",
                at, total - at, total);
        if (fromStart < total * kCheckpointShareOfLap) {
            std::snprintf(text, sizeof text,
                          "the carabao stands %.0f units %s the start along a lap of %.0f, under "
                          "a third of it: a van can pass it and turn back to the start for a "
                          "lap without going round",
                          fromStart, at <= total - at ? "on from" : "before", total);
            problems.push_back(text);
            carabaoMend = "  Mend: paint the carabao beside the road on the far side of the "
                          "lap, about halfway round from the start.\n";
        }
    }
    // Where the race puts the vans: one standing within reach of the checkpoint counts laps
    // without moving, since it stands within 20 units of the start too.
    g.PlaceVehiclesAtStart(g.startPosition[0], g.startPosition[1]);
    for (int v = 0; v < kVehicleCount; ++v) {
        const float dx = g.vehiclePosition[v].x - carabao.x,
                    dz = g.vehiclePosition[v].z - carabao.z;
        if (dx * dx + dz * dz < kCheckpointRadiusSq) {
            problems.push_back("the checkpoint is within 56.6 units of where the vans line up: a "
                               "van standing at the start counts its laps without moving");
            // One van within reach is enough; going on would repeat the same problem for the
            // others.
            break;
        }
    }
    if (!out.closed && out.route.size() > 2) {
        float back = 1e30f;
        // Leg 0 begins at the start and would always give 0, so only the legs from corner 1 on are
        // measured, the ones the vans keep driving.
        for (size_t i = 1; i + 1 < out.route.size(); ++i)
            back = std::min(back, DistanceToSegment(out.route[0], out.route[i], out.route[i + 1]));
        AppendF(w, "  The vans' round passes %.1f units from the start (a lap needs 20).\n", back);
    }

    // Objects the route runs through: heavy ground for every van, solid for the player's.
    for (size_t i = 0; i + 1 < out.route.size(); ++i) {
        const Point a = out.route[i], b = out.route[i + 1];
        const float length = Distance(a, b);
        // Samples lie less than one unit apart, against cells 12 units wide: a leg of 24 units is
        // split into 25 steps of 0.96. The added 1 also keeps steps above 0 for a leg of no
        // length, where the division below would fail.
        const int steps = static_cast<int>(std::ceil(length)) + 1;
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            const int c = WorldCell(a.x + t * (b.x - a.x)), r = WorldCell(a.z + t * (b.z - a.z));
            // A leg's ends come from waypoint positions, so the cell is tested before its role is
            // looked up.
            if (!InGrid(c, r))
                continue;
            const int role = rep.role[c * kGridSize + r];
            if (!IsObjectRole(role))
                continue;
            const std::pair<Cell, int> hit{Cell{c, r}, role};
            // Neighbouring samples mostly fall into the same cell, and two legs can cross one, so
            // each cell is recorded once, in the order the route first meets it.
            if (std::find(out.objectsOnRoute.begin(), out.objectsOnRoute.end(), hit) ==
                out.objectsOnRoute.end())
                out.objectsOnRoute.push_back(hit);
        }
    }
    if (!out.objectsOnRoute.empty()) {
        std::string cells;
        for (size_t i = 0; i < out.objectsOnRoute.size() && i < 8; ++i)
            AppendF(cells, "%s%s at (%d, %d)", i ? ", " : "",
                    kRoles[out.objectsOnRoute[i].second].name, out.objectsOnRoute[i].first.first,
                    out.objectsOnRoute[i].first.second);
        if (out.objectsOnRoute.size() > 8)
            cells += ", ...";
        std::snprintf(text, sizeof text,
                      "%zu object%s on the driven route (heavy ground for every van, solid for "
                      "the player's): %s",
                      out.objectsOnRoute.size(), out.objectsOnRoute.size() == 1 ? "" : "s",
                      cells.c_str());
        warnings.push_back(text);
    }

    Line(w);
    if (warnings.empty()) {
        w += "Warnings: none.\n";
    } else {
        w += "Warnings (the game accepts these silently):\n";
        for (const std::string& s : warnings)
            AppendF(w, "  warning: %s\n", s.c_str());
    }
    if (problems.empty()) {
        w += "Verdict: the game can race this map.\n";
    } else {
        w += "Problems (the game loads this map but cannot race it):\n";
        for (const std::string& s : problems)
            AppendF(w, "  problem: %s\n", s.c_str());
        // Either text may be empty; both are, unless their own problem was found.
        w += streetMend + carabaoMend;
    }
    // Zero needs all three: no problem recorded, a closed lap and a checkpoint within reach.
    // Warnings leave it alone, so a map with warnings only still passes.
    out.exitCode = problems.empty() && out.closed && out.checkpointPassable ? 0 : 1;

    // The lap's corners, then every corner pixel with the legend's own.
    AppendF(out.summary, "corners %d on the lap, %d corner pixels with the legend's\n",
            out.routeSlots, n);
    // The two forms carry different values: a closed lap gives its length in world units, an open
    // one the column and row of the cell where the walk stopped.
    if (out.closed)
        AppendF(out.summary, "lap closed %.1f\n", out.length);
    else
        AppendF(out.summary, "lap open %d %d\n", out.stop.first, out.stop.second);
    AppendF(out.summary, "checkpoint %.1f\n", out.checkpointDistance);
}

} // namespace mapcheck
