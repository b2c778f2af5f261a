// A small software renderer (textured, z-buffered, flat-lit triangles) and a PNG writer, for
// the title picture and the contact sheet.
#include <algorithm>
#include <array>

#include "media.h"

namespace media {

namespace {

// Texture coordinates travel with the camera-space position so that a corner cut at the near plane
// gets both by the same linear blend, before any perspective divide.
struct ClipVertex {
    V3 view; // camera space: x right, y up, z forward
    float s, t;
};

// The matrix is stored by columns with the translation in m[12] to m[14]. The bottom row is
// ignored, so placements can move, turn and scale but not project.
V3 Transform(const float* m, const float* p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
            m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// Without a texture the result is opaque white, which leaves the tint unchanged. A pure black
// texel is only reported as transparent; Draw decides whether that matters.
Rgb Sample(const RgbImage* texture, float s, float t, bool& transparent) {
    transparent = false;
    if (!texture || texture->width <= 0)
        return {1, 1, 1};
    const int w = texture->width, h = texture->height;
    // Nearest texel with wrapping, as GL's default repeat mode does.
    int x = static_cast<int>(std::floor(s * w)) % w;
    int y = static_cast<int>(std::floor(t * h)) % h;
    // The remainder keeps the sign of its dividend: s = -0.25 on a texture 8 wide gives -2, which
    // becomes column 6.
    if (x < 0)
        x += w;
    if (y < 0)
        y += h;
    const uint8_t* p = &texture->rgb[(static_cast<size_t>(y) * w + x) * 3];
    transparent = p[0] == 0 && p[1] == 0 && p[2] == 0;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

} // namespace

// The depth buffer holds 1 / z, so 0 means infinitely far and larger means nearer. The light
// directions point from the surface towards the light, and each is paired with the power at the
// same index.
Renderer::Renderer(int w, int h) : width(w), height(h) {
    colour.assign(static_cast<size_t>(w) * h * 3, 0);
    depth.assign(static_cast<size_t>(w) * h, 0);
    lightDirs = {Normalise({-0.5f, 0.8f, -0.3f}), Normalise({0.7f, 0.4f, 0.4f}),
                 Normalise({0.1f, 0.3f, 0.9f})};
    lightPower = {0.55f, 0.25f, 0.2f};
}

void Renderer::Clear(Rgb c) {
    for (size_t i = 0; i < depth.size(); ++i) {
        colour[i * 3] = c.r;
        colour[i * 3 + 1] = c.g;
        colour[i * 3 + 2] = c.b;
        depth[i] = 0;
    }
}

// Builds the camera's axes from the world's up direction, so the view must not point straight up
// or down, where the first cross product vanishes. up_ needs no normalising, being the product of
// two perpendicular unit vectors.
void Renderer::SetCamera(V3 eyePos, V3 lookAt, float fieldOfView) {
    eye = eyePos;
    target = lookAt;
    fov = fieldOfView;
    forward_ = Normalise(target - eye);
    right_ = Normalise(Cross(forward_, V3{0, 1, 0}));
    up_ = Cross(right_, forward_);
}

// Takes vertices in threes, without an index, and ignores an incomplete last triangle. Each
// triangle goes from model to world to camera space, is clipped, projected and then filled against
// the depth buffer, so solid models can be drawn in any order.
void Renderer::Draw(const A3fFile& model, const RgbImage* texture, const float* placement,
                    bool unlit, bool cullBack) {
    // fov is the full vertical angle in radians: 90 degrees at a height of 600 gives a focal
    // length of 300 pixels. The same length serves x, which keeps pixels square.
    const float focal = (height / 2.0f) / std::tan(fov / 2);
    const float nearZ = 0.2f;
    const bool alphaTest = model.alphaMode == 3;
    for (size_t v = 0; v + 2 < model.vertices.size(); v += 3) {
        V3 world[3];
        ClipVertex in[3];
        Rgb tint{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const A3fVertex& src = model.vertices[v + k];
            world[k] = Transform(placement, src.position);
            const V3 d = world[k] - eye;
            in[k] = {
                {Dot(d, right_), Dot(d, up_), Dot(d, forward_)}, src.texCoord[0], src.texCoord[1]};
            tint.r += src.colour[0] / 3;
            tint.g += src.colour[1] / 3;
            tint.b += src.colour[2] / 3;
        }
        // The normal comes from the placed corners, so their winding decides which side is the
        // front, and a mirroring placement swaps the sides.
        V3 normal = Normalise(Cross(world[1] - world[0], world[2] - world[0]));
        const bool facing = Dot(normal, eye - world[0]) > 0;
        if (cullBack && !facing)
            continue;
        // A back face that is kept is lit as if its visible side were the front.
        if (!facing)
            normal = normal * -1;
        float light = unlit ? 1.0f : ambient;
        if (!unlit)
            for (size_t i = 0; i < lightDirs.size(); ++i)
                light += lightPower[i] * std::max(0.0f, Dot(normal, lightDirs[i]));
        // Clip against the near plane.
        ClipVertex poly[4];
        // Cutting a triangle by one plane leaves no corners, three or four, so poly never
        // overflows.
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const ClipVertex& a = in[k];
            const ClipVertex& b = in[(k + 1) % 3];
            if (a.view.z >= nearZ)
                poly[count++] = a;
            if ((a.view.z >= nearZ) != (b.view.z >= nearZ)) {
                // The ends lie on different sides, so the divisor is not zero. From z = 0.1 to z =
                // 0.6 the cut is at f = 0.1 / 0.5 = 0.2.
                const float f = (nearZ - a.view.z) / (b.view.z - a.view.z);
                poly[count++] = {a.view + (b.view - a.view) * f, a.s + (b.s - a.s) * f,
                                 a.t + (b.t - a.t) * f};
            }
        }
        // Splits the clipped shape into a fan round corner 0: four corners give (0, 1, 2) and (0,
        // 2, 3), and an empty shape gives nothing.
        for (int k = 1; k + 1 < count; ++k) {
            const ClipVertex* tri[3] = {&poly[0], &poly[k], &poly[k + 1]};
            float sx[3], sy[3], iz[3];
            for (int j = 0; j < 3; ++j) {
                iz[j] = 1.0f / tri[j]->view.z;
                sx[j] = width / 2.0f + tri[j]->view.x * iz[j] * focal;
                sy[j] = height / 2.0f - tri[j]->view.y * iz[j] * focal;
            }
            const float area =
                (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
            // A triangle seen edge-on covers no pixels, and its area is the divisor of the weights
            // below.
            if (std::fabs(area) < 1e-6f)
                continue;
            const int x0 =
                std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
            const int x1 =
                std::min(width - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
            const int y0 =
                std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
            const int y1 =
                std::min(height - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    // Dividing by the signed area makes the weights positive inside for either
                    // winding, so kept back faces fill as well.
                    float w0 = ((sx[1] - px) * (sy[2] - py) - (sy[1] - py) * (sx[2] - px)) / area;
                    float w1 = ((sx[2] - px) * (sy[0] - py) - (sy[2] - py) * (sx[0] - px)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    // 1 / z, unlike z itself, varies linearly across the screen. On a tie the
                    // pixel drawn first stays.
                    const float z = w0 * iz[0] + w1 * iz[1] + w2 * iz[2];
                    const size_t at = static_cast<size_t>(y) * width + x;
                    if (z <= depth[at])
                        continue;
                    // s / z is blended and then divided by the blended 1 / z, or textures would
                    // swim. Halfway on screen between s = 0 at z = 1 and s = 1 at z = 3, s is
                    // (1/6) / (2/3) = 0.25, not 0.5.
                    const float s =
                        (w0 * tri[0]->s * iz[0] + w1 * tri[1]->s * iz[1] + w2 * tri[2]->s * iz[2]) /
                        z;
                    const float t =
                        (w0 * tri[0]->t * iz[0] + w1 * tri[1]->t * iz[1] + w2 * tri[2]->t * iz[2]) /
                        z;
                    bool clear = false;
                    const Rgb tex = Sample(texture, s, t, clear);
                    if (alphaTest && clear)
                        continue;
                    // Depth is written only after the transparency test, so a hole does not hide
                    // what is drawn behind it later.
                    depth[at] = z;
                    colour[at * 3] = tex.r * tint.r * light;
                    colour[at * 3 + 1] = tex.g * tint.g * light;
                    colour[at * 3 + 2] = tex.b * tint.b * light;
                }
        }
    }
}

// Light can add up to more than 1; colours stay unclamped floats until this point.
RgbImage Renderer::Picture() const {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.resize(colour.size());
    for (size_t i = 0; i < colour.size(); ++i)
        out.rgb[i] = static_cast<uint8_t>(std::clamp(colour[i], 0.0f, 1.0f) * 255 + 0.5f);
    return out;
}

// ---- PNG, with stored (uncompressed) deflate blocks --------------------------------------

namespace {

// The table is built on the first call. Because the value is inverted on entry and on exit,
// passing an earlier result as crc continues the sum over more data.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the body alone, while the checksum covers type and body, hence the joined
// copy.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBig32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, Crc32(typed.data(), typed.size()));
}

} // namespace

// alpha, when given, holds one byte per pixel in the same row order as the image and must cover
// all of it.
std::vector<uint8_t> EncodePng(const RgbImage& image, const std::vector<uint8_t>* alpha) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0); // no filter
        const size_t first = static_cast<size_t>(y) * image.width;
        for (size_t at = first; at < first + image.width; ++at) {
            raw.insert(raw.end(), &image.rgb[at * 3], &image.rgb[at * 3] + 3);
            if (alpha)
                raw.push_back((*alpha)[at]);
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, so 100000 bytes split into 65535 and 34465. The at == 0
    // case still writes one final block when there are no pixels, as the stream needs an end.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        // The lowest bit marks the final block and the two zero bits after it mean "stored". The
        // length and its complement follow, low byte first.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (last)
            break;
    }
    // Adler-32 of the uncompressed bytes, filter bytes included, which closes the zlib stream.
    // Unlike the block lengths it is written high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, image.width);
    PutBig32(header, image.height);
    const uint8_t colourType = alpha ? 6 : 2; // 8-bit RGBA or RGB
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

} // namespace media
