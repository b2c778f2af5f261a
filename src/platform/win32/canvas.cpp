// The HUD canvas is GDI itself: a memory DC with a DIB section.
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "platform/canvas.h"

#include "core/utf8.h"

namespace {

static_assert(sizeof(plat::CanvasBitmapInfo) == sizeof(BITMAPINFO),
              "the canvas header is laid out as BITMAPINFO");

HDC ToHdc(plat::CanvasDC* dc) {
    return reinterpret_cast<HDC>(dc);
}
HGDIOBJ ToObject(plat::CanvasObject* object) {
    return reinterpret_cast<HGDIOBJ>(object);
}
plat::CanvasObject* FromObject(HGDIOBJ object) {
    return reinterpret_cast<plat::CanvasObject*>(object);
}

// Where the radial through (x, y) meets the ellipse of the box.
void EllipsePoint(double cx, double cy, double rx, double ry, int x, int y, double& px,
                  double& py) {
    const double dx = x - cx, dy = y - cy;
    const double t = 1.0 / std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
    px = cx + t * dx;
    py = cy + t * dy;
}

// GDI may pick its arc ends from the ellipse's outline pixels: two radials that meet the
// outline within a pixel of each other then look equal to it, and it draws the whole ellipse
// for what is a wedge of a fraction of a degree (the speed gauge at rest). Such a wedge is
// the two radii, drawn here with the pen.
bool DrawThinWedge(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                   int y2) {
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0 || (x1 == cx && y1 == cy) || (x2 == cx && y2 == cy)) {
        return false;
    }
    // Counter-clockwise as the screen shows it, so with y up.
    const double kTurn = 2.0 * 3.14159265358979323846;
    const double start = std::atan2(cy - y1, x1 - cx);
    const double end = std::atan2(cy - y2, x2 - cx);
    const double sweep = std::fmod(end - start + 2.0 * kTurn, kTurn);
    if (sweep <= 0.0 || sweep >= kTurn / 2) {
        return false; // the same radial (the whole ellipse) or a wide wedge: GDI's own
    }
    double sx, sy, ex, ey;
    EllipsePoint(cx, cy, rx, ry, x1, y1, sx, sy);
    EllipsePoint(cx, cy, rx, ry, x2, y2, ex, ey);
    if (std::hypot(ex - sx, ey - sy) >= 1.5) {
        return false;
    }
    const POINT wedge[3] = {
        {static_cast<LONG>(std::floor(cx)), static_cast<LONG>(std::floor(cy))},
        {static_cast<LONG>(std::lround(sx)), static_cast<LONG>(std::lround(sy))},
        {static_cast<LONG>(std::lround(ex)), static_cast<LONG>(std::lround(ey))},
    };
    return ::Polygon(dc, wedge, 3) != 0;
}

} // namespace

namespace plat {

CanvasDC* CreateMemoryCanvas() {
    const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const HDC dc = CreateCompatibleDC(display);
    if (display) {
        DeleteDC(display);
    }
    return reinterpret_cast<CanvasDC*>(dc);
}

void DeleteCanvas(CanvasDC* dc) {
    if (dc) {
        DeleteDC(ToHdc(dc));
    }
}

CanvasObject* CreateCanvasBitmap(CanvasDC* dc, const CanvasBitmapInfo* info, uint8_t** pixels) {
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(ToHdc(dc), reinterpret_cast<const BITMAPINFO*>(info),
                                            DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pixels) {
        *pixels = bitmap ? static_cast<uint8_t*>(bits) : nullptr;
    }
    return FromObject(bitmap);
}

CanvasObject* CreateSolidPen(int width, uint32_t colour) {
    return FromObject(CreatePen(PS_SOLID, width, colour));
}

CanvasObject* CreateSolidBrush(uint32_t colour) {
    return FromObject(::CreateSolidBrush(colour));
}

CanvasObject* CreateCanvasFont(int height, int weight, bool italic, const char* face) {
    return FromObject(CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE,
                                  ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

bool DescribeCanvasFont(const CanvasObject* font, char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (!font) {
        return false;
    }
    const HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        return false;
    }
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(const_cast<CanvasObject*>(font)));
    // The metrics name the face GDI really chose, after any substitution.
    alignas(OUTLINETEXTMETRICA) char buffer[4096];
    const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    bool described = false;
    if (size >= sizeof(OUTLINETEXTMETRICA) && size < sizeof(buffer)) {
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer);
        buffer[size] = '\0'; // the names end inside the size, but never past it here
        if (GetOutlineTextMetricsA(dc, size, metrics) != 0) {
            // The name fields are offsets from the start of the structure.
            const auto name = [&](PSTR field) {
                const size_t offset = reinterpret_cast<size_t>(field);
                return offset > 0 && offset < size ? buffer + offset : "";
            };
            std::snprintf(out, capacity, "%s %s", name(metrics->otmpFamilyName),
                          name(metrics->otmpStyleName));
            described = true;
        }
    }
    ::SelectObject(dc, previous);
    DeleteDC(dc);
    return described;
}

CanvasObject* StockSystemFont() {
    return FromObject(GetStockObject(SYSTEM_FONT));
}

CanvasObject* SelectObject(CanvasDC* dc, CanvasObject* object) {
    return FromObject(::SelectObject(ToHdc(dc), ToObject(object)));
}

bool DeleteObject(CanvasObject* object) {
    return ::DeleteObject(ToObject(object)) != 0;
}

void SetTextColour(CanvasDC* dc, uint32_t colour) {
    SetTextColor(ToHdc(dc), colour);
}

void SetBackgroundColour(CanvasDC* dc, uint32_t colour) {
    SetBkColor(ToHdc(dc), colour);
}

void Rectangle(CanvasDC* dc, int left, int top, int right, int bottom) {
    ::Rectangle(ToHdc(dc), left, top, right, bottom);
}

void RoundRect(CanvasDC* dc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight) {
    ::RoundRect(ToHdc(dc), left, top, right, bottom, ellipseWidth, ellipseHeight);
}

void Ellipse(CanvasDC* dc, int left, int top, int right, int bottom) {
    ::Ellipse(ToHdc(dc), left, top, right, bottom);
}

void Pie(CanvasDC* dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    if (!DrawThinWedge(ToHdc(dc), left, top, right, bottom, x1, y1, x2, y2)) {
        ::Pie(ToHdc(dc), left, top, right, bottom, x1, y1, x2, y2);
    }
}

void DrawCanvasText(CanvasDC* dc, const char* text, int left, int top, int right, int bottom,
                    uint32_t format) {
    RECT box = {left, top, right, bottom};
    // The same characters as the Linux build draws, whatever the system's code page.
    char drawn[256];
    Utf8ToWindows1252(text, drawn, sizeof drawn);
    wchar_t wide[256];
    const int n = MultiByteToWideChar(1252, 0, drawn, -1, wide, 256);
    if (n > 0) {
        DrawTextW(ToHdc(dc), wide, -1, &box, format);
    }
}

void FlushCanvas(CanvasDC*) {
    GdiFlush();
}

} // namespace plat
