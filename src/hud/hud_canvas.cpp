// The HUD canvas: one 24-bit panel whose pen, brush and text share one colour.
#include "hud/hud_canvas.h"

#include <cstring>
#include <new>

#include "platform/gl.h"
#include "raster/gdi_raster.h"

namespace {
constexpr Colour kWhite = MakeColour(255, 255, 255);
constexpr Colour kBlack = 0;

int RowBytes(int width) {
    return (width * 3 + 3) & ~3;
}
} // namespace

float HudZoom(HudSize size, int panelWidth, int windowWidth) {
    switch (size) {
    case HudSize::Twice:
        return 2;
    case HudSize::FitWidth:
        // Never smaller than drawn, whatever the window.
        if (panelWidth > 0 && windowWidth > panelWidth) {
            return static_cast<float>(windowWidth) / static_cast<float>(panelWidth);
        }
        return 1;
    case HudSize::AsDrawn:
        break;
    }
    return 1;
}

bool HudCanvas::Create(int panelLeft, int panelTop, int panelRight, int panelBottom,
                       int screenWidth, int screenHeight, float drawScale) {
    left = panelLeft;
    top = panelTop;
    right = panelRight;
    bottom = panelBottom;
    scale = drawScale > 1 ? drawScale : 1;
    rasterX = 2.0f * static_cast<float>(left) / static_cast<float>(screenWidth) - 1.0f;
    rasterY = 1.0f - 2.0f * static_cast<float>(bottom) / static_cast<float>(screenHeight);

    bitmapInfo = plat::CanvasBitmapInfo{};
    bitmapInfo.size = 44; // the header and one colour entry, as the panel has always had
    bitmapInfo.width = PixelWidth();
    bitmapInfo.height = PixelHeight(); // positive: bottom-up rows, as GL pixel transfers expect
    bitmapInfo.planes = 1;
    bitmapInfo.bitCount = 24;
    bitmapInfo.compression = 0;
    bitmapInfo.sizeImage = 0;
    bitmapInfo.xPelsPerMeter = 3072;
    bitmapInfo.yPelsPerMeter = 3072;

    dc = plat::CreateMemoryCanvas();
    if (dc && PixelWidth() > 0 && PixelHeight() > 0) {
        bitmap = plat::CreateCanvasBitmap(dc, &bitmapInfo, &pixels);
        if (bitmap) {
            plat::SelectObject(dc, bitmap);
        } else {
            pixels = nullptr;
        }
    }
    if (PixelWidth() > 0 && PixelHeight() > 0) {
        background =
            new (std::nothrow) uint8_t[static_cast<size_t>(RowBytes(PixelWidth())) * PixelHeight()];
    }
    color = kWhite;
    faceColor = kBlack;
    if (dc) {
        plat::SetTextColour(dc, color);
        plat::SetBackgroundColour(dc, kBlack);
        pen = plat::CreateSolidPen(1, color);
        previousPen = plat::SelectObject(dc, pen);
        brush = plat::CreateSolidBrush(color);
        previousBrush = plat::SelectObject(dc, brush);
        plat::SelectObject(dc, plat::StockSystemFont());
        // Both of the panel's faces are made now: the first result line then renders no font
        // in the middle of its frame.
        ReplaceFont(24, 700);
        ReplaceFont(10, 400);
    }
    if (pixels && background) {
        std::memcpy(background, pixels,
                    static_cast<size_t>(RowBytes(PixelWidth())) * PixelHeight());
    }
    return dc != nullptr;
}

void HudCanvas::SetColor(Colour newColor) {
    color = newColor;
    if (!dc) {
        return;
    }
    // Selecting the originals back before deleting keeps exactly one pen and one brush alive.
    plat::SelectObject(dc, previousPen);
    plat::DeleteObject(pen);
    pen = plat::CreateSolidPen(1, newColor);
    plat::SelectObject(dc, pen);
    plat::SelectObject(dc, previousBrush);
    plat::DeleteObject(brush);
    brush = plat::CreateSolidBrush(newColor);
    plat::SelectObject(dc, brush);
    plat::SetTextColour(dc, newColor);
}

void HudCanvas::Text(const char* text, int l, int t, int r, int b, uint32_t format) {
    if (dc) {
        plat::DrawCanvasText(dc, text, Scaled(l), Scaled(t), Scaled(r), Scaled(b), format);
    }
}

void HudCanvas::Ellipse(int l, int t, int r, int b) {
    if (dc) {
        plat::Ellipse(dc, Scaled(l), Scaled(t), Scaled(r), Scaled(b));
    }
}

void HudCanvas::DrawDial(int panelLeft, int panelTop, int panelRight, int panelBottom,
                         float fraction) {
    if (!dc) {
        return;
    }
    const int l = Scaled(panelLeft), t = Scaled(panelTop);
    const int r = Scaled(panelRight), b = Scaled(panelBottom);
    const int inset = Scaled(2);
    const Colour saved = color;
    SetColor((~saved & 0x00FFFFFFu) | (saved & 0xFF000000u));
    plat::Rectangle(dc, l, t, r, b);

    SetColor(faceColor);
    const int faceLeft = l + inset;
    const int faceTop = t + inset;
    const int faceRight = r - inset;
    const int faceBottom = b - inset;
    plat::RoundRect(dc, faceLeft, faceTop, faceRight, faceBottom, (faceRight - faceLeft) / 2,
                    (faceBottom - faceTop) / 2);

    SetColor(saved);
    const int fanTop = t + 2 * inset;
    int x = static_cast<int>(static_cast<float>(faceLeft) +
                             static_cast<float>(faceRight - faceLeft) * fraction);
    if (x <= faceLeft) {
        x = faceLeft + 1; // an empty gauge is a sliver, never the whole ellipse
    }
    // GDI takes a pie's ends from the ellipse's outline pixels and draws the whole ellipse
    // when both radials meet the same one: a reading that close to empty shows the thinnest
    // wedge whose radials part, on every canvas alike.
    const int fanBottom = 2 * faceBottom - fanTop;
    while (x < faceRight && gdi::PieRadialsMeet(faceLeft, fanTop, faceRight, fanBottom, x, fanTop,
                                                faceLeft, fanTop)) {
        ++x;
    }
    plat::Pie(dc, faceLeft, fanTop, faceRight, fanBottom, x, fanTop, faceLeft, fanTop);
}

void HudCanvas::RestoreBackground() {
    if (pixels && background) {
        std::memcpy(pixels, background,
                    static_cast<size_t>(RowBytes(PixelWidth())) * PixelHeight());
    }
}

void HudCanvas::DrawToFrame() {
    if (!pixels) {
        return;
    }
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(rasterX, rasterY);
    // Drawn at its size already, a panel is magnified only by what is left of the zoom.
    const float magnified = zoom / scale;
    const bool zoomed = magnified != 1;
    if (zoomed) {
        glPixelZoom(magnified, magnified); // from the panel's bottom-left corner, up and right
    }
    glDrawPixels(PixelWidth(), PixelHeight(), GL_BGR, GL_UNSIGNED_BYTE, pixels);
    if (zoomed) {
        glPixelZoom(1, 1);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void HudCanvas::PlaceBeside(const HudCanvas& panel, int windowWidth) {
    zoom = panel.zoom;
    rasterY = panel.rasterY;
    if (windowWidth > 0) {
        rasterX = panel.rasterX + 2.0f * static_cast<float>(panel.Width()) * panel.zoom /
                                      static_cast<float>(windowWidth);
    }
}

void HudCanvas::ReplaceFont(int height, int weight) {
    if (!dc) {
        return;
    }
    if (font) {
        plat::SelectObject(dc, plat::StockSystemFont());
        plat::DeleteObject(font);
        font = nullptr;
    }
    fontHeight = height;
    font = plat::CreateCanvasFont(Scaled(height), weight, true, "Verdana");
    if (font) {
        plat::SelectObject(dc, font);
    }
}

void HudCanvas::Destroy() {
    // The context goes first, so that nothing is deleted while it is still selected.
    if (dc) {
        plat::DeleteCanvas(dc);
    }
    if (font) {
        plat::DeleteObject(font);
    }
    if (bitmap) {
        plat::DeleteObject(bitmap);
    }
    if (pen) {
        plat::DeleteObject(pen);
    }
    if (brush) {
        plat::DeleteObject(brush);
    }
    delete[] background;
    *this = HudCanvas{};
}
