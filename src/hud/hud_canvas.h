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
    // The panel's copy for GL: its pixels as RGBA rows, and the texture they go to (0 until
    // made, with a GL context, at Create or at the first frame).
    uint8_t* framePixels = nullptr;
    uint32_t frameTexture = 0;
    int frameTextureWidth = 0, frameTextureHeight = 0; // powers of two that hold the panel

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    bool Create(int left, int top, int right, int bottom, int screenWidth, int screenHeight);
    void SetColor(Colour color);
    void DrawDial(int left, int top, int right, int bottom, float fraction);
    void RestoreBackground();
    void DrawToFrame();
    // The texture the frame copy draws from; false without a GL context.
    bool MakeFrameTexture();
    // Its copy lands right of panel's, at the same height and zoom.
    void PlaceBeside(const HudCanvas& panel, int windowWidth);
    void Destroy();
    // Deletes the current font and selects a new "Verdana" italic of this height and weight.
    void ReplaceFont(int height, int weight);
};
