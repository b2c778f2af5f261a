// The Linux canvas's font faces: the HUD's pinned family, and fontconfig's answer when the
// family's face is missing.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "platform/linux/font_face.h"

namespace {

namespace lb = linux_backend;

// "Family Style" of the face cairo draws with, at the HUD's small size.
std::string FaceInUse(cairo_font_face_t* face) {
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 10, 10);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    char name[128];
    std::string described = lb::DescribeScaledFont(font, name, sizeof(name)) ? name : "";
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    return described;
}

TEST(LinuxFontFace, OnlyAFamilysOwnFacesCount) {
    struct Case {
        const char* family;
        int weight;
        bool italic;
        bool real;
    };
    for (Case c : {Case{"DejaVu Sans", 400, true, true}, Case{"DejaVu Sans", 700, true, true},
                   Case{"DejaVu Sans", 400, false, true}, Case{"dejavu sans", 700, false, true},
                   // Installed, but without an italic: fontconfig would slant the upright one.
                   Case{"DejaVu Math TeX Gyre", 400, true, false},
                   // Only the condensed cut's second family name.
                   Case{"DejaVu Sans Condensed", 400, true, false},
                   Case{"No Such Family At All", 400, true, false}}) {
        SCOPED_TRACE(std::string(c.family) + (c.italic ? " italic " : " ") +
                     std::to_string(c.weight));
        EXPECT_EQ(lb::HasRealFace(c.family, c.weight, c.italic), c.real);
    }
}

TEST(LinuxFontFace, VerdanaIsDrawnWithThePinnedFamily) {
    EXPECT_EQ(FaceInUse(lb::OpenFontFace("Verdana", 400, true)), "DejaVu Sans Oblique");
    EXPECT_EQ(FaceInUse(lb::OpenFontFace("verdana", 700, true)), "DejaVu Sans Bold Oblique");
    EXPECT_EQ(FaceInUse(lb::OpenFontFace("Verdana", 700, false)), "DejaVu Sans Bold");
}

// A pinned family that is not installed falls back to what fontconfig answers for the name,
// and says so on standard error once, not for every font made.
TEST(LinuxFontFace, AMissingPinnedFamilyFallsBackToFontconfigOnce) {
    const std::string unpinned = FaceInUse(lb::OpenFontFace("Verdana", nullptr, 400, true));
    ASSERT_FALSE(unpinned.empty());
    testing::internal::CaptureStderr();
    const std::string first = FaceInUse(lb::OpenFontFace("Verdana", "Trolvan Missing", 400, true));
    const std::string second = FaceInUse(lb::OpenFontFace("Verdana", "Trolvan Missing", 700, true));
    const std::string said = testing::internal::GetCapturedStderr();
    std::printf("fontconfig's face for Verdana italic: %s\n", unpinned.c_str());
    EXPECT_EQ(first, unpinned);
    EXPECT_NE(second.find("Bold"), std::string::npos) << second;
    size_t at = said.find("Trolvan Missing");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_NE(said.find(unpinned), std::string::npos) << said;
    EXPECT_EQ(said.find("Trolvan Missing", at + 1), std::string::npos) << "said twice: " << said;
}

} // namespace

#endif // _WIN32
