// The Linux back end's choice of font faces for the canvas. Nothing outside
// src/platform/linux/ (and the back end's own tests) includes this.
#pragma once

#include <cairo.h>

#include <cstddef>

namespace linux_backend {

// The HUD names Verdana, which a Linux machine rarely has; fontconfig would answer with
// whatever it thinks is close, and that differs from machine to machine. The HUD's face is
// therefore this installed family, near Verdana's wide design, with its real oblique faces.
constexpr const char* kHudFamily = "DejaVu Sans";

// The cairo face for a font the game asks for by family name. "Verdana" is drawn with
// kHudFamily when that family has a real face of this weight and slant; otherwise (and for
// any other name) fontconfig's answer for the name is used. Falling back says so once on
// standard error. The caller destroys the face.
cairo_font_face_t* OpenFontFace(const char* family, int weight, bool italic);

// The same with the pinned family given: pinned == nullptr pins nothing. For tests.
cairo_font_face_t* OpenFontFace(const char* family, const char* pinned, int weight, bool italic);

// Whether the installed fonts hold a face of the family itself (not a synthesised one) at
// normal width with this weight (bold or not) and slant.
bool HasRealFace(const char* family, int weight, bool italic);

// "Family Style" of the face that cairo really draws a scaled font with, e.g.
// "DejaVu Sans Bold Oblique". False (and an empty text) when it cannot be told.
bool DescribeScaledFont(cairo_scaled_font_t* font, char* out, size_t capacity);

} // namespace linux_backend
