// The check: what the game's track builder makes of a map, in words a painter can act on.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "village/map_check.h"

#include "core/file.h"
#include "village/villages.h"

namespace mapcheck {

namespace {

constexpr int kLegendSize = 16;
// PixelRgb gives this for a place outside the picture. A picture colour is compared and printed as
// 24 bits, so code that meets this value has to test for it before treating it as a colour.
constexpr uint32_t kNoPixel = 0xFFFFFFFF;
// A role number is also the column of its legend pixel in row 0, so kRoleStart names both the role
// and the cell (13, 0). DescribeStart and TraceLap rely on that to leave the legend's own pixels
// out.
constexpr int kRoleStreet = 4, kRoleStreetTurned = 5, kRoleCorner = 7, kRoleCarabao = 10,
              kRoleStart = 13;

// A role that KeptOfRole gives a count for must have both list and whenDropped filled in, because
// DescribeKept prints them with %s.
struct RoleInfo {
    const char* name;
    int cellClass;
    const char* list;        // the list its placements go to, or nullptr
    bool single;             // one object: a later pixel replaces it
    const char* whenDropped; // what a pixel past a full list still does
};

// The position in this table is the role number. The constants above and the bare case numbers in
// IsObjectRole and KeptOfRole depend on it, so an entry that is moved or inserted has to be
// followed through all of them.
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
    // The carabao, role 10, is left out on purpose: it is the checkpoint, which the route should
    // come near, so FindObjectsOnRoute must not warn about it.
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

// A cell is 12 units wide and this is its middle. Cell 0 is at -768, cell 64 at 0 and cell 127 at
// 756. Columns give x and rows give z by the same sum.
float CellWorld(int index) {
    return static_cast<float>(12 * index - 768);
}

// The inverse of CellWorld, rounding to the nearest cell: 5.9 / 12 + 64.5 is just under 65 and
// gives cell 64, while 6 gives 65. The floor matters below zero: -780 gives -0.5, which floor
// makes -1, outside the grid, where a plain cast would make it cell 0.
int WorldCell(float v) {
    return static_cast<int>(std::floor(v / 12 + 64.5f));
}

// Needed before any lookup at c * kGridSize + r. The grids are stored column by column, so a row
// of -1 or 128 would read a cell of the neighbouring column instead of failing.
bool InGrid(int c, int r) {
    return c >= 0 && c < kGridSize && r >= 0 && r < kGridSize;
}

float Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Projects p onto the line through a and b and clamps t, so that past an end the distance is to
// that end. With a (0, 0), b (10, 0) and p (14, 3), t is 1.4, clamped to 1, and the distance is 5.
// Where a and b are the same point, t stays 0, which avoids dividing by zero.
float DistanceToSegment(Point p, Point a, Point b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float lengthSq = dx * dx + dz * dz;
    float t = lengthSq > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSq : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, Point{a.x + t * dx, a.z + t * dz});
}

// The row is looked at first, and whatever is neither down, up nor right is called left, so the
// words fit steps along one axis at a time.
const char* StepWords(int stepColumn, int stepRow) {
    if (stepRow > 0)
        return "moving down the picture (+z)";
    if (stepRow < 0)
        return "moving up the picture (-z)";
    if (stepColumn > 0)
        return "moving right (+x)";
    return "moving left (-x)";
}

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
    // The order of the tests matters: the grid test guards the lookup in the report, and the
    // kNoRole test guards the lookup in kRoles.
    if (!InGrid(c, r))
        return "outside the grid";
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
    for (int shift = 0; shift <= 16; shift += 8) {
        // The channels are taken out as signed ints so that the difference can go below zero. For
        // #FF0000 and #F00408 the differences are 8, 4 and 15, so the colours are 15 steps apart.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

int NearestRole(const uint32_t* legend, uint32_t colour) {
    // The strict comparison leaves a tie with the lower role number. DescribeUnlisted and
    // WarnLegendOff both ask here, so they name the same role for a colour.
    int best = 0;
    for (int i = 1; i < kLegendSize; ++i)
        if (Steps(legend[i], colour) < Steps(legend[best], colour))
            best = i;
    return best;
}

// One colour that matches no legend entry, with the number of its pixels. UnlistedColours fills
// these in and sorts them by count.
struct Unlisted {
    uint32_t colour = 0;
    int count = 0;
    int column = 0, row = 0; // the first in scan order
};

// Distinct colours among 16 pixels from (x, y) stepping by dx.
int DistinctColours(const RgbImage& map, int x, int y, int dx) {
    uint32_t seen[kLegendSize];
    int n = 0;
    for (int i = 0; i < kLegendSize; ++i) {
        const uint32_t c = map.PixelRgb(x + i * dx, y);
        // A row too short for 16 samples counts as having no colours, so it can't pass for a
        // legend however varied the pixels it does have.
        if (c == kNoPixel)
            return 0;
        if (std::find(seen, seen + n, c) == seen + n)
            seen[n++] = c;
    }
    return n;
}

// How many times each legend pixel repeats along the top row, when the row looks like a
// legend drawn k pixels a pixel (2 to 4); 1 otherwise.
int LegendRepeat(const RgbImage& map) {
    for (int k = 2; k <= 4; ++k) {
        // Asking for 12 different colours keeps a plain row, whose pixels repeat trivially, from
        // looking scaled. A legend drawn 4 pixels a pixel shows 8 colours when sampled at k = 2.
        // At k = 3 it shows 12, but pixels 3 and 4 belong to different entries, so the comparison
        // below rejects it and k = 4 is reached.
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

// Appends formatted text to out, up to 511 characters a call; anything beyond that is cut, a
// closing newline included. A warning or problem made by Printed has at most 399, so WriteVerdict
// can add its prefix and newline and still fit.
void AppendF(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what it wrote, so the count
    // is capped at what the buffer holds. A negative result means a formatting error, and then
    // nothing is appended.
    if (n > 0)
        out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

const char* RoleName(int role) {
    return role >= 0 && role < kLegendSize ? kRoles[role].name : "none";
}

const char* VanName(int vehicle) {
    static const char* const names[kVehicleCount] = {"blue", "green", "yellow", "purple"};
    return vehicle >= 0 && vehicle < kVehicleCount ? names[vehicle] : "none";
}

const char* ReadFailureReason(BmpResult result) {
    // There is no default here, so a compiler that checks enum switches can point out a new
    // BmpResult without words. The return after the switch covers a value outside the enum.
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

// Returns an empty string when map has been read, otherwise the reason in words that can be shown
// as they are. The size limit is applied while reading the file, before the bytes are looked at as
// a picture.
std::string ReadMapFile(const char* path, std::vector<uint8_t>& bytes, RgbImage& map) {
    switch (ReadWholeFile(path, kVillageMapMaxBytes, bytes)) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::TooLarge:
        // The 4 MB is written out in the text, so it doesn't follow a change of
        // kVillageMapMaxBytes.
        return "too large: a map is a picture of a few kilobytes, this file is over 4 MB";
    case FileReadResult::Truncated:
        return ReadFailureReason(BmpResult::Truncated);
    case FileReadResult::CannotOpen:
        return ReadFailureReason(BmpResult::CannotOpen);
    case FileReadResult::NotAFile:
        return kNotAFileLine;
    }
    if (bytes.empty()) {
        return "empty: the file holds no bytes";
    }
    const BmpResult read = ReadBmp(bytes.data(), bytes.size(), map);
    return read == BmpResult::Ok ? "" : ReadFailureReason(read);
}

std::string WithBmpExtension(std::string name) {
    const size_t n = name.size();
    const bool bmp =
        n > 4 && (name.compare(n - 4, 4, ".bmp") == 0 || name.compare(n - 4, 4, ".BMP") == 0);
    return bmp ? name : name + ".bmp";
}

namespace {

// MinGW checks printf formats by Microsoft's rules unless told otherwise; its snprintf takes %zu.
#if defined(__MINGW32__)
#define CHECKER_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define CHECKER_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

// A line of at most 399 characters, as the report has always cut its long lines.
std::string Printed(const char* format, ...) CHECKER_PRINTF(1, 2);
// Declared separately above because GCC doesn't accept the format attribute in this place on a
// definition.
std::string Printed(const char* format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// What the checks share: the map, what the game built from it, and what they found. Each check
// writes its own section of the explanation; the warnings and problems go to the end.
struct Checking {
    // Binds references into out, so out.track and out.report must already be set, and out must
    // stay in place for as long as the checks run. Text written to w goes straight into out.words.
    Checking(const RgbImage& map, MapCheck& out)
        : map(map), race(*out.track), rep(*out.report), out(out), w(out.words) {}
    const RgbImage& map;
    Race& race;
    const TrackBuildReport& rep;
    MapCheck& out;
    std::string& w;
    // Held back until WriteVerdict, which prints them together. A warning leaves the exit code
    // alone, while a single problem makes it 1.
    std::vector<std::string> warnings, problems;
    // Advice that belongs to a problem but would break up the list of them. WriteVerdict prints
    // both after the problems, and an empty one adds nothing.
    std::string streetMend, carabaoMend;
    // Both street roles together, the legend's two pixels included. DescribeRoles sets it before
    // its loop because DescribeKept needs the sum while the first street role is being described.
    int streetPixels = 0;
    // TraceLap sets n and found, and the functions that explain the lap read them. One piece is
    // the legend's own, so the lap itself is expected to have n - 1 corners.
    int n = 0;      // corner pieces kept, the legend's own among them
    int found = 0;  // waypoints the walk found
    Point previous; // where the corner list ends: the last corner found, or the start
    // The length from the start through the corners found, leg by leg. ExplainOpenLap adds the
    // last stretch, from previous to the cell where the walk ended.
    float walked = 0;
};

void DescribePicture(Checking& c) {
    const RgbImage& map = c.map;
    std::string& w = c.w;
    AppendF(w, "Picture: %d x %d pixels", map.width, map.height);
    // A picture short in one direction is treated as small even if it is long in the other, as 200
    // x 100 would be. Too small earns a warning, because the missing cells become open ground; too
    // large is merely mentioned.
    if (map.width < kGridSize || map.height < kGridSize) {
        w += "; smaller than the 128 x 128 the map covers: cells beyond it stay clear.\n";
        c.warnings.push_back(Printed("the picture is %d x %d, smaller than 128 x 128: the rest "
                                     "of the grid is clear ground, open to the vans",
                                     map.width, map.height));
    } else if (map.width > kGridSize || map.height > kGridSize) {
        w += "; only its top-left 128 x 128 pixels are the map.\n";
    } else {
        w += ".\n";
    }
}

// The legend elsewhere: a picture flipped, mirrored or scaled. Everything else about it would
// be wrong for the same reason, so this is said first and alone. True when it is said.
bool TurnedLegend(Checking& c) {
    const RgbImage& map = c.map;
    const int repeat = LegendRepeat(map);
    // A proper legend has 16 different colours. Up to two repeats are let through here, and
    // ListLegend then names them as duplicates.
    const bool weakLegend = DistinctColours(map, 0, 0, 1) < 14;
    std::string turned, turnedSummary;
    if (repeat > 1) {
        turned = Printed("legend colours repeated: each of the 16 comes %d times over along the "
                         "top row, and the picture is %d x %d: scaled %d times? The game reads "
                         "one pixel a cell: scale it back to 128 x 128 without smoothing",
                         repeat, map.width, map.height, repeat);
        turnedSummary = "picture scaled";
    } else if (weakLegend || !c.rep.haveStart) {
        const int h = std::min(map.height, kGridSize);
        const int w128 = std::min(map.width, kGridSize);
        // With a single row the bottom row would be the top row again, hence h > 1. The row looked
        // at is the last one within the map's 128, so for a taller picture it is row 127 and not
        // the picture's own last row.
        if (h > 1 && DistinctColours(map, 0, h - 1, 1) >= 14) {
            turned = "legend found in the bottom row: flipped upside down? The legend belongs "
                     "at the left end of the top row: flip the picture back";
            turnedSummary = "picture flipped";
        } else if (w128 >= kLegendSize && DistinctColours(map, w128 - 1, 0, -1) >= 14) {
            turned = "legend found at the right end of the top row, backwards: mirrored? The "
                     "legend belongs at the left end of the top row: mirror the picture back";
            turnedSummary = "picture mirrored";
        }
    }
    if (turned.empty())
        return false;
    AppendF(c.w, "Problems (the game loads this map but cannot race it):\n  problem: %s.\n",
            turned.c_str());
    c.w += "Nothing else is checked: every other line would only repeat this one.\n";
    // CheckMap returns straight after this, so the exit code and the summary are set here and not
    // by WriteVerdict. The route, the length and the checkpoint figures in out are not worked out
    // in this case.
    c.out.exitCode = 1;
    AppendF(c.out.summary, "%s\n", turnedSummary.c_str());
    return true;
}

void ListLegend(Checking& c) {
    const uint32_t* legend = c.race.mapLegend;
    std::string& w = c.w;
    Line(w);
    w += "Legend (the first 16 pixels of the top row):\n";
    for (int i = 0; i < kLegendSize; ++i) {
        const uint32_t colour = legend[i];
        if (colour == kNoPixel) {
            AppendF(w, "  %2d  (outside the picture)  %s: no pixel can have this role\n", i,
                    kRoles[i].name);
            continue;
        }
        AppendF(w, "  %2d  #%06X  %s\n", i, colour, kRoles[i].name);
        // Each entry is compared with the earlier ones and stops at the first match, so it gets
        // one warning at most. If entries 2, 5 and 9 share a colour, the warnings pair 2 with 5
        // and 2 with 9. Entries outside the picture have been skipped above and match nothing.
        for (int j = 0; j < i; ++j) {
            if (legend[j] == colour) {
                c.warnings.push_back(Printed(
                    "legend entries %d (%s) and %d (%s) have the same colour #%06X: "
                    "every such pixel is %s, and no pixel can be %s",
                    j, kRoles[j].name, i, kRoles[i].name, colour, kRoles[j].name, kRoles[i].name));
                break;
            }
        }
    }
}

bool IsStreetRole(int role) {
    return role == kRoleStreet || role == kRoleStreetTurned;
}

// How many of a role's placements the game keeps in its list, and the list's room; -1 kept for
// a role with no list.
void KeptOfRole(const Race& race, int role, int& kept, int& capacity) {
    // A kept of -1 tells DescribeRoles that there is no list, which is different from 0, an empty
    // list. Both street roles give the same figures because their tiles share one list.
    kept = -1, capacity = 0;
    switch (role) {
    case kRoleStreet:
    case kRoleStreetTurned:
        kept = race.straightStreets.count, capacity = race.straightStreets.capacity;
        break;
    case kRoleCorner:
        kept = race.cornerStreets.count, capacity = race.cornerStreets.capacity;
        break;
    case 8:
        kept = race.walls.count, capacity = race.walls.capacity;
        break;
    case 9:
        kept = race.palmTrunks.count, capacity = kPalmCapacity;
        break;
    case 12:
        kept = race.kubos.count, capacity = race.kubos.capacity;
        break;
    case 14:
        // A fence takes three entries in its list, so both figures are divided to count fences and
        // not entries: 30 entries are 10 fences.
        kept = race.fences.count / 3, capacity = race.fences.capacity / 3;
        break;
    case 15:
        kept = race.roofs.count, capacity = kShelterCapacity;
        break;
    default:
        break;
    }
}

// More street pixels than tiles: the road the game draws would end there, so the map is
// refused, not warned about.
void RefuseStreetOverflow(Checking& c, int wanted, int capacity) {
    // Walks the cells in the order the message describes, rows outside and columns inside, though
    // the report stores them column by column. The first street pixel that brings seen above
    // capacity is the one named. With room for 200 and 203 painted, that is the 201st, and 3 are
    // left over.
    int seen = 0, endC = -1, endR = -1;
    for (int r = 0; r < kGridSize && endC < 0; ++r)
        for (int col = 0; col < kGridSize && endC < 0; ++col) {
            if (IsStreetRole(c.rep.role[col * kGridSize + r]) && ++seen > capacity)
                endC = col, endR = r;
        }
    c.problems.push_back(Printed("%d street pixels, more than the %d street tiles the game "
                                 "keeps: from cell (%d, %d) on, in scan order (row by row, "
                                 "left to right), the last %d would be bare ground in the game",
                                 wanted, capacity, endC, endR, wanted - capacity));
    c.streetMend = Printed("  Mend: paint %d street pixels fewer: clear ground drives the same "
                           "and only the street tiles are missing; a lane off the lap is the "
                           "first to go.\n",
                           wanted - capacity);
}

// A role the game keeps in a list: how many it kept, and what became of the rest.
void DescribeKept(Checking& c, int role, int kept, int capacity) {
    const RoleInfo& info = kRoles[role];
    const bool street = IsStreetRole(role);
    // The street list is shared, so what it has to hold is both kinds together. Counting one kind
    // alone could miss an overflow that the two cause between them.
    const int wanted = street ? c.streetPixels : c.rep.roleCount[role];
    AppendF(c.w, "; %d of %d %s kept%s", kept, capacity, info.list,
            street ? " (both street kinds)" : "");
    if (wanted <= capacity)
        return;
    AppendF(c.w, "; the %d in scan order after the first %d: %s", wanted - capacity, capacity,
            info.whenDropped);
    // The shared list overflows once, so the problem is raised for the first street role and the
    // second one stays silent. For the other listed roles the lost pixels are a warning, not a
    // problem.
    if (role == kRoleStreet) {
        RefuseStreetOverflow(c, wanted, capacity);
    } else if (role != kRoleStreetTurned) {
        c.warnings.push_back(Printed("%d %s pixels, more than the game's %d %s: the last %d in "
                                     "scan order are %s",
                                     wanted, info.name, capacity, info.list, wanted - capacity,
                                     info.whenDropped));
    }
}

// A role of one object: a later pixel replaces an earlier one.
void DescribeSingle(Checking& c, int role) {
    const int count = c.rep.roleCount[role];
    // The counts include the legend's pixel, so a count of one is taken to mean that nothing was
    // painted.
    if (count == 1) {
        c.w += "; only the legend's own pixel: it stands at the top edge";
        return;
    }
    int lastC = -1, lastR = -1;
    // Each match overwrites the one before, so the last in scan order remains. DescribeRoles calls
    // this with a count of at least one, so a cell is found and the -1 values don't reach the
    // text.
    for (int r = 0; r < kGridSize; ++r)
        for (int col = 0; col < kGridSize; ++col)
            if (c.rep.role[col * kGridSize + r] == role)
                lastC = col, lastR = r;
    AppendF(c.w, "; one only: the last in scan order, at (%d, %d), counts", lastC, lastR);
    // Two pixels, the legend's and one painted, are the normal case and need no warning. With a
    // count of 4 the text speaks of 3 besides the legend's.
    if (count > 2)
        c.warnings.push_back(Printed("%d %s pixels besides the legend's: only the last in scan "
                                     "order, at (%d, %d), counts",
                                     count - 1, kRoles[role].name, lastC, lastR));
}

// Role by role: what the scan keeps.
void DescribeRoles(Checking& c) {
    std::string& w = c.w;
    Line(w);
    w += "What the game builds, role by role (pixels counted with the legend's own):\n";
    c.streetPixels = c.rep.roleCount[kRoleStreet] + c.rep.roleCount[kRoleStreetTurned];
    for (int role = 0; role < kLegendSize; ++role) {
        const RoleInfo& info = kRoles[role];
        const int count = c.rep.roleCount[role];
        AppendF(w, "  %2d %-26s %5d pixel%s", role, info.name, count, count == 1 ? "" : "s");
        int kept = -1, capacity = 0;
        KeptOfRole(c.race, role, kept, capacity);
        if (kept >= 0)
            DescribeKept(c, role, kept, capacity);
        else if (info.single && count >= 1)
            DescribeSingle(c, role);
        Line(w);
    }
}

// Pixels of no legend colour, by colour, the most common first.
std::vector<Unlisted> UnlistedColours(const Checking& c, int& pixels) {
    std::vector<Unlisted> unlisted;
    pixels = 0;
    for (int r = 0; r < kGridSize; ++r)
        for (int col = 0; col < kGridSize; ++col) {
            const uint32_t colour = c.map.PixelRgb(col, r);
            // Cells beyond a small picture have no colour to report. They are skipped here, and
            // DescribePicture has already warned about them.
            if (colour == kNoPixel || c.rep.role[col * kGridSize + r] != TrackBuildReport::kNoRole)
                continue;
            ++pixels;
            auto it = std::find_if(unlisted.begin(), unlisted.end(),
                                   [&](const Unlisted& u) { return u.colour == colour; });
            if (it == unlisted.end()) {
                Unlisted u;
                u.colour = colour, u.column = col, u.row = r;
                unlisted.push_back(u);
                // push_back may move the vector's storage, which would leave the old iterator
                // invalid, so it is taken again before the count goes up.
                it = unlisted.end() - 1;
            }
            ++it->count;
        }
    // The sort is stable so that colours with equal counts stay in the order the scan met them.
    // DescribeUnlisted takes the first entry as the most common, and WarnLegendOff tries them in
    // this order.
    std::stable_sort(unlisted.begin(), unlisted.end(),
                     [](const Unlisted& a, const Unlisted& b) { return a.count > b.count; });
    return unlisted;
}

// Pixels of no legend colour: clear ground, which is road to the walk and the vans.
void DescribeUnlisted(Checking& c, const std::vector<Unlisted>& unlisted, int pixels) {
    // Without this return, unlisted[0] further down would read from an empty vector.
    if (pixels == 0)
        return;
    const uint32_t* legend = c.race.mapLegend;
    std::string& w = c.w;
    Line(w);
    AppendF(w,
            "Pixels of no legend colour: %d, in %d colour%s. An unlisted colour counts as "
            "clear ground, which is road to the vans and to the waypoint walk:\n",
            pixels, static_cast<int>(unlisted.size()), unlisted.size() == 1 ? "" : "s");
    // Details for eight colours are enough to recognise a soft brush or smoothing, which can leave
    // hundreds of shades. With 11 colours the line after the loop counts the other 3.
    for (size_t i = 0; i < unlisted.size() && i < 8; ++i) {
        const Unlisted& u = unlisted[i];
        const int role = NearestRole(legend, u.colour);
        const int steps = Steps(u.colour, legend[role]);
        AppendF(w,
                "  #%06X %5d pixel%s, the first at (%d, %d); nearest legend colour: %d %s "
                "#%06X, %d step%s off\n",
                u.colour, u.count, u.count == 1 ? "" : "s", u.column, u.row, role,
                kRoles[role].name, legend[role], steps, steps == 1 ? "" : "s");
    }
    if (unlisted.size() > 8)
        AppendF(w, "  ... and %d colours more\n", static_cast<int>(unlisted.size()) - 8);
    const Unlisted& most = unlisted[0];
    c.warnings.push_back(Printed("%d pixel%s of no legend colour count as clear ground (road): "
                                 "the most, %d of #%06X from (%d, %d) on, are nearest to %s; "
                                 "paint with the legend's exact colours (no soft brush, no "
                                 "smoothing)",
                                 pixels, pixels == 1 ? "" : "s", most.count, most.colour,
                                 most.column, most.row,
                                 kRoles[NearestRole(legend, most.colour)].name));
}

// A role with no pixel but the legend's, where a colour a few steps off is common: the legend
// and the painting disagree. And a lap with no street tile on it.
void WarnLegendOff(Checking& c, const std::vector<Unlisted>& unlisted) {
    const uint32_t* legend = c.race.mapLegend;
    for (int role = 0; role < kLegendSize; ++role) {
        // More than one pixel means that the role was painted as well as listed in the legend, so
        // its colour is evidently in use.
        if (c.rep.roleCount[role] > 1)
            continue;
        for (const Unlisted& u : unlisted) {
            const int steps = Steps(u.colour, legend[role]);
            // A colour is suspected if it has at least 8 pixels, is at most 16 steps away and is
            // nearer to this role than to the others. Without the last condition, a shade between
            // two similar legend colours could be blamed on both roles. The break below leaves one
            // warning per role, for the most common such colour.
            if (u.count < 8 || steps > 16 || NearestRole(legend, u.colour) != role)
                continue;
            c.warnings.push_back(Printed("%s is nearly empty: only the legend's own pixel has "
                                         "its colour #%06X, while %d pixels of #%06X, %d step%s "
                                         "off, count as clear ground; is the legend's colour or "
                                         "the painting's off?",
                                         kRoles[role].name, legend[role], u.count, u.colour, steps,
                                         steps == 1 ? "" : "s"));
            break;
        }
    }
    // Two street pixels are the legend's own pair, and more than one corner piece means that
    // corners were painted. Together they describe a lap with corners but no drawn street between
    // them.
    if (c.streetPixels <= 2 && c.race.cornerStreets.count > 1)
        c.warnings.push_back("no street pixel besides the legend's two: the game draws no street "
                             "tile on the lap, only bare ground");
}

void DescribeStart(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    std::string& w = c.w;
    Line(w);
    int startOwn = 0;
    for (int col = 0; col < kGridSize; ++col)
        for (int r = 0; r < kGridSize; ++r)
            if (rep.role[col * kGridSize + r] == kRoleStart && !(r == 0 && col == kRoleStart))
                ++startOwn;
    if (rep.haveStart) {
        AppendF(w,
                "Start: cell (%d, %d), world (%.0f, %.0f); the vans line up there facing "
                "down the picture (+z).\n",
                rep.startColumn, rep.startRow, c.race.startPosition[0], c.race.startPosition[1]);
    } else {
        // The legend's start pixel is in column 13, so a picture 13 wide, with columns 0 to 12,
        // can't contain it. The painter then needs a different explanation from that of a wrong
        // colour.
        if (c.map.width <= kRoleStart)
            w += "Start: none (the picture is too narrow to hold the legend's start pixel); the "
                 "vans stand at world (0, 0) and the walk never runs.\n";
        else
            w += "Start: none (no pixel in the top-left 128 x 128 has the colour of legend "
                 "pixel 13); the vans stand at world (0, 0) and the walk never runs.\n";
        c.problems.push_back("there is no start pixel: the waypoint walk never runs");
    }
    if (startOwn == 0 && rep.haveStart)
        c.warnings.push_back("no start pixel of its own: the vans start on the legend's pixel "
                             "(13, 0) at the top edge");
}

// The lap as the walk finds it: the route the vans drive, and the corners in driving order.
void TraceLap(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    const Race& race = c.race;
    MapCheck& out = c.out;
    const int n = c.n = race.cornerStreets.count;
    const int found = c.found = rep.waypointsFound;
    // One slot fewer than the corner pieces, since the legend's own is not on the lap, but at
    // least one slot if there is a piece at all. So 0 pieces give 0 slots, 1 gives 1 and 5 give 4.
    out.routeSlots = n == 0 ? 0 : std::max(n - 1, 1);
    out.route.push_back(Point{race.startPosition[0], race.startPosition[1]});
    for (int i = 0; i < out.routeSlots; ++i)
        out.route.push_back(Point{race.waypoints[i][0], race.waypoints[i][1]});
    // Repeats corner 1 at the end so that the last leg of the round is in the route too. With 4
    // slots the route is the start, corners 1 to 4 and corner 1 again: six points. The later
    // checks take their legs as neighbouring pairs of this list.
    if (out.routeSlots >= 2)
        out.route.push_back(out.route[1]);
    // Closed means that the walk passed through the start moving down the picture, column step 0
    // and row step 1, with at least n - 1 waypoints already found. At least two corners are needed
    // as well, so a straight run down the grid doesn't count as a lap.
    out.closed = rep.walkEnd != TrackBuildReport::kWalkNotRun && n - 1 >= 2 &&
                 rep.startPassWaypoints >= n - 1 && rep.startPassStepColumn == 0 &&
                 rep.startPassStepRow == 1;

    Line(c.w);
    AppendF(c.w,
            "Lap, as the waypoint walk finds it from the start, corner by corner in driving "
            "order (%d corner piece%s kept, the legend's own among them; the vans head for "
            "the first %d waypoint%s in turn):\n",
            n, n == 1 ? "" : "s", out.routeSlots, out.routeSlots == 1 ? "" : "s");
    c.previous = out.route[0];
    // Lists what the walk found, even past the slots the vans use, which are marked as such. The
    // second limit keeps the reading inside the waypoint array.
    for (int i = 0; i < found && i < kWaypointCapacity; ++i) {
        const Point p{race.waypoints[i][0], race.waypoints[i][1]};
        const float d = Distance(c.previous, p);
        c.walked += d;
        AppendF(c.w, "  corner %2d  cell (%3d, %3d)  world (%5.0f, %5.0f)  %5.0f units on%s\n",
                i + 1, WorldCell(p.x), WorldCell(p.z), p.x, p.z, d,
                i >= out.routeSlots ? "  (past the slots the vans use)" : "");
        c.previous = p;
    }
    // The slots the walk left unfilled are still part of the route, since the vans head for
    // whatever they hold. The listing therefore goes on to routeSlots.
    for (int i = found; i < out.routeSlots; ++i) {
        AppendF(c.w,
                "  corner %2d  not found by the walk: the vans head for what the slot holds, "
                "world (%.0f, %.0f)\n",
                i + 1, race.waypoints[i][0], race.waypoints[i][1]);
    }
    // Corner pieces the walk never reached: the vans would head for their empty slots.
    for (int j = 0; j < n; ++j) {
        // Entries 12 and 14 of a corner piece are read as its world x and z. A cell there that is
        // still kCellWaypoint was not visited by the walk. The legend's own piece at (7, 0) is
        // left out, as it is not expected on the lap.
        const int col = WorldCell(race.cornerStreets.items[j][12]);
        const int r = WorldCell(race.cornerStreets.items[j][14]);
        if (InGrid(col, r) && race.trackGrid[col * kGridSize + r] == kCellWaypoint &&
            !(r == 0 && col == kRoleCorner))
            out.cornersOffLap.push_back(Cell{col, r});
    }
}

// This means painted road. Plain clear ground is road to the walk too, but it is excluded here so
// that MendRoadEnd and StartAcross can tell where the painted street stops.
bool IsRoadRole(int role) {
    return IsStreetRole(role) || role == kRoleCorner || role == kRoleStart;
}

// A start on an across street: the vans line up facing down the picture and the walk sets off
// downward, so the lap never leaves it along the street.
bool StartAcross(const TrackBuildReport& rep) {
    auto roadRole = [&](int col, int r) {
        return InGrid(col, r) && IsRoadRole(rep.role[col * kGridSize + r]);
    };
    // True when neither the cell above nor the one below is painted road but one to the left or
    // right is. For a start at (40, 60), that means nothing at (40, 59) or (40, 61) and a street
    // at (39, 60) or (41, 60). The lambda checks the grid because a start in row 0 has no cell
    // above it.
    const int sc = rep.startColumn, sr = rep.startRow;
    return rep.haveStart && !roadRole(sc, sr + 1) && !roadRole(sc, sr - 1) &&
           (roadRole(sc - 1, sr) || roadRole(sc + 1, sr));
}

// The walk came back down through the start with every corner of the lap but stray ones.
bool StrayCorners(const Checking& c) {
    // With 4 corners on the lap and 1 stray, n is 6 with the legend's piece, so TraceLap wants 5
    // waypoints at the start and sees 4, and the lap counts as open. Here the pass is compared
    // with the corners actually found, 4 against 4, which shows that the stray one is what keeps
    // it open.
    return !c.out.cornersOffLap.empty() && c.found >= 2 && c.rep.startPassWaypoints >= c.found &&
           c.rep.startPassStepColumn == 0 && c.rep.startPassStepRow == 1;
}

// Up to eight cells, "(c, r), (c, r), ...".
std::string CellList(const std::vector<Cell>& cells) {
    std::string list;
    for (size_t i = 0; i < cells.size() && i < 8; ++i)
        AppendF(list, "%s(%d, %d)", i ? ", " : "", cells[i].first, cells[i].second);
    if (cells.size() > 8)
        list += ", ...";
    return list;
}

// The walk stopped at a corner with no road 2 cells to either side.
void ExplainNoTurn(Checking& c) {
    // The side cells may lie beyond the grid. CellWords tests for that before its lookup, and
    // ClassWords has its own words for kOutsideGrid, so both can be asked about either side.
    const TrackBuildReport& rep = c.rep;
    c.w += Printed("  The walk ends early at corner %d, cell (%d, %d), arriving %s.\n"
                   "  It looked 2 cells to either side for the road to go on:\n"
                   "    (%d, %d): %s, %s\n"
                   "    (%d, %d): %s, %s\n"
                   "  Mend: beside a corner the road must go on 2 cells away, on the side the "
                   "lap turns to, as clear ground, street or start.\n",
                   c.found, rep.endColumn, rep.endRow, StepWords(rep.stepColumn, rep.stepRow),
                   rep.sideColumn[0], rep.sideRow[0],
                   CellWords(rep, rep.sideColumn[0], rep.sideRow[0]).c_str(),
                   ClassWords(rep.sideClass[0]).c_str(), rep.sideColumn[1], rep.sideRow[1],
                   CellWords(rep, rep.sideColumn[1], rep.sideRow[1]).c_str(),
                   ClassWords(rep.sideClass[1]).c_str());
    c.problems.push_back(Printed("the lap does not close: the walk stops at corner %d, cell "
                                 "(%d, %d), where the road does not go on 2 cells to either side",
                                 c.found, rep.endColumn, rep.endRow));
}

// Where a walk that ran off the grid left the painted road: the first cell after the last
// corner (or the start) that is neither street, corner nor start.
void MendRoadEnd(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    const int found = c.found;
    // Starts from the last waypoint found, turned back into a cell, or from the start if there is
    // none.
    int col = found > 0 ? WorldCell(c.race.waypoints[found - 1][0]) : rep.startColumn;
    int r = found > 0 ? WorldCell(c.race.waypoints[found - 1][1]) : rep.startRow;
    const int fromC = col, fromR = r;
    // A do-while, because the first cell is itself a corner or the start and must be stepped off
    // before testing. From a corner at (20, 30) moving right along streets up to column 24, it
    // stops at (25, 30). It relies on the recorded step not being (0, 0), since otherwise it would
    // stay on the same cell.
    do {
        col += rep.stepColumn, r += rep.stepRow;
    } while (InGrid(col, r) && IsRoadRole(rep.role[col * kGridSize + r]));
    if (!InGrid(col, r)) {
        c.w += "  Mend: after the last corner the road must lead straight back to "
               "the start, arriving from above it.\n";
        return;
    }
    std::string after = "the start";
    if (found > 0) {
        after = "corner ";
        AppendF(after, "%d", found);
    }
    std::string what = CellWords(rep, col, r);
    // An unlisted colour may look like ground to the painter while the walk treats it as road, so
    // its colour is given to make the pixel easy to find.
    if (rep.role[col * kGridSize + r] == TrackBuildReport::kNoRole)
        AppendF(what, " #%06X, which counts as road", c.map.PixelRgb(col, r));
    AppendF(c.w,
            "  Mend: after %s, cell (%d, %d), the road ends and the walk goes on %s over (%d, "
            "%d), %s. There the lap must turn at a corner pixel, or the ground beside it be "
            "painted in a ground colour of the legend.\n",
            after.c_str(), fromC, fromR, StepWords(rep.stepColumn, rep.stepRow), col, r,
            what.c_str());
}

// The walk ran off the grid, or used every corner piece, without closing the lap.
void ExplainWalkOn(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    const int found = c.found, n = c.n;
    if (rep.walkEnd == TrackBuildReport::kWalkGridEdge)
        c.w += Printed("  The walk runs off the grid at cell (%d, %d), %s, after %d corner%s",
                       rep.endColumn, rep.endRow, StepWords(rep.stepColumn, rep.stepRow), found,
                       found == 1 ? "" : "s");
    else
        c.w += Printed("  The walk stops at cell (%d, %d) with a waypoint for every corner piece",
                       rep.endColumn, rep.endRow);
    // A pass with as many waypoints as were found in the end means that no corner came after it,
    // so the walk went through the start after its last one. A negative value is treated as no
    // pass at all.
    if (rep.startPassWaypoints >= 0 && rep.startPassWaypoints >= found)
        AppendF(c.w, "; it came back through the start %s.\n",
                StepWords(rep.startPassStepColumn, rep.startPassStepRow));
    else
        c.w += " without coming back to the start.\n";
    // The order picks the most telling reason. With n = 6 and 3 found, corners are missing. With n
    // = 2 and 1 found, none is missing but one corner can't make a lap. What remains has enough
    // corners and fails on the way back to the start.
    if (found < n - 1)
        c.problems.push_back(Printed("the lap does not close: the walk finds %d of the %d "
                                     "corners the vans head for; the rest of the slots hold "
                                     "(0, 0)",
                                     found, n - 1));
    else if (found < 2)
        c.problems.push_back(Printed("the lap does not close: a lap needs corners to turn at, "
                                     "and the walk finds %d",
                                     found));
    else
        c.problems.push_back(Printed("the lap does not close: after corner %d the walk goes on "
                                     "to the grid's edge at (%d, %d) instead of back down "
                                     "through the start",
                                     found, rep.endColumn, rep.endRow));
    if (rep.walkEnd == TrackBuildReport::kWalkGridEdge)
        MendRoadEnd(c);
    else
        c.w += "  Mend: after the last corner the road must lead straight back to the "
               "start, arriving from above it.\n";
}

// A lap that does not close: why, and how to mend it.
void ExplainOpenLap(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    MapCheck& out = c.out;
    const Point end{CellWorld(rep.endColumn), CellWorld(rep.endRow)};
    // For an open lap the length covers the ground the walk went over: the legs between corners
    // plus the stretch from the last one to where it ended.
    out.length = c.walked + Distance(c.previous, end);
    out.stop = Cell{rep.endColumn, rep.endRow};
    const bool startAcross = StartAcross(rep);
    const bool strayCorners = StrayCorners(c);
    // The start is judged before stray corners, and both before the way the walk ended. Either one
    // explains the failure better than the place where the walk gave up, so the function returns
    // after it without adding a second problem.
    if (startAcross) {
        c.problems.push_back(Printed("the lap does not close: the start, cell (%d, %d), sits on "
                                     "an across street; the vans line up there facing down the "
                                     "picture (+z), and the lap must leave the start straight "
                                     "down",
                                     rep.startColumn, rep.startRow));
        c.w += "  Mend: put the start on an up-and-down street, with the lap going on "
               "straight below it to its first corner.\n";
    } else if (strayCorners) {
        const size_t stray = out.cornersOffLap.size();
        const std::string cells = CellList(out.cornersOffLap);
        c.problems.push_back(Printed("the lap does not close because of %zu corner pixel%s off "
                                     "it, at %s: the game takes every corner pixel for a corner "
                                     "of the lap, and the walk goes on round looking for %s",
                                     stray, stray == 1 ? "" : "s", cells.c_str(),
                                     stray == 1 ? "it" : "them"));
        AppendF(c.w,
                "  Mend: paint over the corner pixel%s at %s with the ground or the street "
                "round %s; the lap closes without %s.\n",
                stray == 1 ? "" : "s", cells.c_str(), stray == 1 ? "it" : "them",
                stray == 1 ? "it" : "them");
    }
    if (startAcross || strayCorners)
        return;
    if (rep.walkEnd == TrackBuildReport::kWalkNoTurn)
        ExplainNoTurn(c);
    else if (rep.walkEnd == TrackBuildReport::kWalkGridEdge ||
             rep.walkEnd == TrackBuildReport::kWalkAllCorners)
        ExplainWalkOn(c);
}

// How the walk ended: never run, a closed lap, or an open one.
void ExplainLap(Checking& c) {
    const TrackBuildReport& rep = c.rep;
    MapCheck& out = c.out;
    if (rep.walkEnd == TrackBuildReport::kWalkNotRun) {
        c.w += c.n == 0 ? "  The walk never runs: the map has no corner street pixel.\n"
                        : "  The walk never runs: there is no start.\n";
        // A missing start has already been raised as a problem by DescribeStart, so just the
        // missing corners are added here.
        if (c.n == 0)
            c.problems.push_back("no corner street pixels: the computer vans have no road to "
                                 "follow and stand still");
        if (rep.haveStart)
            out.stop = Cell{rep.startColumn, rep.startRow};
    } else if (out.closed) {
        // Begins at index 1, leaving out the leg from the start to corner 1. The sum runs from
        // corner 1 round to corner 1 again, so with the six points of a 4-corner route it adds
        // four legs. The start lies on the way back and isn't a point of its own.
        float lap = 0;
        for (size_t i = 1; i + 1 < out.route.size(); ++i)
            lap += Distance(out.route[i], out.route[i + 1]);
        out.length = lap;
        AppendF(c.w, "  then back through the start (%d, %d) to corner 1: %.0f units.\n",
                rep.startColumn, rep.startRow,
                Distance(out.route[out.route.size() - 2], out.route.back()));
        AppendF(c.w, "  The lap closes: %d corners, %.0f world units.\n", out.routeSlots, lap);
    } else {
        ExplainOpenLap(c);
    }
    if (!out.cornersOffLap.empty())
        c.warnings.push_back(
            Printed("%zu corner piece%s off the lap the walk follows: %s", out.cornersOffLap.size(),
                    out.cornersOffLap.size() == 1 ? "" : "s", CellList(out.cornersOffLap).c_str()));
}

Point CarabaoAt(const Race& race) {
    return Point{race.Shape(RaceShape::Carabao).position.x,
                 race.Shape(RaceShape::Carabao).position.z};
}

// The checkpoint: how near the route the vans drive passes the carabao.
void CheckCheckpoint(Checking& c) {
    MapCheck& out = c.out;
    const Point carabao = CarabaoAt(c.race);
    float best = 1e30f;
    // Keeps the nearest leg and its index. Index 0 is the leg from the start to corner 1, and
    // index i after that begins at corner i. The strict comparison leaves a tie with the earlier
    // leg.
    for (size_t i = 0; i + 1 < out.route.size(); ++i) {
        const float d = DistanceToSegment(carabao, out.route[i], out.route[i + 1]);
        if (d < best) {
            best = d;
            out.checkpointSegment = static_cast<int>(i);
        }
    }
    // A map without corner pieces leaves the start as the route's single point, so there are no
    // legs for the loop and best would stay at 1e30.
    if (out.route.size() == 1)
        best = Distance(carabao, out.route[0]);
    out.checkpointDistance = best;
    // Compared as squares against the constant the rule uses. The texts write the radius out as
    // 56.6, so a change of kCheckpointRadiusSq has to be made in them as well.
    out.checkpointPassable = best * best < kCheckpointRadiusSq;
    std::string& w = c.w;
    Line(w);
    AppendF(w, "Checkpoint (the carabao): cell (%d, %d), world (%.0f, %.0f)", WorldCell(carabao.x),
            WorldCell(carabao.z), carabao.x, carabao.z);
    const int pixels = c.rep.roleCount[kRoleCarabao];
    if (pixels == 0)
        w += " (no carabao pixel at all: the checkpoint stays at the world's centre)";
    else if (pixels == 1 && c.rep.role[kRoleCarabao * kGridSize] == kRoleCarabao)
        w += " (only the legend's own pixel: at the top edge)";
    AppendF(w, ".\n  %.1f units from the route the vans drive", best);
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
        c.problems.push_back(Printed("the checkpoint is %.1f units from the route, beyond the "
                                     "56.6 a van must come within: no lap can count; paint the "
                                     "carabao beside the road",
                                     best));
    }
}

// How far round the lap the carabao stands: a van that passes it and turns back to the start,
// or drives the lap backwards to it and turns, must not beat a van going round.
void CheckCheckpointRound(Checking& c) {
    MapCheck& out = c.out;
    // Distances round the lap mean something just for a closed one, and a checkpoint that can't be
    // reached has already been reported. CheckCheckpoint must therefore have run first.
    if (!out.closed || !out.checkpointPassable)
        return;
    const Point carabao = CarabaoAt(c.race);
    // Drops the repeated corner 1 and ends at the start instead, giving the start, corners 1 to n
    // - 1 and the start again. The driven route won't do here, because it cuts from the last
    // corner to corner 1, and the distances have to be measured from the start.
    std::vector<Point> lap(out.route.begin(), out.route.end() - 1);
    lap.push_back(out.route[0]);
    float along = 0, at = 0, nearest = 1e30f;
    for (size_t i = 0; i + 1 < lap.size(); ++i) {
        const Point a = lap[i], b = lap[i + 1];
        const float length = Distance(a, b);
        const float dx = b.x - a.x, dz = b.z - a.z;
        float t =
            length > 0 ? ((carabao.x - a.x) * dx + (carabao.z - a.z) * dz) / (length * length) : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float d = Distance(carabao, Point{a.x + t * dx, a.z + t * dz});
        // At the nearest point so far, at holds the length of the legs already passed plus the
        // part t of this one. A point equally near but further on doesn't replace it.
        if (d < nearest) {
            nearest = d;
            at = along + t * length;
        }
        along += length;
    }
    const float total = along;
    out.checkpointAlong = at;
    // The shorter way counts, since a van could go either direction. On a lap of 1200 with the
    // carabao at 1000, it is 200 units before the start, and with a share of one third, 400 would
    // be needed.
    const float fromStart = std::min(at, total - at);
    AppendF(c.w,
            "  It stands %.0f units round the lap from the start, %.0f before it again, of "
            "%.0f.\n",
            at, total - at, total);
    if (fromStart >= total * kCheckpointShareOfLap)
        return;
    c.problems.push_back(Printed("the carabao stands %.0f units %s the start along a lap of "
                                 "%.0f, under a third of it: a van can pass it and turn back to "
                                 "the start for a lap without going round",
                                 fromStart, at <= total - at ? "on from" : "before", total));
    c.carabaoMend = "  Mend: paint the carabao beside the road on the far side of the "
                    "lap, about halfway round from the start.\n";
}

// Where the race puts the vans: one standing within reach of the checkpoint counts laps without
// moving, since it stands within 20 units of the start too. And how near an open round comes
// back to the start.
void CheckGrid(Checking& c) {
    Race& race = c.race;
    const Point carabao = CarabaoAt(race);
    // This changes the Race in out.track: the vans are put on their starting places, which
    // vehiclePosition below is then read from. The places come from the race's own code, so the
    // check follows any change to the line-up.
    race.PlaceVehiclesAtStart(race.startPosition[0], race.startPosition[1]);
    for (int v = 0; v < kVehicleCount; ++v) {
        const float dx = race.vehiclePosition[v].x - carabao.x,
                    dz = race.vehiclePosition[v].z - carabao.z;
        if (dx * dx + dz * dz < kCheckpointRadiusSq) {
            c.problems.push_back("the checkpoint is within 56.6 units of where the vans line "
                                 "up: a van standing at the start counts its laps without "
                                 "moving");
            // One van is enough to spoil the map, and more would repeat the same problem.
            break;
        }
    }
    const std::vector<Point>& route = c.out.route;
    if (!c.out.closed && route.size() > 2) {
        float back = 1e30f;
        // The leg from the start to corner 1 is skipped, because it touches the start and would
        // make the result zero. What is measured is the round the vans repeat afterwards.
        for (size_t i = 1; i + 1 < route.size(); ++i)
            back = std::min(back, DistanceToSegment(route[0], route[i], route[i + 1]));
        AppendF(c.w, "  The vans' round passes %.1f units from the start (a lap needs 20).\n",
                back);
    }
}

// Objects the route runs through: heavy ground for every van, solid for the player's.
void FindObjectsOnRoute(Checking& c) {
    MapCheck& out = c.out;
    for (size_t i = 0; i + 1 < out.route.size(); ++i) {
        const Point a = out.route[i], b = out.route[i + 1];
        const float length = Distance(a, b);
        // Samples lie less than a unit apart, fine enough for cells 12 units wide: a leg of 24
        // units gets 25 steps, 0.96 apart. The extra step also keeps the division below from being
        // by zero when two route points coincide.
        const int steps = static_cast<int>(std::ceil(length)) + 1;
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            const int col = WorldCell(a.x + t * (b.x - a.x)), r = WorldCell(a.z + t * (b.z - a.z));
            if (!InGrid(col, r))
                continue;
            const int role = c.rep.role[col * kGridSize + r];
            if (!IsObjectRole(role))
                continue;
            const std::pair<Cell, int> hit{Cell{col, r}, role};
            // Many samples fall into the same cell, and two legs may cross it, so a cell is listed
            // once. The list keeps the order in which the route meets the objects.
            if (std::find(out.objectsOnRoute.begin(), out.objectsOnRoute.end(), hit) ==
                out.objectsOnRoute.end())
                out.objectsOnRoute.push_back(hit);
        }
    }
    if (out.objectsOnRoute.empty())
        return;
    std::string cells;
    for (size_t i = 0; i < out.objectsOnRoute.size() && i < 8; ++i)
        AppendF(cells, "%s%s at (%d, %d)", i ? ", " : "", kRoles[out.objectsOnRoute[i].second].name,
                out.objectsOnRoute[i].first.first, out.objectsOnRoute[i].first.second);
    if (out.objectsOnRoute.size() > 8)
        cells += ", ...";
    c.warnings.push_back(Printed("%zu object%s on the driven route (heavy ground for every van, "
                                 "solid for the player's): %s",
                                 out.objectsOnRoute.size(),
                                 out.objectsOnRoute.size() == 1 ? "" : "s", cells.c_str()));
}

// The report's end: the warnings, the verdict or the problems with their mends, the exit code
// and the summary lines.
void WriteVerdict(Checking& c) {
    MapCheck& out = c.out;
    std::string& w = c.w;
    Line(w);
    if (c.warnings.empty()) {
        w += "Warnings: none.\n";
    } else {
        w += "Warnings (the game accepts these silently):\n";
        for (const std::string& s : c.warnings)
            AppendF(w, "  warning: %s\n", s.c_str());
    }
    if (c.problems.empty()) {
        w += "Verdict: the game can race this map.\n";
    } else {
        w += "Problems (the game loads this map but cannot race it):\n";
        for (const std::string& s : c.problems)
            AppendF(w, "  problem: %s\n", s.c_str());
        w += c.streetMend + c.carabaoMend;
    }
    // The lap and the checkpoint are tested again beside the problems, so a map that fails either
    // can't end with 0 even if no check put it into words.
    out.exitCode = c.problems.empty() && out.closed && out.checkpointPassable ? 0 : 1;

    // The lap's corners, then every corner pixel with the legend's own.
    AppendF(out.summary, "corners %d on the lap, %d corner pixels with the legend's\n",
            out.routeSlots, c.n);
    // For an open lap the summary gives the cell where the walk stopped, as column and row, in
    // place of a length.
    if (out.closed)
        AppendF(out.summary, "lap closed %.1f\n", out.length);
    else
        AppendF(out.summary, "lap open %d %d\n", out.stop.first, out.stop.second);
    AppendF(out.summary, "checkpoint %.1f\n", out.checkpointDistance);
}

} // namespace

// Appends to the texts and lists in out without clearing them, so it expects a fresh MapCheck.
// out.map keeps a pointer to the picture, which must outlive out. The checks share state and their
// order counts: DescribeRoles sets the street count that WarnLegendOff reads, TraceLap makes the
// route for those after it, CheckCheckpoint decides whether CheckCheckpointRound applies, and
// WriteVerdict needs all the warnings and problems collected.
void CheckMap(const RgbImage& map, MapCheck& out) {
    out.map = &map;
    out.track = std::make_unique<Race>(); // large: not on the stack
    out.report = std::make_unique<TrackBuildReport>();
    // The map is built by the game's own builder and the report notes what it did, so the checks
    // describe the result and don't imitate the rules. It must come before Checking, whose
    // functions read both.
    out.track->BuildTrackFromImage(&map, out.report.get());
    Checking c(map, out);

    DescribePicture(c);
    if (TurnedLegend(c))
        return;
    ListLegend(c);
    DescribeRoles(c);
    int unlistedPixels = 0;
    const std::vector<Unlisted> unlisted = UnlistedColours(c, unlistedPixels);
    DescribeUnlisted(c, unlisted, unlistedPixels);
    WarnLegendOff(c, unlisted);
    DescribeStart(c);
    TraceLap(c);
    ExplainLap(c);
    CheckCheckpoint(c);
    CheckCheckpointRound(c);
    CheckGrid(c);
    FindObjectsOnRoute(c);
    WriteVerdict(c);
}

} // namespace mapcheck
