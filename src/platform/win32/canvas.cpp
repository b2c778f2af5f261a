// The HUD canvas is GDI itself: a memory DC with a DIB section.
#include <windows.h>

#include "platform/canvas.h"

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
    ::Pie(ToHdc(dc), left, top, right, bottom, x1, y1, x2, y2);
}

void DrawCanvasText(CanvasDC* dc, const char* text, int left, int top, int right, int bottom,
                    uint32_t format) {
    RECT box = {left, top, right, bottom};
    DrawTextA(ToHdc(dc), text, -1, &box, format);
}

void FlushCanvas(CanvasDC*) {
    GdiFlush();
}

} // namespace plat
