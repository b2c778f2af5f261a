// Pictures of the village: the launcher's title picture and the contact sheet.
//
// The village is placed by the game's own track builder, so these pictures show what the
// race shows.
#include <cstdio>
#include <memory>

#include "media.h"
#include "race/race.h"
#include "render/matrix.h"
#include "track_map.h"

namespace media {

namespace {

// Renders pictures of the village and its models from the media held in memory. BuildVillage turns
// map.bmp into a Race, DrawVillage walks that race's instance lists and matrices through
// DrawModel, and RenderView wraps this in a camera and a double-size render that Shrink averages
// down. MakeTitlePicture adds its result to the same MediaFiles it reads, while WriteContactSheet
// composes tiles on one canvas and writes a PNG. The models, their textures and map.bmp must be in
// the media before either is called, since several lookups use at(), which throws on a missing
// name.
const char* const kVanTextures[4] = {"trolvan.bmp", "trolva2.bmp", "trolva3.bmp", "trolva4.bmp"};

std::unique_ptr<Race> BuildVillage(const MediaFiles& media) {
    auto g = std::make_unique<Race>();
    const auto map = media.pictures.find("map.bmp");
    // With no map.bmp the race is returned as constructed, with no track laid out.
    if (map != media.pictures.end())
        g->BuildTrackFromImage(&map->second);
    return g;
}

void DrawModel(Renderer& r, const MediaFiles& media, const char* name, const Matrix4& m,
               const char* texture = nullptr, bool cull = true) {
    const auto model = media.models.find(name);
    if (model == media.models.end())
        return;
    // A given texture overrides the one the model names, which lets the four vans share one model.
    // A picture that is not found is passed as null rather than skipping the model.
    const auto tex = media.pictures.find(texture ? texture : model->second.textureName);
    r.Draw(model->second, tex == media.pictures.end() ? nullptr : &tex->second, m.m,
           std::string(name) == "skyDome.a3f", cull);
}

// N is the list's capacity, deduced from the argument, so lists of different sizes share this
// code; only the first count items are drawn.
template <int N>
void DrawList(Renderer& r, const MediaFiles& media, const char* name, const InstanceList<N>& l,
              bool cull = true) {
    for (int i = 0; i < l.count; ++i)
        DrawModel(r, media, name, l.items[i], nullptr, cull);
}

// The scene in the game's order, with the vans at the start.
void DrawVillage(Renderer& r, const MediaFiles& media, const Race& race) {
    // The dome's matrix comes from its model file, not from the race. Here at() throws if the dome
    // is missing, whereas DrawModel would skip it.
    DrawModel(r, media, "skyDome.a3f", media.models.at("skyDome.a3f").placement);
    DrawList(r, media, "sstreet.a3f", race.straightStreets);
    DrawList(r, media, "lstreet.a3f", race.cornerStreets);
    for (int v = 0; v < 4; ++v) {
        for (int w = 0; w < 4; ++w) {
            Matrix4 local, placed;
            // Odd wheels sit at x -1.4 and even ones at 1.4; wheels 0 and 1 are at z 0, wheels 2
            // and 3 at z 6.14. So w = 3 gives (-1.4, 0.76, 6.14) in the van's own space.
            MakeTranslation(local, w % 2 ? -1.4f : 1.4f, 0.76f, w < 2 ? 0 : 6.14f);
            // Combining the offset with the van's matrix makes the wheels follow the van's
            // position and heading.
            MultiplyMatrix(placed, local, race.vehicleMatrix[v]);
            DrawModel(r, media, "wheel.a3f", placed);
        }
    }
    DrawModel(r, media, "store.a3f", race.Shape(RaceShape::Store).matrix);
    DrawModel(r, media, "house.a3f", race.Shape(RaceShape::House).matrix);
    DrawModel(r, media, "carabao.a3f", race.Shape(RaceShape::Carabao).matrix);
    DrawModel(r, media, "watertower.a3f", race.Shape(RaceShape::WaterTower).matrix);
    DrawList(r, media, "fence.a3f", race.fences);
    // Each roof owns three consecutive shelter walls, so two roofs use entries 0 to 5. They reuse
    // the fence model.
    for (int i = 0; i < 3 * race.roofs.count; ++i)
        DrawModel(r, media, "fence.a3f", race.shelterWalls[i]);
    DrawList(r, media, "wall.a3f", race.walls);
    // Culling is off for the huts, and below for the vans and roofs, so that their faces show from
    // both sides.
    DrawList(r, media, "kubo.a3f", race.kubos, false);
    for (int v = 0; v < 4; ++v)
        DrawModel(r, media, "trolvan.a3f", race.vehicleMatrix[v], kVanTextures[v], false);
    DrawList(r, media, "roof.a3f", race.roofs, false);
    for (int n = 0; n < race.palmTrunks.count; ++n) {
        // Leaves are stored in four blocks of 32, one leaf per palm in each: palm 5 has leaves 5,
        // 37, 69 and 101. The stride must match the layout of palmLeaves.
        for (int i = 0; i < 4; ++i)
            DrawModel(r, media, "palmleaf.a3f", race.palmLeaves[n + 32 * i]);
        DrawModel(r, media, "palm.a3f", race.palmTrunks.items[n]);
    }
}

const Rgb kClearColour{0.3266f, 0.381f, 0.2625f};

// Downsamples a picture rendered at k times the size.
RgbImage Shrink(const RgbImage& big, int k) {
    RgbImage out;
    // Integer division drops a remainder: a width of 5 with k = 2 gives 2, and the last column is
    // never read.
    out.width = big.width / k;
    out.height = big.height / k;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Each channel is averaged over its k x k block and rounded down: 10, 11, 11 and
                // 11 sum to 43 and give 10.
                int sum = 0;
                for (int j = 0; j < k; ++j)
                    for (int i = 0; i < k; ++i)
                        sum +=
                            big.rgb[((static_cast<size_t>(y) * k + j) * big.width + x * k + i) * 3 +
                                    c];
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] =
                    static_cast<uint8_t>(sum / (k * k));
            }
    return out;
}

void Blit(Canvas& to, const RgbImage& from, int x0, int y0) {
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            const uint8_t* p = &from.rgb[(static_cast<size_t>(y) * from.width + x) * 3];
            to.Set(x0 + x, y0 + y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
        }
}

void OutlinedText(Canvas& c, int x, int y, const char* text, int scale, Rgb fill, Rgb edge) {
    // Eight copies in the edge colour surround the text. At scale 2 each is shifted by 1 * 2 / 2 +
    // 1 = 2 pixels, at scale 1 by one pixel.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                c.Text(x + dx * scale / 2 + dx, y + dy * scale / 2 + dy, text, scale, edge);
    // The fill goes last, or the edge copies would cover it.
    c.Text(x, y, text, scale, fill);
}

RgbImage RenderView(const MediaFiles& media, const Race& race, int w, int h, V3 eye, V3 at,
                    float fov) {
    const int k = 2;
    Renderer r(w * k, h * k);
    r.Clear(kClearColour);
    r.SetCamera(eye, at, fov);
    r.ambient = 0.55f;
    r.lightPower = {0.45f, 0.15f, 0.1f};
    DrawVillage(r, media, race);
    return Shrink(r.Picture(), k);
}

} // namespace

void MakeTitlePicture(MediaFiles& out) {
    const std::unique_ptr<Race> g = BuildVillage(out);
    const float sx = g->startPosition[0], sz = g->startPosition[1];
    // The camera stands 31 units past the start along +z and looks back at it. The view's size
    // must match the canvas below.
    const RgbImage view =
        RenderView(out, *g, 202, 139, {sx - 23, 9.5f, sz + 31}, {sx + 4, 4.0f, sz}, 0.75f);
    Canvas c(202, 139);
    Blit(c, view, 0, 0);
    const char* title = "Trolvan Races";
    const int w = Canvas::TextWidth(title, 2);
    OutlinedText(c, (202 - w) / 2, 8, title, 2, Hex(0xFFE04A), Hex(0x1A2A50));
    out.AddPicture("main.bmp", c.image);
}

bool WriteContactSheet(const MediaFiles& media, const char* pngPath) {
    const char* const models[] = {"trolvan.a3f",  "wheel.a3f",      "kubo.a3f",    "store.a3f",
                                  "house.a3f",    "watertower.a3f", "carabao.a3f", "palm.a3f",
                                  "palmleaf.a3f", "fence.a3f",      "wall.a3f",    "roof.a3f",
                                  "sstreet.a3f",  "lstreet.a3f",    "skyDome.a3f"};
    const int tile = 256, columns = 5;
    // Five columns of 256, a gap of 8 and 512 for the map make 1800 pixels across. The 15 models
    // fill rows 0 to 2, the vans and the chase view row 3, and two more views row 4.
    Canvas sheet(columns * tile + 8 + 512, 5 * tile + 8);
    sheet.Fill(0, 0, sheet.image.width, sheet.image.height, Hex(0x303030));
    for (int i = 0; i < 15; ++i) {
        const A3fFile& m = media.models.at(models[i]);
        // The box starts inside out, so the first vertex sets both corners.
        V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const A3fVertex& v : m.vertices) {
            lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]),
                  std::min(lo.z, v.position[2])};
            hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]),
                  std::max(hi.z, v.position[2])};
        }
        const V3 centre = (lo + hi) * 0.5f;
        // The camera's distance grows with the box's diagonal, so a wheel and a house fill their
        // tiles alike.
        const float size = Length(hi - lo);
        Renderer r(tile * 2, tile * 2);
        r.Clear(Hex(0x8FA0B0));
        // From the front-left and a little above; the dome from inside its rim.
        const bool sky = std::string(models[i]) == "skyDome.a3f";
        if (sky)
            r.SetCamera({0, 5, 0}, {0, 500, 2000}, 1.6f);
        else
            r.SetCamera(centre + Normalise(V3{-0.9f, 0.55f, 1.0f}) * (size * 1.05f), centre, 0.9f);
        Matrix4 identity;
        MakeTranslation(identity, 0, 0, 0);
        const auto tex = media.pictures.find(m.textureName);
        // These are the models DrawVillage draws without culling; keep the two in step.
        const bool twoSided = std::string(models[i]) == "trolvan.a3f" ||
                              std::string(models[i]) == "kubo.a3f" ||
                              std::string(models[i]) == "roof.a3f";
        r.Draw(m, tex == media.pictures.end() ? nullptr : &tex->second, identity.m, sky, !twoSided);
        const int x0 = (i % columns) * tile, y0 = (i / columns) * tile;
        Blit(sheet, Shrink(r.Picture(), 2), x0, y0);
        sheet.Text(x0 + 4, y0 + 4, models[i], 1, Hex(0x101010));
    }
    // The vans in their four colours, and the in-game view from behind the player.
    const std::unique_ptr<Race> g = BuildVillage(media);
    const float sx = g->startPosition[0], sz = g->startPosition[1];
    // Textures 1 to 3 take columns 0 to 2, which leaves columns 3 and 4 for the chase view.
    for (int v = 0; v < 3; ++v) {
        Renderer r(tile * 2, tile * 2);
        r.Clear(Hex(0x8FA0B0));
        r.SetCamera({-9, 5.5f, 14}, {0, 1.5f, 3}, 0.9f);
        Matrix4 identity;
        MakeTranslation(identity, 0, 0, 0);
        r.Draw(media.models.at("trolvan.a3f"), &media.pictures.at(kVanTextures[v + 1]), identity.m,
               false, false);
        for (int w = 0; w < 4; ++w) {
            Matrix4 wheel;
            // The same offsets as in DrawVillage; the van stands at the origin here, so no van
            // matrix is needed.
            MakeTranslation(wheel, w % 2 ? -1.4f : 1.4f, 0.76f, w < 2 ? 0 : 6.14f);
            r.Draw(media.models.at("wheel.a3f"), &media.pictures.at("wheel.bmp"), wheel.m, false,
                   true);
        }
        Blit(sheet, Shrink(r.Picture(), 2), v * tile, 3 * tile);
    }
    const RgbImage chase = RenderView(media, *g, 2 * tile, tile, {sx + 3.5f, 3.1f, sz - 15},
                                      {sx + 3.5f, 3.1f, sz}, 0.9f);
    Blit(sheet, chase, 3 * tile, 3 * tile);
    // Two more drivers' views: the carabao on the far side, the sheds on the south road.
    const float cx = g->Shape(RaceShape::Carabao).position.x,
                cz = g->Shape(RaceShape::Carabao).position.z;
    Blit(sheet,
         RenderView(media, *g, 2 * tile, tile, {cx - 27, 3.1f, cz + 45}, {cx - 10, 2.5f, cz}, 0.9f),
         0, 4 * tile);
    // These are fixed world coordinates, near cell (50, 91) of the map, so they suit only a
    // map.bmp whose south road runs there.
    Blit(sheet, RenderView(media, *g, 2 * tile, tile, {-165, 3.1f, 333}, {-135, 3.1f, 333}, 0.9f),
         2 * tile, 4 * tile);
    // The map, four times enlarged, every role in its own colour.
    const Rgb roleColours[kRoleCount] = {
        Hex(0x1E3A10), Hex(0x5A7A30), Hex(0xD8D0A0), Hex(0x30A0FF), Hex(0x505050), Hex(0x707070),
        Hex(0xFF7020), Hex(0x000000), Hex(0xB0B0B0), Hex(0x20E060), Hex(0xFF00FF), Hex(0xFFFFFF),
        Hex(0xC08040), Hex(0xFF0000), Hex(0xFFE040), Hex(0x9040FF)};
    const RgbImage& map = media.pictures.at("map.bmp");
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t rgb = map.PixelRgb(x, y);
            Rgb col = Hex(0xFF00FF);
            // The first kRoleCount pixels of row 0 are the map's own legend, so roles are found
            // without a second colour table. A pixel that matches none stays magenta.
            for (int role = 0; role < kRoleCount; ++role)
                if (map.PixelRgb(role, 0) == rgb) {
                    col = roleColours[role];
                    break;
                }
            sheet.Fill(columns * tile + 8 + x * 4, y * 4, columns * tile + 12 + x * 4, y * 4 + 4,
                       col);
        }
    // The waypoints in driving order.
    for (int i = 0; i + 1 < g->cornerStreets.count; ++i) {
        // Cells are 12 units wide and the map's edge lies at -768: x = -408 gives cell 30, drawn
        // 120 pixels into the map. The cast comes before the times 4, so labels align with whole
        // cells.
        const int px = columns * tile + 8 + static_cast<int>((g->waypoints[i][0] + 768) / 12) * 4;
        const int py = static_cast<int>((g->waypoints[i][1] + 768) / 12) * 4;
        char label[16];
        std::snprintf(label, sizeof label, "%d", i);
        sheet.Text(px + 5, py - 8, label, 1, Hex(0xFFFFFF));
    }
    const std::vector<uint8_t> png = EncodePng(sheet.image);
    FILE* f = std::fopen(pngPath, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that the file is closed even after a short write, and a failure while
    // flushing counts too. A false result can leave a partial file behind.
    return std::fclose(f) == 0 && ok;
}

} // namespace media
