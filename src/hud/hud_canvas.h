// The HUD canvas: a 24-bit bottom-up BGR panel drawn with the platform's 2-D calls and laid
// over the finished 3-D frame as a texture on a quad.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "platform/canvas.h"

// How large the panel's copy lands in the frame: as the panel is drawn, twice that, or as wide
// as the window. The first two magnify the panel drawn at its own size; at the window's width
// it is drawn at that size, its letters in fonts of that size.
enum class HudSize : uint8_t { AsDrawn, Twice, FitWidth };
constexpr int kHudPanelWidth = 160;
constexpr int kHudPanelHeight = 30;
float HudZoom(HudSize size, int panelWidth, int windowWidth);

// A panel's copy into the frame: its bottom-up BGR rows go to a texture, which a quad lays
// over the frame from a corner at (x, y) in clip coordinates, zoom screen pixels to a row's
// pixel. The state it changes is put back after each copy.
struct HudFrameCopy {
    uint8_t* rgba = nullptr; // the rows as the texture takes them
    uint32_t texture = 0;
    int width = 0, height = 0;               // the rows'
    int textureWidth = 0, textureHeight = 0; // powers of two that hold them

    // Room for rows of this size; the texture is made now when a GL context is current, else
    // by the first copy.
    bool Create(int pixelWidth, int pixelHeight);
    bool MakeTexture();
    void Draw(const uint8_t* bgrRows, float x, float y, float zoom);
    void Destroy();
};

struct HudCanvas {
    plat::CanvasDC* dc = nullptr;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    plat::CanvasObject* bitmap = nullptr;
    plat::CanvasBitmapInfo bitmapInfo;
    float rasterX = 0, rasterY = 0;
    uint8_t* pixels = nullptr;
    uint8_t* background = nullptr;
    Colour color = 0;
    Colour faceColor = 0;
    plat::CanvasObject* pen = nullptr;
    plat::CanvasObject* previousPen = nullptr;
    plat::CanvasObject* brush = nullptr;
    plat::CanvasObject* previousBrush = nullptr;
    plat::CanvasObject* font = nullptr;
    int fontHeight = 0;      // of the last ReplaceFont, 0 before the first
    int32_t drawnState = -1; // the race state of the last panel drawn, -1 before the first
    float zoom = 1;          // of the copy into the frame (HudZoom), against the panel's own size
    // Pixels to one of the panel's own: its contents are laid out in the panel's units and
    // drawn this much larger, the copy then magnified only by what is left of the zoom.
    float scale = 1;
    HudFrameCopy frameCopy;

    // The panel's own size, in which its contents are laid out.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // A length in the panel's units as the canvas's pixels.
    int Scaled(int length) const {
        return scale == 1 ? length : static_cast<int>(static_cast<float>(length) * scale + 0.5f);
    }
    int PixelWidth() const { return Scaled(Width()); }
    int PixelHeight() const { return Scaled(Height()); }

    // drawScale: the scale the canvas is drawn at (1: the panel's own size).
    bool Create(int left, int top, int right, int bottom, int screenWidth, int screenHeight,
                float drawScale = 1);
    // The platform's drawing at the panel's scale: rectangles in the panel's units.
    void Text(const char* text, int left, int top, int right, int bottom, uint32_t format);
    void Ellipse(int left, int top, int right, int bottom);
    void SetColor(Colour color);
    void DrawDial(int left, int top, int right, int bottom, float fraction);
    void RestoreBackground();
    void DrawToFrame();
    // Its copy lands right of panel's, at the same height and zoom.
    void PlaceBeside(const HudCanvas& panel, int windowWidth);
    void Destroy();
    // Deletes the current font and selects a new "Verdana" italic of this height (in the
    // panel's units) and weight.
    void ReplaceFont(int height, int weight);
};
