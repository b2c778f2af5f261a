// The HUD canvas: a 24-bit bottom-up BGR panel drawn with the platform's 2-D calls and laid
// over the finished 3-D frame as a texture on a quad.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "platform/canvas.h"

// How large the panel's copy lands in the frame: as the panel is drawn, twice that, or as wide
// as the window. The panel itself is always drawn at its own size.
enum class HudSize : uint8_t { AsDrawn, Twice, FitWidth };
constexpr int kHudPanelWidth = 160;
constexpr int kHudPanelHeight = 30;
float HudZoom(HudSize size, int panelWidth, int windowWidth);

// A panel's copy into the frame: its bottom-up BGR rows go to a texture, which a quad lays
// over the frame from a corner at (x, y) in clip coordinates, zoom screen pixels to a panel
// pixel. The state it changes is put back after each copy.
struct HudFrameCopy {
    uint8_t* rgba = nullptr; // the rows as the texture takes them
    uint32_t texture = 0;
    int width = 0, height = 0;               // the panel's
    int textureWidth = 0, textureHeight = 0; // powers of two that hold it

    // Room for a panel of this size; the texture is made now when a GL context is current,
    // else by the first copy.
    bool Create(int panelWidth, int panelHeight);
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
    float zoom = 1;          // of the copy into the frame (HudZoom)
    HudFrameCopy frameCopy;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    bool Create(int left, int top, int right, int bottom, int screenWidth, int screenHeight);
    void SetColor(Colour color);
    void DrawDial(int left, int top, int right, int bottom, float fraction);
    void RestoreBackground();
    void DrawToFrame();
    // Its copy lands right of panel's, at the same height and zoom.
    void PlaceBeside(const HudCanvas& panel, int windowWidth);
    void Destroy();
    // Deletes the current font and selects a new "Verdana" italic of this height and weight.
    void ReplaceFont(int height, int weight);
};
