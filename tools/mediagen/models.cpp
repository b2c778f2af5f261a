// The village's models and their painted textures.
//
// Every model carries one small texture laid out as an atlas; the vertex colours add baked
// shading so the shapes still read when the game draws without lights.
#include <algorithm>

#include "media.h"
#include "render/matrix.h"

namespace media {

namespace {

constexpr float kPi = 3.14159265f;

// Colours of the village.
const Rgb kAsphalt = Hex(0x5E5F63);
const Rgb kLaneWhite = Hex(0xECEBE2);
const Rgb kLaneYellow = Hex(0xE8C13A);
const Rgb kShoulder = Hex(0x6E7150);
const Rgb kThatch = Hex(0xB08A4A);
const Rgb kSawali = Hex(0xD6BC82);
const Rgb kBamboo = Hex(0xB7B45A);
const Rgb kWood = Hex(0x7A5231);
const Rgb kDarkWood = Hex(0x4A3220);
const Rgb kIron = Hex(0xA4A9AE);
const Rgb kRust = Hex(0x8F5A35);
const Rgb kConcrete = Hex(0xCFC8B8);
const Rgb kGlass = Hex(0x2D4A63);
const Rgb kTyre = Hex(0x1E1E20);

// Six faces with their own texture rectangles: +x, -x, +z, -z, +y, -y.
struct Faces {
    Uv px, nx, pz, nz, py, ny;
};
inline Faces AllFaces(Uv uv) {
    return {uv, uv, uv, uv, uv, uv};
}

// Faces of a box that another box of the same model covers wholly, left out so that they
// are neither stored nor filled and then painted over.
enum HiddenFace : unsigned {
    kKeepAll = 0,
    kNoPx = 1,
    kNoNx = 2,
    kNoPz = 4,
    kNoNz = 8,
    kNoPy = 16,
    kNoNy = 32,
};

void Box6(Mesh& m, V3 lo, V3 hi, const Faces& f, unsigned hidden = kKeepAll) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    if (!(hidden & kNoPx))
        m.Quad({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, f.px);
    if (!(hidden & kNoNx))
        m.Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, f.nx);
    if (!(hidden & kNoPz))
        m.Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, f.pz);
    if (!(hidden & kNoNz))
        m.Quad({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, f.nz);
    if (!(hidden & kNoPy))
        m.Quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, f.py);
    if (!(hidden & kNoNy))
        m.Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, f.ny);
}

// A square beam between two points.
void Strut(Mesh& m, V3 a, V3 b, float halfWidth, Uv uv) {
    m.Tube(a, b, halfWidth * 1.4142f, halfWidth * 1.4142f, 4, uv, uv, true);
}

// A picture region of an elevation drawing: maps model coordinates a (across) and b (up)
// into the rectangle of the texture.
struct Elevation {
    Uv rect;
    float a0, a1, b0, b1;
    float U(float a) const { return rect.u0 + (rect.u1 - rect.u0) * (a - a0) / (a1 - a0); }
    float T(float b) const { return rect.t1 - (rect.t1 - rect.t0) * (b - b0) / (b1 - b0); }
};

// A box whose sides sample a side elevation (across = z, front at a1), whose front samples a
// front elevation (across = x) and whose back a rear elevation (across = -x).
void ElevationBox(Mesh& m, V3 lo, V3 hi, const Elevation& side, const Elevation& front,
                  const Elevation& rear, Uv top, Uv bottom, unsigned hidden = kKeepAll) {
    Faces f;
    f.px = {side.U(hi.z), side.T(hi.y), side.U(lo.z), side.T(lo.y)};
    f.nx = {side.U(lo.z), side.T(hi.y), side.U(hi.z), side.T(lo.y)};
    f.pz = {front.U(lo.x), front.T(hi.y), front.U(hi.x), front.T(lo.y)};
    f.nz = {rear.U(-hi.x), rear.T(hi.y), rear.U(-lo.x), rear.T(lo.y)};
    f.py = top;
    f.ny = bottom;
    Box6(m, lo, hi, f, hidden);
}

// Pixel rectangle to texture rectangle for a texture of the given size.
struct Atlas {
    int w, h;
    Uv operator()(int x0, int y0, int x1, int y1) const { return PixelUv(x0, y0, x1, y1, w, h); }
};

// ---- painting helpers --------------------------------------------------------------------

void Planks(Canvas& c, int x0, int y0, int x1, int y1, Rgb base, int plank, Rng& rng,
            bool vertical) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int along = vertical ? x - x0 : y - y0;
            const int idx = along / plank;
            const float grain = 0.06f * std::sin((vertical ? y : x) * 0.7f + idx * 3.1f);
            float s = 0.9f + 0.12f * ((idx * 37 % 7) / 6.0f) + grain + 0.05f * rng.Signed();
            if (along % plank == 0)
                s *= 0.55f;
            c.Set(x, y, Scale(base, s));
        }
}

void Thatch(Canvas& c, int x0, int y0, int x1, int y1, Rng& rng) {
    for (int x = x0; x < x1; ++x) {
        const float stalk = 0.85f + 0.3f * rng.Unit();
        for (int y = y0; y < y1; ++y) {
            const int band = (y - y0) % 10;
            float s = stalk * (0.92f + 0.1f * rng.Signed());
            if (band == 9)
                s *= 0.6f; // the edge of each layer of nipa shingles
            else if (band < 3)
                s *= 1.08f;
            c.Set(x, y, Scale(Mix(kThatch, Hex(0x8A6A38), 0.4f * rng.Unit()), s));
        }
    }
}

void Sawali(Canvas& c, int x0, int y0, int x1, int y1, Rng& rng) {
    // Woven bamboo strips, two over two under.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int cx = (x - x0) / 4, cy = (y - y0) / 4;
            const bool across = ((cx + cy) / 2) % 2 == 0;
            const int along = across ? (x - x0) % 4 : (y - y0) % 4;
            float s = across ? 1.0f : 0.86f;
            if (along == 3)
                s *= 0.8f;
            c.Set(x, y, Scale(kSawali, s * (0.95f + 0.06f * rng.Signed())));
        }
}

void Corrugated(Canvas& c, int x0, int y0, int x1, int y1, Rgb base, Rng& rng) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float ridge = 0.82f + 0.22f * std::sin((x - x0) * 1.2f);
            Rgb col = Scale(base, ridge * (0.96f + 0.05f * rng.Signed()));
            const float rust = std::sin(x * 0.31f + y * 0.05f) * std::sin(y * 0.21f + x * 0.02f);
            if (rust > 0.55f)
                col = Mix(col, kRust, 0.6f);
            c.Set(x, y, col);
        }
}

void Window(Canvas& c, int x0, int y0, int x1, int y1, Rgb frame, bool grille) {
    c.Fill(x0, y0, x1, y1, frame);
    c.Fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, kGlass);
    // sky reflected in the upper pane
    c.Fill(x0 + 2, y0 + 2, x1 - 2, y0 + 2 + (y1 - y0 - 4) / 3, Mix(kGlass, Hex(0x9CC3E0), 0.5f));
    c.Fill((x0 + x1) / 2, y0 + 2, (x0 + x1) / 2 + 1, y1 - 2, frame);
    if (grille)
        for (int x = x0 + 4; x < x1 - 2; x += 3)
            c.Fill(x, y0 + 2, x + 1, y1 - 2, Hex(0x303030));
}

// ---- the vehicles ------------------------------------------------------------------------

// Van layout, shared by trolvan.bmp and its recoloured copies.
constexpr int kVanTex = 128;
constexpr float kVanRear = -1.05f, kVanFront = 7.2f, kVanFloor = 0.45f, kVanTop = 2.98f;
constexpr float kVanHalfWidth = 1.6f;
const Atlas kVanAtlas{kVanTex, kVanTex};
// Side elevation in the lower half, front and rear elevations in the upper left.
const Elevation kVanSide{kVanAtlas(0, 64, 128, 128), kVanRear, kVanFront, kVanFloor, kVanTop};
const Elevation kVanFrontView{kVanAtlas(0, 0, 48, 32), -kVanHalfWidth, kVanHalfWidth, 1.55f, 2.22f};
const Elevation kVanRearView{kVanAtlas(0, 32, 48, 64), -kVanHalfWidth, kVanHalfWidth, kVanFloor,
                             kVanTop};
const Uv kVanWindscreen = kVanAtlas(48, 0, 88, 32);
const Uv kVanRoof = kVanAtlas(88, 0, 128, 32);
const Uv kVanDark = kVanAtlas(48, 32, 64, 48);
const Uv kVanChrome = kVanAtlas(64, 32, 80, 48);
const Uv kVanPaint = kVanAtlas(80, 32, 96, 48);
const Uv kVanGlass = kVanAtlas(96, 32, 112, 48);
const Uv kVanLamp = kVanAtlas(112, 32, 128, 48);

RgbImage PaintVan(Rgb body, Rgb trim, uint32_t seed) {
    Canvas c(kVanTex, kVanTex);
    Rng rng(seed);
    const Rgb dark = Hex(0x2A2B2E);
    auto sx = [](float z) {
        return static_cast<int>((z - kVanRear) / (kVanFront - kVanRear) * 128);
    };
    auto sy = [](float y) {
        return 64 + static_cast<int>((kVanTop - y) / (kVanTop - kVanFloor) * 64);
    };
    // Side: paint, a trim stripe, the window band with pillars, sills, doors and handles.
    c.Noise(0, 64, 128, 128, body, 0.025f, rng);
    c.Fill(0, sy(1.55f), 128, 128, Scale(body, 0.8f)); // lower skirt in shadow
    c.Fill(0, sy(1.98f), 128, sy(1.84f), trim);
    c.Fill(0, sy(2.8f), 128, sy(2.16f), kGlass);
    c.Fill(0, sy(2.8f), 128, sy(2.62f), Mix(kGlass, Hex(0xA8CFEA), 0.45f));
    for (float z : {-0.95f, 1.25f, 3.4f, 5.55f}) // pillars
        c.Fill(sx(z), sy(2.8f), sx(z) + 5, sy(2.16f), Scale(body, 0.9f));
    c.Fill(sx(6.15f), sy(2.98f), 128, sy(2.2f), body); // the bonnet's flank
    c.Fill(0, sy(2.98f), 128, sy(2.82f), Scale(body, 1.08f));
    for (float z : {1.15f, 3.3f, 5.45f}) // door seams
        c.Fill(sx(z), sy(2.16f), sx(z) + 1, sy(0.6f), Scale(body, 0.6f));
    for (float z : {2.9f, 5.0f}) // handles
        c.Fill(sx(z), sy(1.78f), sx(z) + 4, sy(1.7f), Hex(0xD8D8D8));
    c.Fill(sx(6.5f), sy(1.9f), sx(6.5f) + 6, sy(1.72f), Hex(0xF0A020)); // side indicator
    // Front: bonnet face with grille, headlights, bumper shadow.
    c.Noise(0, 0, 48, 32, body, 0.02f, rng);
    c.Fill(0, 28, 48, 32, Scale(body, 0.75f));
    c.Fill(12, 10, 36, 27, Hex(0x1B1B1D));
    for (int y = 11; y < 27; y += 3)
        c.Fill(13, y, 35, y + 1, Hex(0x8C8C90));
    c.Fill(1, 12, 10, 22, Hex(0xFFF6C8));
    c.Fill(38, 12, 47, 22, Hex(0xFFF6C8));
    c.Fill(1, 22, 10, 25, Hex(0xF0A020));
    c.Fill(38, 22, 47, 25, Hex(0xF0A020));
    c.Text(19, 2, "TR", 1, trim);
    // Rear: rear window, tail lights, number plate.
    c.Noise(0, 32, 48, 64, body, 0.02f, rng);
    c.Fill(3, 35, 45, 42, kGlass);
    c.Fill(3, 35, 45, 37, Mix(kGlass, Hex(0xA8CFEA), 0.45f));
    c.Fill(0, 44, 48, 46, trim);
    c.Fill(1, 43, 8, 49, Hex(0xC81E1E));
    c.Fill(40, 43, 47, 49, Hex(0xC81E1E));
    c.Fill(0, 50, 48, 64, Scale(body, 0.8f));
    c.Fill(0, 61, 48, 64, dark);
    c.Fill(18, 52, 30, 57, Hex(0xF2F2F2)); // number plate
    c.Text(19, 52, "TR", 1, Hex(0x202020));
    // Windscreen with a wiper, the roof, and flat swatches.
    c.Fill(48, 0, 88, 32, kGlass);
    for (int i = 0; i < 12; ++i)
        c.Fill(52 + i * 2, 4 + i, 60 + i * 2, 5 + i, Mix(kGlass, Hex(0xCFE6F7), 0.35f));
    c.Fill(48, 0, 88, 2, body);
    c.Fill(48, 30, 88, 32, body);
    c.Noise(88, 0, 128, 32, Scale(body, 1.12f), 0.03f, rng);
    for (int y = 6; y < 32; y += 8)
        c.Fill(88, y, 128, y + 1, Scale(body, 0.85f));
    c.Fill(48, 32, 64, 48, dark);
    c.Fill(64, 32, 80, 48, Hex(0xC9CDD2));
    c.Fill(80, 32, 96, 48, body);
    c.Fill(96, 32, 112, 48, kGlass);
    c.Fill(112, 32, 128, 48, Hex(0xFFF6C8));
    c.Fill(48, 48, 128, 64, trim);
    return c.image;
}

Mesh VanMesh() {
    Mesh m;
    const float w = kVanHalfWidth;
    // From the rear forwards, as the chasing camera sees a van: a box drawn after the boxes in
    // front of it is hidden before it is shaded. The faces that the body, the roof or the
    // bonnet cover wholly are left out.
    // Panels below the body at both ends, clear of the wheel arches, and the skirts between
    // the arches.
    ElevationBox(m, {-w, kVanFloor, kVanRear}, {w, 1.55f, -0.95f}, kVanSide, kVanFrontView,
                 kVanRearView, kVanPaint, kVanDark, kNoPy);
    ElevationBox(m, {-w, kVanFloor, 0.95f}, {w, 1.55f, 5.19f}, kVanSide, kVanFrontView,
                 kVanRearView, kVanPaint, kVanDark, kNoPy);
    m.tint = Hex(0xC8C8C8);
    Box6(m, {-w, kVanFloor, 6.98f}, {w, 1.55f, kVanFront}, AllFaces(kVanPaint), kNoPy);
    m.tint = {1, 1, 1};
    // Body, window band, roof.
    ElevationBox(m, {-w, 1.55f, kVanRear}, {w, 2.16f, 6.2f}, kVanSide, kVanFrontView, kVanRearView,
                 kVanPaint, kVanDark, kNoPz);
    ElevationBox(m, {-w + 0.03f, 2.16f, kVanRear + 0.03f}, {w - 0.03f, 2.8f, 6.2f}, kVanSide,
                 kVanFrontView, kVanRearView, kVanPaint, kVanDark, kNoPy | kNoNy);
    ElevationBox(m, {-w, 2.8f, kVanRear}, {w, kVanTop, 6.2f}, kVanSide, kVanFrontView, kVanRearView,
                 kVanRoof, kVanDark);
    // Bonnet and the sloping windscreen with its side panes.
    ElevationBox(m, {-w, 1.55f, 6.2f}, {w, 2.22f, kVanFront}, kVanSide, kVanFrontView, kVanRearView,
                 kVanPaint, kVanDark);
    // The chassis' front below the bonnet shows the front elevation's bumper shadow.
    const float wx = w - 0.05f;
    m.Quad({-wx, 2.22f, 6.92f}, {wx, 2.22f, 6.92f}, {wx, kVanTop, 6.2f}, {-wx, kVanTop, 6.2f},
           kVanWindscreen);
    for (float side : {1.0f, -1.0f}) {
        const float x = side * wx;
        const V3 bottomFront{x, 2.22f, 6.92f}, bottomBack{x, 2.22f, 6.2f}, top{x, kVanTop, 6.2f};
        if (side > 0)
            m.Tri(bottomFront, bottomBack, top, kVanGlass.u0, kVanGlass.t1, kVanGlass.u1,
                  kVanGlass.t1, kVanGlass.u1, kVanGlass.t0);
        else
            m.Tri(bottomBack, bottomFront, top, kVanGlass.u0, kVanGlass.t1, kVanGlass.u1,
                  kVanGlass.t1, kVanGlass.u0, kVanGlass.t0);
    }
    // Bumpers, lamps, mirrors, roof rail.
    m.tint = Hex(0xB0B0B0);
    Box6(m, {-1.55f, 0.5f, kVanFront}, {1.55f, 0.95f, 7.35f}, AllFaces(kVanChrome));
    Box6(m, {-1.55f, 0.5f, -1.2f}, {1.55f, 0.95f, kVanRear}, AllFaces(kVanChrome));
    m.tint = {1, 1, 1};
    for (float side : {1.0f, -1.0f}) {
        const float x0 = side > 0 ? 0.95f : -1.5f;
        Box6(m, {x0, 1.72f, kVanFront}, {x0 + 0.55f, 1.98f, kVanFront + 0.05f}, AllFaces(kVanLamp));
        const float mx = side > 0 ? w : -w - 0.12f;
        Box6(m, {mx, 2.25f, 6.45f}, {mx + 0.12f, 2.5f, 6.6f}, AllFaces(kVanDark));
        // roof rail: a bar on three posts
        const float rx = side * 1.25f;
        m.tint = Hex(0xC8C8C8);
        Box6(m, {rx - 0.05f, 3.06f, -0.7f}, {rx + 0.05f, 3.14f, 5.5f}, AllFaces(kVanChrome));
        for (float z : {-0.6f, 2.4f, 5.4f})
            Box6(m, {rx - 0.04f, kVanTop, z - 0.05f}, {rx + 0.04f, 3.06f, z + 0.05f},
                 AllFaces(kVanChrome));
        m.tint = {1, 1, 1};
    }
    m.tint = Hex(0xC8C8C8);
    for (float z : {0.4f, 4.4f})
        Box6(m, {-1.25f, 3.07f, z - 0.05f}, {1.25f, 3.13f, z + 0.05f}, AllFaces(kVanChrome));
    // The chassis between the wheels, last: only the wheel arches and the underside show it.
    m.tint = Hex(0xD0D0D0);
    Box6(m, {-1.1f, kVanFloor, -0.9f}, {1.1f, 1.55f, 6.95f}, AllFaces(kVanDark), kNoPy);
    m.tint = {1, 1, 1};
    return m;
}

RgbImage PaintWheel() {
    Canvas c(64, 64);
    Rng rng(71);
    // Tread (left half of the top), sidewall, and the rim with five spokes (bottom).
    c.Noise(0, 0, 32, 32, kTyre, 0.1f, rng);
    for (int y = 0; y < 32; y += 4)
        c.Fill(0, y, 32, y + 1, Hex(0x111112));
    c.Noise(32, 0, 64, 32, Hex(0x2A2A2C), 0.05f, rng);
    c.Fill(0, 32, 64, 64, Hex(0x3A3C40));
    c.Disc(32, 48, 15.5f, Hex(0xB9BDC2));
    c.Disc(32, 48, 12, Hex(0x505358));
    for (int i = 0; i < 5; ++i) {
        const float a = i * 2 * kPi / 5;
        c.Line(32, 48, 32 + 12 * std::sin(a), 48 + 12 * std::cos(a), 3.5f, Hex(0xC8CCD0));
    }
    c.Disc(32, 48, 4, Hex(0xE0E2E6));
    c.Disc(32, 48, 1.5f, Hex(0x404040));
    return c.image;
}

Mesh WheelMesh() {
    // Built round the y axis, then turned so the axle runs along x.
    const Atlas a{64, 64};
    const Uv tread = a(0, 0, 32, 32), wall = a(32, 0, 64, 32), rim = a(16, 32, 48, 64);
    const int sides = 16;
    Mesh m;
    m.Tube({0, -0.25f, 0}, {0, 0.25f, 0}, 0.76f, 0.76f, sides, tread, rim, false, 0);
    m.tint = Hex(0xD0D0D0);
    for (float s : {1.0f, -1.0f}) {
        // Sidewall ring from the tread down to the rim, then the rim set slightly in.
        Mesh ring;
        const float step = 2 * kPi / sides;
        for (int i = 0; i < sides; ++i) {
            const float a0 = step * i, a1 = a0 + step;
            auto p = [&](float ang, float r, float y) {
                return V3{r * std::sin(ang), y, r * std::cos(ang)};
            };
            const V3 o0 = p(a0, 0.76f, 0.25f), o1 = p(a1, 0.76f, 0.25f);
            const V3 i0 = p(a0, 0.5f, 0.25f), i1 = p(a1, 0.5f, 0.25f);
            ring.Quad(i1, i0, o0, o1, wall);
            // The wall of the rim's recess, facing the axle.
            ring.Quad(p(a1, 0.5f, 0.17f), p(a0, 0.5f, 0.17f), i0, i1, wall);
        }
        ring.Tube({0, 0.1f, 0}, {0, 0.17f, 0}, 0.5f, 0.5f, sides, rim, rim, true, 0);
        ring.Tube({0, 0.17f, 0}, {0, 0.27f, 0}, 0.13f, 0.1f, 6, rim, rim, true);
        if (s < 0) {
            // Mirror through y = 0 by a half turn about z (keeps the winding).
            for (A3fVertex& v : ring.vertices) {
                v.position[0] = -v.position[0];
                v.position[1] = -v.position[1];
                v.normal[0] = -v.normal[0];
                v.normal[1] = -v.normal[1];
            }
        }
        m.Append(ring, 0, {});
    }
    m.RotateYToX();
    return m;
}

// ---- streets -----------------------------------------------------------------------------

void AsphaltPixel(Canvas& c, int x, int y, Rng& rng) {
    const float n = 0.06f * rng.Signed() + ((rng.Next() & 63) == 0 ? -0.12f : 0.0f);
    c.Set(x, y, Scale(kAsphalt, 1 + n));
}

RgbImage PaintStraightStreet() {
    Canvas c(128, 128);
    Rng rng(11);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            AsphaltPixel(c, x, y, rng);
            const float wx = x / 128.0f * 12 - 6; // world x across the tile
            if (std::fabs(wx) > 5.75f)
                c.Set(x, y, Scale(kShoulder, 1 + 0.1f * rng.Signed()));
            else if (std::fabs(wx) > 5.2f && std::fabs(wx) < 5.5f)
                c.Set(x, y, kLaneWhite);
            else if (std::fabs(wx) < 0.14f && (y % 64) >= 10 && (y % 64) < 42)
                c.Set(x, y, kLaneYellow);
        }
    return c.image;
}

RgbImage PaintCornerStreet() {
    // Unturned, the bend joins the tile's -z edge (top row) to its +x edge (right column):
    // every mark is a circle round the tile's top-right corner.
    Canvas c(128, 128);
    Rng rng(12);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            AsphaltPixel(c, x, y, rng);
            const float wx = (x + 0.5f) / 128 * 12 - 6, wz = (y + 0.5f) / 128 * 12 - 6;
            const float r = std::sqrt((wx - 6) * (wx - 6) + (wz + 6) * (wz + 6));
            const float angle = std::atan2(wz + 6, 6 - wx); // 0 along the top edge
            if (r > 11.75f || r < 0.25f)
                c.Set(x, y, Scale(kShoulder, 1 + 0.1f * rng.Signed()));
            else if ((r > 11.2f && r < 11.5f) || (r > 0.5f && r < 0.8f)) // as on the straight
                c.Set(x, y, kLaneWhite);
            else if (std::fabs(r - 6) < 0.14f &&
                     std::fmod(angle * 6 / kPi * 2 + 0.25f, 1.0f) < 0.5f)
                c.Set(x, y, kLaneYellow);
        }
    return c.image;
}

Mesh StreetTile() {
    Mesh m;
    const Uv top{0, 0, 1, 1};
    const Uv edge{0, 0, 0.03f, 1};      // the verge's colour along the sides
    const Uv across{0.3f, 0, 0.32f, 1}; // plain asphalt where tiles meet end to end
    // Surface at y 0; u runs along x and t along z, so the picture's top row is the -z edge.
    m.Quad({-6, 0, 6}, {6, 0, 6}, {6, 0, -6}, {-6, 0, -6}, top);
    // A skirt down to the ground hides the gap under the raised tiles.
    const float d = -0.6f;
    m.Quad({6, d, 6}, {6, d, -6}, {6, 0, -6}, {6, 0, 6}, edge);
    m.Quad({-6, d, -6}, {-6, d, 6}, {-6, 0, 6}, {-6, 0, -6}, edge);
    m.Quad({-6, d, 6}, {6, d, 6}, {6, 0, 6}, {-6, 0, 6}, across);
    m.Quad({6, d, -6}, {-6, d, -6}, {-6, 0, -6}, {6, 0, -6}, across);
    return m;
}

// ---- sky ---------------------------------------------------------------------------------

// Value noise on a lattice that wraps round in x, so the dome has no seam.
float WrappedNoise(const std::vector<float>& lattice, int cells, int period, float x, float y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int xi, int yi) {
        xi = ((xi % period) + period) % period;
        yi = std::clamp(yi, 0, cells - 1);
        return lattice[static_cast<size_t>(yi) * cells + xi];
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

RgbImage PaintSky() {
    const int w = 256, h = 128;
    Canvas c(w, h);
    Rng rng(5);
    const Rgb zenith = Hex(0x2F6FC8), mid = Hex(0x6FA6E0), haze = Hex(0xC9DCE8);
    const int cells = 64;
    std::vector<float> lattice(static_cast<size_t>(cells) * cells);
    for (float& v : lattice)
        v = rng.Unit();
    for (int y = 0; y < h; ++y) {
        const float t = y / (h - 1.0f); // 0 zenith, 1 horizon
        Rgb sky = t < 0.6f ? Mix(zenith, mid, t / 0.6f) : Mix(mid, haze, (t - 0.6f) / 0.4f);
        for (int x = 0; x < w; ++x) {
            const float u = x / static_cast<float>(w) * 6.2831853f;
            // Fair-weather cumulus: a few octaves, flattened toward the horizon.
            float cloud = 0, amp = 0.5f;
            for (int o = 0; o < 4; ++o) {
                const float scale = static_cast<float>(1 << o);
                cloud += amp * WrappedNoise(lattice, cells, 8 << o, x / 256.0f * 8 * scale,
                                            y / 128.0f * 5 * scale * (0.6f + t));
                amp *= 0.5f;
            }
            const float band = std::exp(-std::pow((t - 0.62f) / 0.3f, 2.0f));
            const float amount = std::clamp((cloud - 0.44f) * 3.5f * band, 0.0f, 1.0f);
            const Rgb cloudColour = Mix(Hex(0xFFFFFF), Hex(0xB8C4D4),
                                        std::clamp((0.75f - cloud) * 2, 0.0f, 1.0f) * 0.7f);
            Rgb col = Mix(sky, cloudColour, amount);
            // Distant tree line just above the rim, fading into the ground colour.
            const float hill = 0.955f - 0.02f * (std::sin(u * 5 + 1) + 0.5f * std::sin(u * 13 + 2) +
                                                 0.3f * std::sin(u * 31));
            if (t > hill)
                col = Mix(Hex(0x5E7A5A), Hex(0x53613F), std::clamp((t - hill) * 20, 0.0f, 1.0f));
            c.Set(x, y, col);
        }
    }
    return c.image;
}

Mesh SkyDomeMesh() {
    Mesh m;
    m.shaded = false;
    const int around = 32, rings = 8;
    const float radius = 3000, height = 1400;
    auto p = [&](int i, int j) {
        const float az = 2 * kPi * i / around;
        const float el = 0.5f * kPi * j / rings;
        const float r = radius * std::cos(el);
        return V3{r * std::sin(az), -30 + height * std::sin(el), r * std::cos(az)};
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < around; ++i) {
            const float u0 = static_cast<float>(i) / around,
                        u1 = static_cast<float>(i + 1) / around;
            const float t0 = 1 - static_cast<float>(j + 1) / rings,
                        t1 = 1 - static_cast<float>(j) / rings;
            // Seen from inside: the outward quad's order reversed; the top ring meets in a point.
            if (j + 1 < rings)
                m.Quad(p(i + 1, j), p(i, j), p(i, j + 1), p(i + 1, j + 1), {u1, t0, u0, t1});
            else
                m.Tri(p(i + 1, j), p(i, j), p(i, j + 1), u1, t1, u0, t1, (u0 + u1) / 2, t0);
        }
    // Keep the filter off the picture's wrapped top and bottom rows.
    for (A3fVertex& v : m.vertices)
        v.texCoord[1] = std::clamp(v.texCoord[1], 0.004f, 0.996f);
    return m;
}

// ---- village buildings --------------------------------------------------------------------

RgbImage PaintKubo() {
    Canvas c(128, 128);
    Rng rng(21);
    Thatch(c, 0, 0, 64, 64, rng);
    Sawali(c, 64, 0, 128, 64, rng);
    Window(c, 82, 16, 110, 40, kWood, false);
    c.Fill(80, 14, 112, 16, kDarkWood); // awning shadow
    Sawali(c, 64, 64, 128, 128, rng);
    c.Fill(84, 74, 108, 128, kDarkWood); // doorway
    c.Fill(86, 76, 106, 128, Hex(0x2A1C12));
    Planks(c, 0, 64, 32, 128, kWood, 5, rng, true);
    Planks(c, 32, 64, 64, 128, Hex(0x8C6A40), 6, rng, false);
    return c.image;
}

Mesh KuboMesh() {
    const Atlas a{128, 128};
    const Uv thatch = a(0, 0, 64, 64), wall = a(64, 0, 128, 64), door = a(64, 64, 128, 128);
    const Uv post = a(0, 64, 32, 128), floor = a(32, 64, 64, 128);
    Mesh m;
    for (float x : {-2.6f, 0.0f, 2.6f})
        for (float z : {-2.6f, 0.0f, 2.6f})
            m.Box({x - 0.15f, 0, z - 0.15f}, {x + 0.15f, 1.6f, z + 0.15f}, post);
    m.Box({-3.1f, 1.5f, -3.1f}, {3.1f, 1.75f, 3.1f}, floor);
    Box6(m, {-2.8f, 1.75f, -2.8f}, {2.8f, 3.9f, 2.8f}, {wall, wall, wall, door, floor, floor});
    // Steps up to the door on the -z side.
    for (int i = 0; i < 3; ++i) {
        const float y = 0.45f * (i + 1);
        m.Box({-0.8f, y - 0.12f, -3.9f + 0.3f * i}, {0.8f, y, -3.5f + 0.3f * i}, floor);
    }
    // Steep hipped roof of thatch with a deep overhang.
    const float e = 3.9f, ey = 3.55f, ry = 6.6f, rx = 1.1f;
    m.tint = Hex(0xF0E8D8);
    m.Quad({-e, ey, e}, {e, ey, e}, {rx, ry, 0}, {-rx, ry, 0}, thatch);
    m.Quad({e, ey, -e}, {-e, ey, -e}, {-rx, ry, 0}, {rx, ry, 0}, thatch);
    m.Tri({e, ey, e}, {e, ey, -e}, {rx, ry, 0}, thatch.u0, thatch.t1, thatch.u1, thatch.t1,
          (thatch.u0 + thatch.u1) / 2, thatch.t0);
    m.Tri({-e, ey, -e}, {-e, ey, e}, {-rx, ry, 0}, thatch.u0, thatch.t1, thatch.u1, thatch.t1,
          (thatch.u0 + thatch.u1) / 2, thatch.t0);
    m.tint = Hex(0xC8B090);
    m.Box({-rx - 0.2f, ry - 0.05f, -0.18f}, {rx + 0.2f, ry + 0.22f, 0.18f}, post); // ridge
    return m;
}

RgbImage PaintWall() {
    Canvas c(64, 64);
    Rng rng(31);
    c.Fill(0, 0, 64, 64, Hex(0x8E8A80)); // mortar
    for (int row = 0; row < 8; ++row) {
        int x = (row % 2) * -5;
        while (x < 64) {
            const int w = 8 + static_cast<int>(rng.Unit() * 7);
            const Rgb stone = Mix(Hex(0xA7A193), Hex(0x7D776C), rng.Unit());
            for (int y = row * 8 + 1; y < row * 8 + 7; ++y)
                for (int xx = std::max(0, x + 1); xx < std::min(64, x + w - 1); ++xx)
                    c.Set(xx, y, Scale(stone, 1 + 0.07f * rng.Signed()));
            x += w;
        }
    }
    for (int x = 0; x < 64; ++x) // moss along the foot
        for (int y = 58; y < 64; ++y)
            if (rng.Unit() < (y - 56) / 8.0f)
                c.Set(x, y, Hex(0x5F7040));
    return c.image;
}

Mesh WallMesh() {
    // A low field-stone wall along z with a flat coping.
    Mesh m;
    const Uv stone{0, 0, 1, 1};
    const Uv cap{0, 0, 1, 0.12f};
    Box6(m, {-0.45f, 0, -5.8f}, {0.45f, 1.2f, 5.8f},
         {{0, 0, 6, 1}, {0, 0, 6, 1}, stone, stone, cap, cap});
    m.tint = Hex(0xE0DDD5);
    Box6(m, {-0.55f, 1.2f, -5.9f}, {0.55f, 1.4f, 5.9f},
         {{0, 0, 6, 0.2f}, {0, 0, 6, 0.2f}, cap, cap, {0, 0, 1, 0.5f}, cap});
    return m;
}

RgbImage PaintFence() {
    Canvas c(64, 64);
    Rng rng(41);
    Sawali(c, 0, 0, 64, 48, rng);
    for (int y = 48; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float s = 0.85f + 0.25f * std::sin((y - 48) / 16.0f * kPi);
            if (x % 21 == 0)
                s *= 0.6f; // nodes of the bamboo
            c.Set(x, y, Scale(kBamboo, s));
        }
    return c.image;
}

Mesh FenceMesh() {
    // One bamboo panel along z, 3.75 long: woven sawali between two poles, a top rail.
    const Atlas a{64, 64};
    const Uv weave = a(0, 0, 64, 48), pole = a(0, 48, 64, 64);
    Mesh m;
    m.Box({-0.04f, 0.15f, -1.8f}, {0.04f, 1.45f, 1.8f}, weave);
    for (float z : {-1.8f, 1.8f})
        m.Tube({0, 0, z}, {0, 1.75f, z}, 0.1f, 0.09f, 6, pole, pole, true);
    m.Box({-0.08f, 1.42f, -1.87f}, {0.08f, 1.56f, 1.87f}, pole);
    m.Box({-0.07f, 0.3f, -1.87f}, {0.07f, 0.4f, 1.87f}, pole);
    return m;
}

RgbImage PaintRoof() {
    Canvas c(64, 64);
    Rng rng(51);
    Corrugated(c, 0, 0, 64, 48, kIron, rng);
    Planks(c, 0, 48, 64, 64, kWood, 8, rng, false);
    return c.image;
}

Mesh RoofMesh() {
    // The waiting shed's corrugated roof; its posts reach down to the ground 3 below.
    const Atlas a{64, 64};
    const Uv iron = a(0, 0, 64, 48), wood = a(0, 48, 64, 64);
    Mesh m;
    const float x = 2.2f, zf = -1.7f, zb = 1.7f, yf = 0.05f, yb = 0.55f;
    m.Quad({-x, yf, zf}, {x, yf, zf}, {x, yb, zb}, {-x, yb, zb}, iron);
    m.Box({-x, yf - 0.08f, zf - 0.05f}, {x, yf, zf + 0.05f}, wood);
    for (float px : {-1.9f, 1.9f})
        for (float pz : {-1.4f, 1.4f})
            m.Box({px - 0.09f, -3, pz - 0.09f},
                  {px + 0.09f, yf + (pz - zf) / (zb - zf) * (yb - yf), pz + 0.09f}, wood);
    // A bench to wait on.
    m.Box({-1.2f, -2.45f, 0.2f}, {1.2f, -2.35f, 0.75f}, wood);
    for (float bx : {-1.0f, 1.0f})
        m.Box({bx - 0.06f, -3, 0.4f}, {bx + 0.06f, -2.45f, 0.55f}, wood);
    return m;
}

RgbImage PaintStore() {
    Canvas c(128, 128);
    Rng rng(61);
    // Painted sign board.
    c.Fill(0, 0, 128, 24, Hex(0xF3E9C9));
    c.Fill(0, 0, 128, 2, Hex(0xC0302A));
    c.Fill(0, 22, 128, 24, Hex(0xC0302A));
    c.Text(4, 3, "SARI-SARI", 1, Hex(0xC0302A));
    c.Text(64, 3, "STORE", 1, Hex(0x1F4FA0));
    c.Text(10, 13, "ALING NENA", 1, Hex(0x205A2A));
    c.Fill(100, 12, 108, 21, Hex(0xC0302A)); // a soft-drink disc
    c.Disc(104, 16.5f, 3, Hex(0xF0F0F0));
    // Front wall with the serving window and its grille.
    c.Noise(0, 24, 64, 88, Hex(0x8FC4C0), 0.03f, rng);
    c.Fill(6, 34, 58, 62, kWood);
    c.Fill(8, 36, 56, 60, Hex(0x3A2A1E));
    for (int y = 38; y < 60; y += 5) // shelves of goods
        for (int x = 9; x < 55; x += 3)
            c.Fill(x, y, x + 2, y + 3, Hex(rng.Next() % 2 ? 0xE0B040 : 0xC84040));
    for (int x = 8; x < 56; x += 4)
        c.Fill(x, 36, x + 1, 60, Hex(0x202020));
    c.Fill(4, 62, 60, 66, kWood); // counter
    c.Fill(0, 80, 64, 88, Hex(0x6E7C78));
    // Side wall with a small window.
    c.Noise(64, 24, 128, 88, Hex(0x8FC4C0), 0.03f, rng);
    Window(c, 84, 36, 108, 58, Hex(0xF0F0F0), true);
    c.Fill(64, 80, 128, 88, Hex(0x6E7C78));
    Corrugated(c, 0, 88, 64, 128, Hex(0xC06A3A), rng);
    Planks(c, 64, 88, 128, 128, kWood, 6, rng, false);
    return c.image;
}

Mesh StoreMesh() {
    // Faces -x: the serving window and the sign look that way.
    const Atlas a{128, 128};
    const Uv sign = a(0, 0, 128, 24), front = a(0, 24, 64, 88), wall = a(64, 24, 128, 88);
    const Uv roof = a(0, 88, 64, 128), wood = a(64, 88, 128, 128), plain = a(66, 26, 80, 34);
    Mesh m;
    Box6(m, {-3.6f, 0, -3.2f}, {3.6f, 3.2f, 3.2f}, {wall, front, wall, wall, plain, plain});
    Box6(m, {-4.62f, 3.3f, -3.5f}, {-4.5f, 4.5f, 3.5f}, {wood, sign, wood, wood, wood, wood});
    // Lean-to roof of red iron sloping down to the front.
    m.TwoSidedQuad({-4.6f, 3.35f, -3.7f}, {-4.6f, 3.35f, 3.7f}, {4.0f, 4.25f, 3.7f},
                   {4.0f, 4.25f, -3.7f}, roof);
    // Awning posts and a bench before the window.
    for (float z : {-3.2f, 3.2f})
        m.Box({-4.5f, 0, z - 0.1f}, {-4.3f, 3.38f, z + 0.1f}, wood);
    m.Box({-5.0f, 0.55f, -2.2f}, {-4.5f, 0.65f, 2.2f}, wood);
    for (float z : {-2.0f, 2.0f})
        m.Box({-4.85f, 0, z - 0.08f}, {-4.65f, 0.55f, z + 0.08f}, wood);
    m.tint = Hex(0xD03030); // a drinks cooler by the door
    m.Box({-4.3f, 0, 2.3f}, {-3.6f, 1.3f, 3.0f}, plain);
    return m;
}

RgbImage PaintHouse() {
    Canvas c(128, 128);
    Rng rng(81);
    const Rgb wall = Hex(0xEDE1C6);
    c.Noise(0, 0, 64, 64, wall, 0.03f, rng);
    Window(c, 14, 16, 50, 44, Hex(0xFFFFFF), true);
    c.Fill(0, 56, 64, 64, Hex(0xA8957A));
    c.Noise(64, 0, 128, 64, wall, 0.03f, rng);
    c.Fill(84, 14, 108, 64, Hex(0x6B3E22)); // door
    c.Fill(87, 17, 105, 62, Hex(0x8A5530));
    c.Fill(101, 38, 103, 41, Hex(0xE0C060));
    c.Fill(66, 16, 80, 36, kGlass);
    c.Fill(112, 16, 126, 36, kGlass);
    c.Fill(64, 56, 84, 64, Hex(0xA8957A));
    c.Fill(108, 56, 128, 64, Hex(0xA8957A));
    // Roof of red-brown tiles, plain wall, base.
    for (int y = 64; y < 128; ++y)
        for (int x = 0; x < 64; ++x) {
            float s = 0.9f + 0.1f * std::sin(x * 0.8f) + 0.04f * rng.Signed();
            if ((y - 64) % 6 == 5)
                s *= 0.7f;
            c.Set(x, y, Scale(Hex(0xA84A32), s));
        }
    c.Noise(64, 64, 128, 96, wall, 0.03f, rng);
    c.Noise(64, 96, 128, 128, Hex(0x9A8A74), 0.05f, rng);
    return c.image;
}

Mesh HouseMesh() {
    // A concrete bungalow with a hipped tile roof and a porch; faces -x like the store.
    const Atlas a{128, 128};
    const Uv window = a(0, 0, 64, 64), door = a(64, 0, 128, 64), roof = a(0, 64, 64, 128);
    const Uv plain = a(64, 64, 128, 96), base = a(64, 96, 128, 128);
    Mesh m;
    m.Box({-2.9f, 0, -2.6f}, {2.9f, 0.25f, 2.6f}, base);
    Box6(m, {-2.7f, 0.25f, -2.4f}, {2.7f, 2.6f, 2.4f},
         {window, door, window, window, plain, plain});
    const float e = 3.3f, ez = 3.0f, ey = 2.55f, ry = 4.3f, rz = 1.1f;
    m.tint = Hex(0xF4F0EA);
    m.Quad({e, ey, -ez}, {-e, ey, -ez}, {-e * 0.25f, ry, -rz * 0.3f}, {e * 0.25f, ry, -rz * 0.3f},
           roof);
    m.Quad({-e, ey, ez}, {e, ey, ez}, {e * 0.25f, ry, rz * 0.3f}, {-e * 0.25f, ry, rz * 0.3f},
           roof);
    m.Quad({e, ey, ez}, {e, ey, -ez}, {e * 0.25f, ry, -rz * 0.3f}, {e * 0.25f, ry, rz * 0.3f},
           roof);
    m.Quad({-e, ey, -ez}, {-e, ey, ez}, {-e * 0.25f, ry, rz * 0.3f}, {-e * 0.25f, ry, -rz * 0.3f},
           roof);
    m.Quad({-e * 0.25f, ry, -rz * 0.3f}, {-e * 0.25f, ry, rz * 0.3f}, {e * 0.25f, ry, rz * 0.3f},
           {e * 0.25f, ry, -rz * 0.3f}, roof);
    // Underside of the eaves.
    m.Quad({-e, ey, -ez}, {e, ey, -ez}, {e, ey, ez}, {-e, ey, ez}, plain);
    m.tint = {1, 1, 1};
    // Porch slab and two pillars before the door.
    m.Box({-3.8f, 0, -1.0f}, {-2.7f, 0.2f, 1.6f}, base);
    for (float z : {-0.9f, 1.5f})
        m.Box({-3.7f, 0.2f, z - 0.12f}, {-3.46f, ey, z + 0.12f}, plain);
    return m;
}

RgbImage PaintWaterTower() {
    Canvas c(64, 64);
    Rng rng(91);
    c.Noise(0, 0, 64, 32, Hex(0x7FB2D6), 0.03f, rng); // painted tank
    for (int x = 0; x < 64; x += 7)
        for (int y = 0; y < 32; ++y)
            if (rng.Unit() < 0.25f * (y / 32.0f))
                c.Set(x + (y % 2), y, kRust);
    c.Fill(0, 0, 64, 2, Hex(0x5A86A8));
    c.Fill(0, 30, 64, 32, Hex(0x5A86A8));
    c.Text(2, 12, "TUBIG", 1, Hex(0xFFFFFF));
    c.Text(34, 12, "TUBIG", 1, Hex(0xFFFFFF));
    c.Noise(0, 32, 32, 64, Hex(0x9A9A96), 0.08f, rng);  // steel
    c.Noise(32, 32, 64, 64, Hex(0x6B8FA8), 0.04f, rng); // cone roof
    return c.image;
}

Mesh WaterTowerMesh() {
    const Atlas a{64, 64};
    const Uv tank = a(0, 0, 64, 32), steel = a(0, 32, 32, 64), cone = a(32, 32, 64, 64);
    Mesh m;
    const float base = 3.0f, top = 1.9f, h = 9.0f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            Strut(m, {sx * base, 0.06f, sz * base}, {sx * top, h, sz * top}, 0.16f, steel);
    // Braces round the legs, crossed on each side.
    for (float y : {3.0f, 6.0f}) {
        const float r = base + (top - base) * y / h;
        Strut(m, {-r, y, -r}, {r, y, -r}, 0.07f, steel);
        Strut(m, {-r, y, r}, {r, y, r}, 0.07f, steel);
        Strut(m, {-r, y, -r}, {-r, y, r}, 0.07f, steel);
        Strut(m, {r, y, -r}, {r, y, r}, 0.07f, steel);
    }
    for (int i = 0; i < 4; ++i) {
        const float ang = kPi / 2 * i;
        const float c = std::cos(ang), s = std::sin(ang);
        auto turn = [&](float x, float y, float z) { return V3{c * x + s * z, y, -s * x + c * z}; };
        const float r0 = base + (top - base) * 3 / h, r1 = base + (top - base) * 6 / h;
        Strut(m, turn(-r0, 3, -r0), turn(r1, 6, -r1), 0.05f, steel);
        Strut(m, turn(r0, 3, -r0), turn(-r1, 6, -r1), 0.05f, steel);
    }
    m.Tube({0, h - 0.3f, 0}, {0, h, 0}, 3.0f, 3.0f, 12, steel, steel, true); // platform
    m.Tube({0, h, 0}, {0, h + 4.2f, 0}, 2.6f, 2.6f, 12, tank, cone, true);
    m.Tube({0, h + 4.2f, 0}, {0, h + 5.6f, 0}, 2.75f, 0, 12, cone, cone, false);
    m.Tube({0, h + 4.2f, 0}, {0, h + 4.0f, 0}, 2.75f, 2.75f, 12, cone, cone, false);
    // Ladder up one leg.
    Strut(m, {base + 0.3f, 0, -0.35f}, {top + 0.3f, h, -0.35f}, 0.04f, steel);
    Strut(m, {base + 0.3f, 0, 0.35f}, {top + 0.3f, h, 0.35f}, 0.04f, steel);
    return m;
}

RgbImage PaintCarabao() {
    Canvas c(64, 64);
    Rng rng(101);
    c.Noise(0, 0, 32, 32, Hex(0x6C6A6A), 0.08f, rng);   // hide
    c.Noise(32, 0, 64, 32, Hex(0x3E3C3C), 0.06f, rng);  // legs, hooves, muzzle
    c.Noise(0, 32, 32, 64, Hex(0xB9AE9A), 0.06f, rng);  // horn
    c.Noise(32, 32, 64, 64, Hex(0x5E5C5C), 0.06f, rng); // face
    c.Disc(40, 42, 2.5f, Hex(0x101010));
    c.Disc(56, 42, 2.5f, Hex(0x101010));
    c.Fill(40, 54, 56, 58, Hex(0x2A2828));
    return c.image;
}

Mesh CarabaoMesh() {
    // Faces +z; the track turns it round. About 3.6 long before the track's 1.5 scale.
    const Atlas a{64, 64};
    const Uv hide = a(0, 0, 32, 32), dark = a(32, 0, 64, 32), horn = a(0, 32, 32, 64);
    const Uv face = a(32, 32, 64, 64);
    Mesh m;
    m.Box({-0.7f, 1.0f, -1.3f}, {0.7f, 1.95f, 1.2f}, hide);
    m.Box({-0.62f, 1.9f, -0.3f}, {0.62f, 2.1f, 0.9f}, hide); // shoulder hump
    for (float x : {-0.42f, 0.42f})
        for (float z : {-1.0f, 0.85f}) {
            m.Box({x - 0.16f, 0.12f, z - 0.16f}, {x + 0.16f, 1.1f, z + 0.16f}, hide);
            m.Box({x - 0.18f, 0, z - 0.18f}, {x + 0.18f, 0.14f, z + 0.18f}, dark);
        }
    // Head held low on a short neck, the long muzzle, swept-back horns.
    m.Box({-0.4f, 1.25f, 1.15f}, {0.4f, 1.85f, 1.55f}, hide);
    Box6(m, {-0.36f, 1.1f, 1.5f}, {0.36f, 1.7f, 2.1f}, {hide, hide, face, hide, hide, hide});
    m.Box({-0.3f, 1.0f, 2.05f}, {0.3f, 1.4f, 2.4f}, dark);
    for (float s : {1.0f, -1.0f}) {
        Strut(m, {s * 0.3f, 1.72f, 1.7f}, {s * 0.85f, 1.82f, 1.55f}, 0.1f, horn);
        Strut(m, {s * 0.85f, 1.82f, 1.55f}, {s * 1.2f, 1.95f, 1.2f}, 0.08f, horn);
        Strut(m, {s * 1.2f, 1.95f, 1.2f}, {s * 1.1f, 2.1f, 0.85f}, 0.05f, horn);
        m.Box({s * 0.36f - 0.1f, 1.55f, 1.55f}, {s * 0.36f + 0.1f, 1.7f, 1.7f}, dark); // ear
    }
    Strut(m, {0, 1.85f, -1.3f}, {0, 0.9f, -1.45f}, 0.05f, dark); // tail
    return m;
}

// ---- palms -------------------------------------------------------------------------------

RgbImage PaintPalm() {
    Canvas c(64, 64);
    Rng rng(111);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            float s = 0.9f + 0.08f * rng.Signed();
            if (y % 6 == 0)
                s *= 0.7f; // leaf scars round the trunk
            c.Set(x, y, Scale(Mix(Hex(0x8A7B66), Hex(0x6A5E4E), (x % 16) / 16.0f), s));
        }
    c.Noise(0, 48, 32, 64, Hex(0x5E7A2A), 0.1f, rng);   // green coconuts
    c.Noise(32, 48, 64, 64, Hex(0x7A5A30), 0.15f, rng); // fibre at the crown
    return c.image;
}

Mesh PalmMesh() {
    // The trunk hangs 23 below the origin with a gentle lean; the crown sits at the origin.
    const Atlas a{64, 64};
    const Uv bark = a(0, 0, 64, 48), nut = a(0, 48, 32, 64), fibre = a(32, 48, 64, 64);
    Mesh m;
    // The foot stands upright so the trunk meets the ground flat.
    const V3 points[] = {
        {-2.4f, -23, 0}, {-2.4f, -19, 0}, {-1.3f, -11, 0}, {-0.4f, -5, 0}, {0, 0, 0}};
    const float radii[] = {1.8f, 1.6f, 1.4f, 1.2f, 1.05f};
    for (int i = 0; i < 4; ++i) {
        // Each piece reaches a little into the next, closing the crack where the trunk bends.
        const V3 end =
            i < 3 ? points[i + 1] + Normalise(points[i + 1] - points[i]) * 0.4f : points[i + 1];
        m.Tube(points[i], end, radii[i], radii[i + 1], 7, bark, fibre, i == 3);
    }
    m.Tube({0, -1.2f, 0}, {0, 0.4f, 0}, 1.3f, 0.8f, 7, fibre, fibre, true);
    for (int i = 0; i < 3; ++i) {
        const float ang = 2.1f * i;
        const V3 centre{1.1f * std::sin(ang), -1.0f, 1.1f * std::cos(ang)};
        m.Tube(centre + V3{0, -0.55f, 0}, centre + V3{0, 0.55f, 0}, 0.55f, 0.55f, 6, nut, nut,
               true);
    }
    return m;
}

RgbImage PaintPalmLeaf() {
    // Black is see-through (the leaf's alpha rule): green leaflets on black.
    Canvas c(64, 128);
    for (int y = 0; y < 128; ++y) {
        const float along = y / 127.0f; // 0 at the stem, 1 at the tip
        const float reach = 31 * std::min(1.0f, 4 * along) * (1.1f - along);
        for (int side : {-1, 1}) {
            for (int k = 0; k < 3; ++k) {
                // Each leaflet leaves the rib and slants toward the tip.
                if ((y + k) % 5 != 0)
                    continue;
                const float len = (reach > 1 ? 29.0f : 0.0f) * (0.8f + 0.1f * k);
                const Rgb green = Mix(Hex(0x4F8A2A), Hex(0x86B53C), (k + along) / 3.0f);
                c.Line(32, static_cast<float>(y), 32 + side * len, y + len * 0.45f, 1.6f, green);
            }
        }
        c.Fill(31, y, 33, y + 1, Hex(0xB5B050)); // midrib
    }
    return c.image;
}

Mesh PalmLeafMesh() {
    // One frond from its stem at the origin about 10 along +z, drooping toward its tip, folded
    // a little along the rib. Both sides are drawn, since the game culls back faces.
    Mesh m;
    m.tint = Hex(0xE8F0E0);
    const int n = 6;
    auto rib = [](float t) { return V3{0, 0.8f * t - 4.2f * t * t, 10.0f * t}; };
    for (int i = 0; i < n; ++i) {
        const float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
        const float w0 = 3.2f * std::min(1.0f, 4 * t0) * (1.1f - t0) + 0.05f;
        const float w1 = 3.2f * std::min(1.0f, 4 * t1) * (1.1f - t1) + 0.05f;
        const V3 r0 = rib(t0), r1 = rib(t1);
        const V3 l0 = r0 + V3{-w0, -0.35f * w0, 0.45f * w0},
                 l1 = r1 + V3{-w1, -0.35f * w1, 0.45f * w1};
        const V3 e0 = r0 + V3{w0, -0.35f * w0, 0.45f * w0},
                 e1 = r1 + V3{w1, -0.35f * w1, 0.45f * w1};
        // The picture runs from the stem (top row) to the tip.
        m.TwoSidedQuad(l0, r0, r1, l1, {0.02f, t1, 0.5f, t0});
        m.TwoSidedQuad(r0, e0, e1, r1, {0.5f, t1, 0.98f, t0});
    }
    return m;
}

} // namespace

void MediaFiles::AddModel(const std::string& name, const Mesh& mesh, const std::string& texture,
                          int32_t alphaMode) {
    A3fFile f;
    MakeTranslation(f.placement, 0, 0, 0);
    f.flags = kA3fColour | kA3fTexCoord | kA3fNormal;
    f.vertices = mesh.vertices;
    f.alphaMode = alphaMode;
    f.textureName = texture;
    models[name] = f;
    files[name] = EncodeA3f(f);
}

void MediaFiles::AddPicture(const std::string& name, const RgbImage& image) {
    pictures[name] = image;
    files[name] = EncodeBmp24(image);
}

void MakeModels(MediaFiles& out) {
    out.AddPicture("sky.bmp", PaintSky());
    out.AddModel("skyDome.a3f", SkyDomeMesh(), "sky.bmp", 0);
    // The dome carries its own placement: centred on the track.
    MakeTranslation(out.models["skyDome.a3f"].placement, -6, 0, -6);
    out.files["skyDome.a3f"] = EncodeA3f(out.models["skyDome.a3f"]);

    out.AddPicture("street.bmp", PaintStraightStreet());
    out.AddModel("sstreet.a3f", StreetTile(), "street.bmp", 0);
    out.AddPicture("corner.bmp", PaintCornerStreet());
    out.AddModel("lstreet.a3f", StreetTile(), "corner.bmp", 0);

    out.AddPicture("trolvan.bmp", PaintVan(Hex(0x1F5FC8), Hex(0xF2F2F2), 1));
    out.AddPicture("trolva2.bmp", PaintVan(Hex(0x2E9A3A), Hex(0xF4E04A), 2));
    out.AddPicture("trolva3.bmp", PaintVan(Hex(0xE8C020), Hex(0x2A2A2A), 3));
    out.AddPicture("trolva4.bmp", PaintVan(Hex(0x7A3AB0), Hex(0xF2F2F2), 4));
    out.AddModel("trolvan.a3f", VanMesh(), "trolvan.bmp", 0);
    out.AddPicture("wheel.bmp", PaintWheel());
    out.AddModel("wheel.a3f", WheelMesh(), "wheel.bmp", 0);

    out.AddPicture("kubo.bmp", PaintKubo());
    out.AddModel("kubo.a3f", KuboMesh(), "kubo.bmp", 0);
    out.AddPicture("wall.bmp", PaintWall());
    out.AddModel("wall.a3f", WallMesh(), "wall.bmp", 0);
    out.AddPicture("fence.bmp", PaintFence());
    out.AddModel("fence.a3f", FenceMesh(), "fence.bmp", 0);
    out.AddPicture("store.bmp", PaintStore());
    out.AddModel("store.a3f", StoreMesh(), "store.bmp", 0);
    out.AddPicture("carabao.bmp", PaintCarabao());
    out.AddModel("carabao.a3f", CarabaoMesh(), "carabao.bmp", 0);
    out.AddPicture("house.bmp", PaintHouse());
    out.AddModel("house.a3f", HouseMesh(), "house.bmp", 0);
    out.AddPicture("watertower.bmp", PaintWaterTower());
    out.AddModel("watertower.a3f", WaterTowerMesh(), "watertower.bmp", 0);
    out.AddPicture("roof.bmp", PaintRoof());
    out.AddModel("roof.a3f", RoofMesh(), "roof.bmp", 0);
    out.AddPicture("palm.bmp", PaintPalm());
    out.AddModel("palm.a3f", PalmMesh(), "palm.bmp", 0);
    out.AddPicture("palmleaf.bmp", PaintPalmLeaf());
    out.AddModel("palmleaf.a3f", PalmLeafMesh(), "palmleaf.bmp", 3);
}

} // namespace media
