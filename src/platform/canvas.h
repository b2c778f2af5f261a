// Platform contract: a small 2-D drawing surface with Windows GDI's rules, for the HUD.
//
// The drawing follows Win32's shape on purpose: GDI's memory context with selected objects,
// its calls and its pixel rules. Windows draws with GDI itself; Linux with the portable
// rasteriser of the same rules (raster/gdi_raster.h) and cairo's glyphs.
//
// A memory drawing context holds one selected bitmap, pen, brush and font, a text colour and
// an opaque black text background. Coordinates are pixels with the origin at the top-left and
// y downward; rectangles are (left, top, right, bottom) with the right and bottom edges
// excluded, exactly as GDI draws them. Shapes are drawn without antialiasing, so both systems
// produce the same pixels. The bitmap is 24-bit bottom-up BGR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct CanvasDC;
struct CanvasObject; // a bitmap, pen, brush or font

// The BITMAPINFO of one 24-bit DIB: header and one colour entry (44 bytes), as on Windows.
struct CanvasBitmapInfo {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    uint8_t colours[4] = {};
};
static_assert(sizeof(CanvasBitmapInfo) == 44, "header plus one colour entry");

// A memory context compatible with the display (the display context it is made from is
// released again). nullptr on failure.
CanvasDC* CreateMemoryCanvas();
void DeleteCanvas(CanvasDC* dc);
// A DIB section described by info; its pixel memory is returned in *pixels.
CanvasObject* CreateCanvasBitmap(CanvasDC* dc, const CanvasBitmapInfo* info, uint8_t** pixels);
CanvasObject* CreateSolidPen(int width, uint32_t colour);
CanvasObject* CreateSolidBrush(uint32_t colour);
// CreateFontA's arguments that the game uses; the rest are the defaults.
CanvasObject* CreateCanvasFont(int height, int weight, bool italic, const char* face);
CanvasObject* StockSystemFont();
// The face the system really draws the font with, as "Family Style" (e.g. "DejaVu Sans
// Oblique"), for tests and tools. False, with an empty text, when it cannot be told.
bool DescribeCanvasFont(const CanvasObject* font, char* out, size_t capacity);
// Selects the object into the context; returns the object of the same kind it replaced.
CanvasObject* SelectObject(CanvasDC* dc, CanvasObject* object);
bool DeleteObject(CanvasObject* object);

void SetTextColour(CanvasDC* dc, uint32_t colour);
void SetBackgroundColour(CanvasDC* dc, uint32_t colour);

// Outlined with the pen and filled with the brush, like GDI's functions of the same names.
void Rectangle(CanvasDC* dc, int left, int top, int right, int bottom);
void RoundRect(CanvasDC* dc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight);
void Ellipse(CanvasDC* dc, int left, int top, int right, int bottom);
// A wedge of the ellipse in the box, counter-clockwise from the radial through (x1, y1) to
// the radial through (x2, y2).
void Pie(CanvasDC* dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

constexpr uint32_t kTextLeft = 0x0;
constexpr uint32_t kTextCenter = 0x1;
constexpr uint32_t kTextNoClip = 0x100;
// Draws one line of text in the rectangle with the selected font and text colour on an
// opaque box of the background colour.
void DrawCanvasText(CanvasDC* dc, const char* text, int left, int top, int right, int bottom,
                    uint32_t format);

// Flushes drawing into the bitmap's pixel memory (a no-op where drawing is immediate).
void FlushCanvas(CanvasDC* dc);

} // namespace plat
