// Writes the maps the map-check tests try, with the game's own BMP writer:
//   make_maps OUT-DIR
// six.bmp        a village of another shape: an L-shaped lap of six corners, its own legend
// no-corner.bmp  six.bmp with one corner painted over as street: the walk runs off the grid
// no-turn.bmp    six.bmp with the road beside a corner cut: the walk stops at that corner
// far-carabao.bmp  six.bmp with the carabao far from the road
// same-colour.bmp  six.bmp whose legend gives the corner the street's colour
// crowded.bmp    six.bmp with objects on the road and a lane of street off the lap
// lanes.bmp      six.bmp with street lanes below the lap: more street pixels than the game keeps
// legend-start.bmp six.bmp without a start pixel of its own
// stray-corner.bmp six.bmp with one corner pixel off the lap, in the paddy
// across-start.bmp six.bmp with the start on the top road, an across street
// near-carabao.bmp six.bmp with the carabao beside the road just below the start
// thicket.bmp    six.bmp with a thicket grown over the bottom road: the vans crawl and jam
// clockwise.bmp  six.bmp mirrored: the vans drive it clockwise
// twelve.bmp     a lap of twelve corners, the start on the left road
// short.bmp      a short square lap of four corners: a race of about a minute
// tight-start.bmp  twelve.bmp with the start two cells below the last corner: the vans pile
//                into the parked blue van there, and with seed 2 a bump throws one past
//                the carabao, a lap lost
// corner-carabao.bmp  twelve.bmp with the carabao off the outside of corner 6, nearer the
//                corner than 56.6 units but not the line the vans drive as they cut it
// soft-edge.bmp  six.bmp with a soft brush along the left road: pixels of no legend colour
// white.bmp      six.bmp on a white background: all of it clear ground, the walk runs off
// off-street.bmp six.bmp whose legend gives the streets a colour one step off the painted one
// scaled.bmp     six.bmp scaled twice, 256 x 256
// flipped.bmp    six.bmp upside down, the legend in the bottom row
// tiny.bmp       a 1 x 1 picture
// huge-header.bmp  a header that claims 10000 x 10000 pixels, with a few bytes after it
// cut.bmp        six.bmp cut short in its pixels
// noise.bmp      random bytes
// empty.bmp      no bytes at all
#include <cstdio>
#include <string>
#include <vector>

#include "formats/bmp.h"

namespace {

enum Role {
    kHeavy = 0,
    kRough = 1,
    kClear = 2,
    kWaterTower = 3,
    kStreet = 4,
    kStreetAcross = 5,
    kStore = 6,
    kCorner = 7,
    kWall = 8,
    kPalm = 9,
    kCarabao = 10,
    kHouse = 11,
    kKubo = 12,
    kStart = 13,
    kFence = 14,
    kShelter = 15,
};

// A legend of its own, none of the shipped map's colours.
const uint32_t kLegend[16] = {
    0x113311, 0x88AA55, 0xDDDDBB, 0x2255EE, 0x333344, 0x444455, 0xEE8800, 0x111122,
    0xAAAAAA, 0x00CC44, 0x886655, 0xFFEEDD, 0xCC9955, 0xFF0066, 0xEEDD00, 0x9933CC,
};

struct Map {
    uint32_t legend[16];
    int role[128][128];       // [column][row]
    uint32_t paint[128][128]; // a colour of its own where not 0 (no legend's)
};

// Start (20, 40) on the left road; corners in driving order (20, 70), (80, 70), (80, 50),
// (50, 50), (50, 20), (20, 20); the carabao beside the right-hand road.
Map Six() {
    Map m{};
    for (int i = 0; i < 16; ++i)
        m.legend[i] = kLegend[i];
    for (auto& column : m.role)
        for (int& r : column)
            r = kRough;
    for (int c = 55; c < 76; ++c) // a paddy inside the lap
        for (int r = 55; r < 66; ++r)
            m.role[c][r] = kHeavy;
    const int corners[6][2] = {{20, 70}, {80, 70}, {80, 50}, {50, 50}, {50, 20}, {20, 20}};
    for (int i = 0; i < 6; ++i) {
        const int* a = corners[i];
        const int* b = corners[(i + 1) % 6];
        const int dc = (b[0] > a[0]) - (b[0] < a[0]), dr = (b[1] > a[1]) - (b[1] < a[1]);
        for (int c = a[0] + dc, r = a[1] + dr; c != b[0] || r != b[1]; c += dc, r += dr)
            m.role[c][r] = dc == 0 ? kStreet : kStreetAcross;
    }
    for (const auto& corner : corners)
        m.role[corner[0]][corner[1]] = kCorner;
    m.role[20][40] = kStart;
    m.role[83][60] = kCarabao;
    for (int r = 36; r <= 44; ++r)
        m.role[19][r] = kClear;
    m.role[16][38] = kStore;
    m.role[24][50] = kHouse;
    m.role[54][34] = kWaterTower;
    const int palms[][2] = {{24, 30}, {16, 60}, {40, 74}, {70, 74}, {84, 54}, {46, 30}};
    for (const auto& p : palms)
        m.role[p[0]][p[1]] = kPalm;
    const int huts[][2] = {{30, 66}, {60, 66}, {76, 46}, {36, 16}};
    for (const auto& p : huts)
        m.role[p[0]][p[1]] = kKubo;
    for (int r = 58; r <= 60; ++r)
        m.role[46][r] = kFence;
    for (int c = 30; c <= 32; ++c)
        m.role[c][24] = kWall;
    m.role[66][46] = kShelter;
    m.role[36][46] = kShelter;
    return m;
}

// The lap of corners, in driving order, with its streets between them.
void Lap(Map& m, const int (*corners)[2], int n) {
    for (int i = 0; i < n; ++i) {
        const int* a = corners[i];
        const int* b = corners[(i + 1) % n];
        const int dc = (b[0] > a[0]) - (b[0] < a[0]), dr = (b[1] > a[1]) - (b[1] < a[1]);
        for (int c = a[0] + dc, r = a[1] + dr; c != b[0] || r != b[1]; c += dc, r += dr)
            m.role[c][r] = dc == 0 ? kStreet : kStreetAcross;
    }
    for (int i = 0; i < n; ++i)
        m.role[corners[i][0]][corners[i][1]] = kCorner;
}

// Twelve corners round two notches; the carabao beside the right-hand road, halfway round.
Map Twelve(int startRow) {
    Map m{};
    for (int i = 0; i < 16; ++i)
        m.legend[i] = kLegend[i];
    for (auto& column : m.role)
        for (int& r : column)
            r = kRough;
    const int corners[12][2] = {{20, 100}, {60, 100}, {60, 90}, {80, 90}, {80, 100}, {108, 100},
                                {108, 20}, {80, 20},  {80, 30}, {60, 30}, {60, 20},  {20, 20}};
    Lap(m, corners, 12);
    m.role[20][startRow] = kStart;
    m.role[104][60] = kCarabao;
    return m;
}

// A short square lap of four corners, the carabao beside the right-hand road: three laps
// take the computer vans about a minute.
Map Short() {
    Map m{};
    for (int i = 0; i < 16; ++i)
        m.legend[i] = kLegend[i];
    for (auto& column : m.role)
        for (int& r : column)
            r = kRough;
    const int corners[4][2] = {{20, 30}, {30, 30}, {30, 20}, {20, 20}};
    Lap(m, corners, 4);
    m.role[20][25] = kStart;
    m.role[33][25] = kCarabao;
    return m;
}

// The same village painted the other way round: mirrored left to right, so that the vans,
// still leaving the start down the picture, drive it clockwise.
Map Mirrored(const Map& m) {
    Map out = m;
    for (int c = 0; c < 128; ++c)
        for (int r = 0; r < 128; ++r)
            out.role[c][r] = m.role[127 - c][r];
    return out;
}

RgbImage Encode(const Map& m) {
    RgbImage image;
    image.width = image.height = 128;
    image.rgb.resize(128 * 128 * 3);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) {
            const uint32_t colour = r == 0 && c < 16 ? m.legend[c]
                                    : m.paint[c][r]  ? m.paint[c][r]
                                                     : m.legend[m.role[c][r]];
            uint8_t* p = &image.rgb[(r * 128 + c) * 3];
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
    return image;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void Le32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_maps OUT-DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    auto write = [&](const char* name, const Map& m) {
        ok = WriteBmp24File((dir + name).c_str(), Encode(m)) && ok;
    };

    const Map six = Six();
    write("six.bmp", six);

    write("clockwise.bmp", Mirrored(six));

    write("twelve.bmp", Twelve(60));
    write("short.bmp", Short());
    write("tight-start.bmp", Twelve(22));
    Map cornerCarabao = Twelve(60);
    cornerCarabao.role[104][60] = kRough;
    cornerCarabao.role[111][103] = kCarabao;
    write("corner-carabao.bmp", cornerCarabao);

    Map soft = six;
    for (int r = 21; r < 70; ++r) { // a soft brush: blends of street and rough either side
        soft.paint[19][r] = 0x5E6F4C;
        soft.paint[21][r] = 0x5E6F4C;
        soft.paint[18][r] = 0x738C50;
        soft.paint[22][r] = 0x738C50;
    }
    write("soft-edge.bmp", soft);

    Map white = six;
    for (int c = 0; c < 128; ++c)
        for (int r = 0; r < 128; ++r)
            if (white.role[c][r] == kRough)
                white.paint[c][r] = 0xFFFFFF;
    write("white.bmp", white);

    Map offStreet = six;
    offStreet.legend[kStreet] += 1; // the painted streets keep the old colour
    offStreet.legend[kStreetAcross] += 1;
    for (int c = 0; c < 128; ++c)
        for (int r = 1; r < 128; ++r)
            if (offStreet.role[c][r] == kStreet || offStreet.role[c][r] == kStreetAcross)
                offStreet.paint[c][r] = kLegend[offStreet.role[c][r]];
    write("off-street.bmp", offStreet);

    const RgbImage sixImage = Encode(six);
    RgbImage scaled;
    scaled.width = scaled.height = 256;
    scaled.rgb.resize(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int k = 0; k < 3; ++k)
                scaled.rgb[(y * 256 + x) * 3 + k] = sixImage.rgb[((y / 2) * 128 + x / 2) * 3 + k];
    ok = WriteBmp24File((dir + "scaled.bmp").c_str(), scaled) && ok;

    RgbImage flipped = sixImage;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128 * 3; ++x)
            flipped.rgb[y * 128 * 3 + x] = sixImage.rgb[(127 - y) * 128 * 3 + x];
    ok = WriteBmp24File((dir + "flipped.bmp").c_str(), flipped) && ok;

    Map noCorner = six;
    noCorner.role[80][50] = kStreet; // the third corner painted over
    write("no-corner.bmp", noCorner);

    Map noTurn = six;
    noTurn.role[50][48] = kRough; // the road leaving the fourth corner starts a cell late
    write("no-turn.bmp", noTurn);

    Map far = six;
    far.role[83][60] = kRough;
    far.role[40][90] = kCarabao; // 20 cells below the bottom road
    write("far-carabao.bmp", far);

    Map same = six;
    same.legend[kCorner] = same.legend[kStreet];
    write("same-colour.bmp", same);

    Map crowded = six;
    crowded.role[50][35] = kPalm; // on the road between the fourth and fifth corners
    crowded.role[65][50] = kKubo;
    for (int c = 10; c < 70; ++c) // a lane of street far from the lap: too many tiles
        crowded.role[c][100] = kStreetAcross;
    write("crowded.bmp", crowded);

    Map lanes = six;
    for (int r = 80; r < 128; r += 2)
        for (int c = 0; c < 128; ++c)
            lanes.role[c][r] = kStreetAcross;
    write("lanes.bmp", lanes);

    Map stray = six;
    stray.role[60][60] = kCorner;
    write("stray-corner.bmp", stray);

    Map acrossStart = six;
    acrossStart.role[20][40] = kStreet;
    acrossStart.role[35][20] = kStart;
    write("across-start.bmp", acrossStart);

    Map nearCarabao = six;
    nearCarabao.role[83][60] = kRough;
    nearCarabao.role[22][50] = kCarabao;
    write("near-carabao.bmp", nearCarabao);

    Map thicket = six;
    for (int c = 26; c < 76; ++c)
        thicket.role[c][70] = kHeavy;
    write("thicket.bmp", thicket);

    Map legendStart = six;
    legendStart.role[20][40] = kStreet; // the only start left is the legend's own
    write("legend-start.bmp", legendStart);

    RgbImage tiny;
    tiny.width = tiny.height = 1;
    tiny.rgb = {0x11, 0x33, 0x11};
    ok = WriteBmp24File((dir + "tiny.bmp").c_str(), tiny) && ok;

    // A 24-bit header that claims 10000 x 10000, and a few pixels after it.
    std::vector<uint8_t> huge = EncodeBmp24(tiny);
    Le32(huge, 18, 10000);
    Le32(huge, 22, 10000);
    ok = WriteBytes(dir + "huge-header.bmp", huge) && ok;

    std::vector<uint8_t> cut = EncodeBmp24(Encode(six));
    cut.resize(cut.size() / 2);
    ok = WriteBytes(dir + "cut.bmp", cut) && ok;

    std::vector<uint8_t> noise(4096);
    uint32_t state = 2024;
    for (uint8_t& b : noise) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    ok = WriteBytes(dir + "noise.bmp", noise) && ok;
    ok = WriteBytes(dir + "empty.bmp", {}) && ok;

    if (!ok)
        std::fprintf(stderr, "make_maps: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
