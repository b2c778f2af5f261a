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

// The smallest power of two that holds n: GL 1.1 textures have such sides.
int PowerOfTwoAbove(int n) {
    int p = 1;
    while (p < n && p < (1 << 14)) {
        p *= 2;
    }
    return p;
}

// Turns on or off one capability and says how it was, for putting it back afterwards.
GLboolean SetCapability(GLenum cap, bool on) {
    const GLboolean was = glIsEnabled(cap);
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
    return was;
}

void RestoreCapability(GLenum cap, GLboolean was) {
    if (was) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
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
    const int pixelWidth = PixelWidth(), pixelHeight = PixelHeight();
    if (dc && pixelWidth > 0 && pixelHeight > 0) {
        bitmap = plat::CreateCanvasBitmap(dc, &bitmapInfo, &pixels);
        if (bitmap) {
            plat::SelectObject(dc, bitmap);
        } else {
            pixels = nullptr;
        }
    }
    if (pixelWidth > 0 && pixelHeight > 0) {
        background =
            new (std::nothrow) uint8_t[static_cast<size_t>(RowBytes(pixelWidth)) * pixelHeight];
        frameCopy.Create(pixelWidth, pixelHeight);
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
        std::memcpy(background, pixels, static_cast<size_t>(RowBytes(pixelWidth)) * pixelHeight);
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

bool HudFrameCopy::MakeTexture() {
    if (texture != 0) {
        return true;
    }
    if (!rgba || glGetString(GL_VERSION) == nullptr) {
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        return false;
    }
    texture = name;
    textureWidth = PowerOfTwoAbove(width);
    textureHeight = PowerOfTwoAbove(height);
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest texels: each lands on the screen pixels a pixel copy zoomed as much would fill.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}

void HudFrameCopy::Draw(const uint8_t* bgrRows, float x0, float y0, float zoom) {
    if (!bgrRows || !MakeTexture()) {
        return;
    }
    // The panel's bottom-up BGR rows become bottom-up RGBA rows, the texture's own order.
    const int rowBytes = RowBytes(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgrRows + static_cast<size_t>(y) * rowBytes;
        uint8_t* dst = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);

    const GLboolean lighting = SetCapability(GL_LIGHTING, false);
    const GLboolean texturing = SetCapability(GL_TEXTURE_2D, true);
    const GLboolean depthTest = SetCapability(GL_DEPTH_TEST, false);
    const GLboolean blending = SetCapability(GL_BLEND, false);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // From the rows' bottom-left corner, up and right, zoom screen pixels to a row's pixel.
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float x1 = x0 + 2.0f * static_cast<float>(width) * zoom /
                              static_cast<float>(viewport[2] > 0 ? viewport[2] : 1);
    const float y1 = y0 + 2.0f * static_cast<float>(height) * zoom /
                              static_cast<float>(viewport[3] > 0 ? viewport[3] : 1);
    // A screen pixel whose centre falls exactly on the line between two panel pixels belongs
    // to the upper one, as in a pixel copy: the texels are sampled a sliver further on, far
    // less than the nearest centre that is not on such a line.
    constexpr float kSliver = 1.0f / 16384;
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    const float s0 = kSliver / tw, s1 = (static_cast<float>(width) + kSliver) / tw;
    const float t0 = kSliver / th, t1 = (static_cast<float>(height) + kSliver) / th;
    // Position, texture coordinate and a white colour per corner, wound to face the eye.
    const float quad[4][8] = {{x0, y0, s0, t0, 1, 1, 1, 1},
                              {x1, y0, s1, t0, 1, 1, 1, 1},
                              {x1, y1, s1, t1, 1, 1, 1, 1},
                              {x0, y1, s0, t1, 1, 1, 1, 1}};
    constexpr GLsizei stride = sizeof(quad[0]);
    glVertexPointer(2, GL_FLOAT, stride, &quad[0][0]);
    glTexCoordPointer(2, GL_FLOAT, stride, &quad[0][2]);
    glColorPointer(4, GL_FLOAT, stride, &quad[0][4]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    RestoreCapability(GL_BLEND, blending);
    RestoreCapability(GL_DEPTH_TEST, depthTest);
    RestoreCapability(GL_TEXTURE_2D, texturing);
    RestoreCapability(GL_LIGHTING, lighting);
    // The next frame's first models find the texture the scene left bound.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

bool HudFrameCopy::Create(int pixelWidth, int pixelHeight) {
    Destroy();
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        return false;
    }
    width = pixelWidth;
    height = pixelHeight;
    rgba = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 4];
    // With a context the texture is made now, not in the middle of the first frame; the
    // panel tools draw without one.
    if (rgba && glGetString(GL_VERSION) != nullptr) {
        MakeTexture();
    }
    return rgba != nullptr;
}

void HudFrameCopy::Destroy() {
    delete[] rgba;
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    *this = HudFrameCopy{};
}

void HudCanvas::DrawToFrame() {
    // Drawn at its scale already, a canvas pixel is magnified only by what is left of the zoom.
    frameCopy.Draw(pixels, rasterX, rasterY, zoom / scale);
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
    frameCopy.Destroy();
    *this = HudCanvas{};
}
