// The HUD's 2-D canvas for the back ends without GDI: GDI's objects and selections, drawing
// through the portable rasteriser of GDI's rules straight into the DIB memory. Drawing writes
// the DIB at once, so the caller may also write the pixels directly between calls (the HUD
// restores its black background that way). The back end gives only a font's glyphs
// (raster_canvas/font_glyphs.h).
#include "platform/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/utf8.h"
#include "platform/raster_canvas/font_glyphs.h"
#include "raster/gdi_raster.h"

namespace plat {

namespace {

enum class Kind : uint8_t { Bitmap, Pen, Brush, Font };

using raster_canvas::FontData;

} // namespace

struct CanvasObject {
    Kind kind = Kind::Pen;
    bool stock = false;
    bool pooled = false;        // a pen or brush from the pool below, not the heap
    bool deletePending = false; // deleted while selected: freed when it is deselected
    int selections = 0;
    uint32_t colour = 0;
    int penWidth = 1;
    // Bitmap
    int width = 0, height = 0;
    size_t stride = 0;
    bool bottomUp = true;
    std::unique_ptr<uint8_t[]> pixels;
    // Font
    std::shared_ptr<const FontData> font;
};

struct CanvasDC {
    CanvasObject* bitmap = nullptr;
    CanvasObject* pen = nullptr;
    CanvasObject* brush = nullptr;
    CanvasObject* font = nullptr;
    uint32_t textColour = 0x000000;
    uint32_t backgroundColour = 0xFFFFFF;
};

namespace {

// The objects a fresh memory context holds, as on Windows: a 1 x 1 bitmap, the black pen, the
// white brush and the system font.
CanvasObject* DefaultBitmap() {
    static CanvasObject bitmap = [] {
        CanvasObject o;
        o.kind = Kind::Bitmap;
        o.stock = true;
        return o;
    }();
    return &bitmap;
}

CanvasObject* BlackPen() {
    static CanvasObject pen = [] {
        CanvasObject o;
        o.kind = Kind::Pen;
        o.stock = true;
        o.colour = 0x000000;
        return o;
    }();
    return &pen;
}

CanvasObject* WhiteBrush() {
    static CanvasObject brush = [] {
        CanvasObject o;
        o.kind = Kind::Brush;
        o.stock = true;
        o.colour = 0xFFFFFF;
        return o;
    }();
    return &brush;
}

// The HUD makes a new pen and brush for every colour change, several times a tick, and a new
// font at every race reset: they come from a fixed pool so that drawing allocates nothing.
// Only the game thread draws.
// The pool is raw storage, made on first use and never destroyed, so that a canvas released
// during exit (the game's own is) still finds it.
constexpr int kPoolSize = 64;
alignas(CanvasObject) unsigned char gPoolStorage[kPoolSize][sizeof(CanvasObject)];
CanvasObject* gFreePool[kPoolSize];
int gFreeCount = -1; // -1 until the pool is first used

CanvasObject* NewPooledObject(Kind kind, uint32_t colour) {
    if (gFreeCount < 0) {
        for (int i = 0; i < kPoolSize; ++i)
            gFreePool[i] = new (gPoolStorage[kPoolSize - 1 - i]) CanvasObject;
        gFreeCount = kPoolSize;
    }
    const bool pooled = gFreeCount > 0;
    CanvasObject* object = pooled ? gFreePool[--gFreeCount] : new CanvasObject;
    object->kind = kind;
    object->stock = false;
    object->pooled = pooled;
    object->deletePending = false;
    object->selections = 0;
    object->colour = colour & 0xFFFFFF;
    object->penWidth = 1;
    return object;
}

void FreeObject(CanvasObject* object) {
    if (!object || object->stock)
        return;
    if (object->pooled) {
        object->pooled = false;
        object->font.reset();
        gFreePool[gFreeCount++] = object;
        return;
    }
    delete object;
}

// Drops one selection of the object and frees it when it was deleted while selected.
void Deselect(CanvasObject* object) {
    if (!object || object->stock)
        return;
    --object->selections;
    if (object->selections <= 0 && object->deletePending)
        FreeObject(object);
}

// The rasteriser's view of the context's bitmap; not valid while none is selected.
gdi::Surface SurfaceOf(const CanvasDC* dc) {
    gdi::Surface surface;
    const CanvasObject* b = dc ? dc->bitmap : nullptr;
    if (b && b->pixels) {
        surface.pixels = b->pixels.get();
        surface.width = b->width;
        surface.height = b->height;
        surface.stride = b->stride;
        surface.bottomUp = b->bottomUp;
    }
    return surface;
}

gdi::Pen PenOf(const CanvasDC* dc) {
    return {dc->pen->colour, dc->pen->penWidth};
}

void ReplaceSelection(CanvasObject*& slot, CanvasObject* object, CanvasObject** previous) {
    *previous = slot;
    slot = object;
    if (!object->stock)
        ++object->selections;
}

} // namespace

// --- objects -----------------------------------------------------------------------------

CanvasDC* CreateMemoryCanvas() {
    auto* dc = new CanvasDC;
    dc->bitmap = DefaultBitmap();
    dc->pen = BlackPen();
    dc->brush = WhiteBrush();
    dc->font = StockSystemFont();
    return dc;
}

void DeleteCanvas(CanvasDC* dc) {
    if (!dc)
        return;
    Deselect(dc->bitmap);
    Deselect(dc->pen);
    Deselect(dc->brush);
    Deselect(dc->font);
    delete dc;
}

CanvasObject* CreateCanvasBitmap(CanvasDC*, const CanvasBitmapInfo* info, uint8_t** pixels) {
    if (pixels)
        *pixels = nullptr;
    if (!info || info->size < 40 || info->planes != 1 || info->bitCount != 24 ||
        info->compression != 0 || info->width <= 0 || info->height == 0) {
        return nullptr;
    }
    int64_t width = info->width;
    int64_t height = info->height < 0 ? -static_cast<int64_t>(info->height) : info->height;
    int64_t stride = (width * 3 + 3) & ~int64_t{3};
    if (width > 65536 || height > 65536 || stride * height > (int64_t{1} << 30))
        return nullptr;
    auto* bitmap = new CanvasObject;
    bitmap->kind = Kind::Bitmap;
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->stride = static_cast<size_t>(stride);
    bitmap->bottomUp = info->height > 0;
    bitmap->pixels.reset(new uint8_t[static_cast<size_t>(stride * height)]());
    if (pixels)
        *pixels = bitmap->pixels.get();
    return bitmap;
}

CanvasObject* CreateSolidPen(int width, uint32_t colour) {
    CanvasObject* pen = NewPooledObject(Kind::Pen, colour);
    pen->penWidth = std::max(1, width);
    return pen;
}

CanvasObject* CreateSolidBrush(uint32_t colour) {
    return NewPooledObject(Kind::Brush, colour);
}

// Every race reset makes its font again: each face, size and style is rendered once and kept
// for the run, so that a reset (every tick while R is held) allocates nothing.
struct CachedFont {
    int height = 0;
    int weight = 0;
    bool italic = false;
    char face[64] = {};
    std::shared_ptr<const FontData> data;
};
CachedFont gFontCache[8];

std::shared_ptr<const FontData> FindOrRenderFont(int height, int weight, bool italic,
                                                 const char* face) {
    const char* name = face ? face : "";
    for (const CachedFont& entry : gFontCache) {
        if (entry.data && entry.height == height && entry.weight == weight &&
            entry.italic == italic && std::strncmp(entry.face, name, sizeof(entry.face)) == 0) {
            return entry.data;
        }
    }
    std::shared_ptr<const FontData> data = raster_canvas::RenderFont(height, weight, italic, face);
    for (CachedFont& entry : gFontCache) {
        if (!entry.data && std::strlen(name) < sizeof(entry.face)) {
            entry.height = height;
            entry.weight = weight;
            entry.italic = italic;
            std::strncpy(entry.face, name, sizeof(entry.face) - 1);
            entry.data = data;
            break;
        }
    }
    return data;
}

CanvasObject* CreateCanvasFont(int height, int weight, bool italic, const char* face) {
    if (height < -4096 || height > 4096)
        return nullptr;
    CanvasObject* font = NewPooledObject(Kind::Font, 0);
    font->font = FindOrRenderFont(height, weight, italic, face);
    return font;
}

bool DescribeCanvasFont(const CanvasObject* font, char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (!font || font->kind != Kind::Font || !font->font || !font->font->faceName[0]) {
        return false;
    }
    std::snprintf(out, capacity, "%s", font->font->faceName);
    return true;
}

CanvasObject* StockSystemFont() {
    // GDI's system font: a bold sans with a 16-pixel cell.
    static CanvasObject font = [] {
        CanvasObject o;
        o.kind = Kind::Font;
        o.stock = true;
        o.font = raster_canvas::RenderFont(16, 700, false, "sans");
        return o;
    }();
    return &font;
}

CanvasObject* SelectObject(CanvasDC* dc, CanvasObject* object) {
    if (!dc || !object)
        return nullptr;
    CanvasObject* previous = nullptr;
    switch (object->kind) {
    case Kind::Bitmap:
        // A bitmap lives in one context at a time.
        if (object != dc->bitmap && !object->stock && object->selections > 0)
            return nullptr;
        ReplaceSelection(dc->bitmap, object, &previous);
        break;
    case Kind::Pen:
        ReplaceSelection(dc->pen, object, &previous);
        break;
    case Kind::Brush:
        ReplaceSelection(dc->brush, object, &previous);
        break;
    case Kind::Font:
        ReplaceSelection(dc->font, object, &previous);
        break;
    }
    Deselect(previous);
    return previous;
}

bool DeleteObject(CanvasObject* object) {
    if (!object)
        return false;
    if (object->stock)
        return true;
    if (object->selections > 0) {
        object->deletePending = true;
        return true;
    }
    FreeObject(object);
    return true;
}

void SetTextColour(CanvasDC* dc, uint32_t colour) {
    if (dc)
        dc->textColour = colour & 0xFFFFFF;
}

void SetBackgroundColour(CanvasDC* dc, uint32_t colour) {
    if (dc)
        dc->backgroundColour = colour & 0xFFFFFF;
}

// --- shapes and text ----------------------------------------------------------------------

void Rectangle(CanvasDC* dc, int left, int top, int right, int bottom) {
    if (dc)
        gdi::Rectangle(SurfaceOf(dc), PenOf(dc), dc->brush->colour, left, top, right, bottom);
}

void RoundRect(CanvasDC* dc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight) {
    if (dc)
        gdi::RoundRect(SurfaceOf(dc), PenOf(dc), dc->brush->colour, left, top, right, bottom,
                       ellipseWidth, ellipseHeight);
}

void Ellipse(CanvasDC* dc, int left, int top, int right, int bottom) {
    if (dc)
        gdi::Ellipse(SurfaceOf(dc), PenOf(dc), dc->brush->colour, left, top, right, bottom);
}

void Pie(CanvasDC* dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    if (dc)
        gdi::Pie(SurfaceOf(dc), PenOf(dc), dc->brush->colour, left, top, right, bottom, x1, y1, x2,
                 y2);
}

void DrawCanvasText(CanvasDC* dc, const char* text, int left, int top, int right, int bottom,
                    uint32_t format) {
    if (!dc || !dc->font || !dc->font->font)
        return;
    gdi::TextStyle style;
    style.colour = dc->textColour;
    style.background = dc->backgroundColour;
    style.centred = (format & kTextCenter) != 0;
    style.clipped = (format & kTextNoClip) == 0;
    char drawn[256];
    Utf8ToWindows1252(text, drawn, sizeof drawn);
    gdi::DrawText(SurfaceOf(dc), *dc->font->font, drawn, left, top, right, bottom, style);
}

void FlushCanvas(CanvasDC*) {}

} // namespace plat
