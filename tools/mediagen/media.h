// mediagen: every media file of the game, made from code.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "render/model.h"

namespace media {

// ---- small maths -------------------------------------------------------------------------

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(V3 a) {
    return std::sqrt(Dot(a, a));
}
inline V3 Normalise(V3 a) {
    const float l = Length(a);
    return l > 0 ? a * (1.0f / l) : V3{0, 1, 0};
}

// Fixed-seed generator, so two runs write the same bytes.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777215.0f; } // 0..1
    float Signed() { return Unit() * 2 - 1; }                                    // -1..1
};

// ---- pictures ----------------------------------------------------------------------------

struct Rgb {
    float r = 0, g = 0, b = 0; // 0..1
};
inline Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
inline Rgb Hex(uint32_t rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}

// A painting surface over an RgbImage (row 0 on top).
struct Canvas {
    RgbImage image;
    Canvas(int w, int h);
    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const;
    void Fill(int x0, int y0, int x1, int y1, Rgb c); // x1, y1 exclusive
    void Noise(int x0, int y0, int x1, int y1, Rgb c, float amount, Rng& rng);
    void Disc(float cx, float cy, float r, Rgb c);
    void Line(float x0, float y0, float x1, float y1, float width, Rgb c);
    // 5 x 7 pixel letters, scaled; returns the width drawn.
    int Text(int x, int y, const char* text, int scale, Rgb c);
    static int TextWidth(const char* text, int scale);
};

// A rectangle of a texture in texture coordinates (t = 0 is the top row).
struct Uv {
    float u0 = 0, t0 = 0, u1 = 1, t1 = 1;
};
// Pixel rectangle x0, y0, x1, y1 of a w x h texture.
inline Uv PixelUv(int x0, int y0, int x1, int y1, int w, int h) {
    return {(x0 + 0.5f) / w, (y0 + 0.5f) / h, (x1 - 0.5f) / w, (y1 - 0.5f) / h};
}

// ---- meshes ------------------------------------------------------------------------------

struct Mesh {
    std::vector<A3fVertex> vertices;
    Rgb tint{1, 1, 1};  // vertex colour of what is added next, shaded by the face's direction
    bool shaded = true; // false: vertex colours are the tint exactly (the unlit sky)

    // One triangle, counter-clockwise seen from its front.
    void Tri(V3 a, V3 b, V3 c, float sa, float ta, float sb, float tb, float sc, float tc);
    // A quad a b c d counter-clockwise seen from its front: a bottom left, b bottom right,
    // c top right, d top left of the texture rectangle.
    void Quad(V3 a, V3 b, V3 c, V3 d, Uv uv);
    // The same quad once from each side (leaves, thin panels).
    void TwoSidedQuad(V3 a, V3 b, V3 c, V3 d, Uv uv);
    // Axis-aligned box; faces listed in the order side (+-x), end (+-z), top, bottom.
    void Box(V3 min, V3 max, Uv side, Uv end, Uv top, Uv bottom);
    void Box(V3 min, V3 max, Uv all) { Box(min, max, all, all, all, all); }
    // A tapered prism from a (radius r0) to b (radius r1); r1 = 0 makes a cone. The first
    // corner sits at angle phase (by default half a side, so a square beam lies flat).
    void Tube(V3 a, V3 b, float r0, float r1, int sides, Uv side, Uv cap, bool caps,
              float phase = -1);
    // Appends another mesh turned by yaw about y and moved by offset.
    void Append(const Mesh& part, float yaw, V3 offset);
    // Turns the whole mesh: axis y to axis x (for the wheel).
    void RotateYToX();
};

// ---- the media folder --------------------------------------------------------------------

struct MediaFiles {
    std::map<std::string, std::vector<uint8_t>> files; // name -> bytes
    std::map<std::string, A3fFile> models;             // the models, also encoded into files
    std::map<std::string, RgbImage> pictures;          // the BMP pictures, also in files

    void AddModel(const std::string& name, const Mesh& mesh, const std::string& texture,
                  int32_t alphaMode);
    void AddPicture(const std::string& name, const RgbImage& image);
};

// Textures and the models that name them.
void MakeModels(MediaFiles& out);
// map.bmp; returns an empty string when the waypoint walk follows the lap, else why not.
std::string MakeTrackMap(MediaFiles& out);
void MakeSounds(MediaFiles& out);
// Rounds off peaks above `knee` times the RMS of the first `measured` samples (tanh), which
// lowers the sound's crest factor: it can then be played louder without its peaks clipping.
void SoftLimit(std::vector<float>& samples, size_t measured, float knee);
std::vector<float> MusicLoop();      // one loop of the background music, 11025 samples a second
void MakeDocuments(MediaFiles& out); // help page and icons
// The program's icon drawn at any size as a PNG with its transparency, for the desktop.
std::vector<uint8_t> IconPng(int size);
void MakeTitlePicture(MediaFiles& out);
bool WriteContactSheet(const MediaFiles& media, const char* pngPath);

// Software renderer for the pictures mediagen shows (title picture, contact sheet).
struct Renderer {
    int width, height;
    std::vector<float> colour; // rgb
    std::vector<float> depth;
    float fov = 0.9f;
    V3 eye, target;
    std::vector<V3> lightDirs; // towards the light
    std::vector<float> lightPower;
    float ambient = 0.35f;

    Renderer(int w, int h);
    void Clear(Rgb c);
    void SetCamera(V3 eyePos, V3 lookAt, float fieldOfView);
    // Draws a model with a column-major placement matrix; lit unless unlit is set.
    void Draw(const A3fFile& model, const RgbImage* texture, const float* placement, bool unlit,
              bool cullBack);
    RgbImage Picture() const;

private:
    V3 right_, up_, forward_;
};

// alpha, when given, holds one byte per pixel and makes an RGBA picture.
std::vector<uint8_t> EncodePng(const RgbImage& image, const std::vector<uint8_t>* alpha = nullptr);

} // namespace media
