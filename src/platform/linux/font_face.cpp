// Font faces for the Linux canvas: the HUD's pinned family, or fontconfig's answer.
#include "platform/linux/font_face.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace linux_backend {

namespace {

bool IsBold(int weight) {
    return weight >= 600; // GDI's semibold and heavier are drawn bold
}

// A toy face records only the name, slant and weight; cairo looks for a real font when the face is
// scaled. Success here therefore does not show that the family is installed, which is why
// OpenFontFace asks HasRealFace first. A null or empty name becomes "sans".
cairo_font_face_t* ToyFace(const char* family, int weight, bool italic) {
    return cairo_toy_font_face_create(family && *family ? family : "sans",
                                      italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                      IsBold(weight) ? CAIRO_FONT_WEIGHT_BOLD
                                                     : CAIRO_FONT_WEIGHT_NORMAL);
}

// "Family Style" of fontconfig's best match for the name, as cairo would pick it.
void DescribeMatch(const char* family, int weight, bool italic, char* out, size_t capacity) {
    // Stays empty when nothing matches or a name is missing, which WarnFallback prints as
    // "unknown".
    out[0] = '\0';
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Medium, not regular, is what cairo itself asks fontconfig for when a toy face has normal
    // weight.
    FcPatternAddInteger(pattern, FC_WEIGHT, IsBold(weight) ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    // FcFontMatch expects both substitutions first: the configuration's aliases and rules, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch) {
            std::snprintf(out, capacity, "%s %s", reinterpret_cast<const char*>(name),
                          reinterpret_cast<const char*>(style));
        }
        // Name and style point into the match, so they are copied out before it is destroyed.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
}

// Says once per pinned family that it is missing and what is drawn instead.
void WarnFallback(const char* pinned, const char* family, int weight, bool italic) {
    // Keyed by the name alone: once a missing regular face is reported, a missing bold of the same
    // family stays silent.
    static char warned[64] = {};
    if (std::strncmp(warned, pinned, sizeof(warned)) == 0) {
        return;
    }
    std::snprintf(warned, sizeof(warned), "%s", pinned);
    char instead[160];
    DescribeMatch(family, weight, italic, instead, sizeof(instead));
    std::fprintf(stderr,
                 "trolvan: the HUD font %s%s%s is not installed (Debian: fonts-dejavu-core and "
                 "fonts-dejavu-extra); drawing \"%s\" with fontconfig's choice, %s\n",
                 pinned, IsBold(weight) ? " Bold" : "", italic ? " Oblique" : "", family,
                 instead[0] ? instead : "unknown");
}

} // namespace

// Lists the installed faces instead of asking for a match, because a match answers with a near
// substitute when the family is absent.
bool HasRealFace(const char* family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // The listed faces carry only the properties named here, so each one read in the loop must be
    // in this set.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    bool found = false;
    for (int i = 0; faces && i < faces->nfont && !found; ++i) {
        const FcPattern* face = faces->fonts[i];
        FcChar8* first = nullptr;
        // These values stand when a face does not state the property, since a failed get leaves
        // its variable alone.
        int slant = FC_SLANT_ROMAN, faceWeight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
        // The family's own faces: a condensed or light cut lists the family second.
        if (FcPatternGetString(face, FC_FAMILY, 0, &first) != FcResultMatch ||
            strcasecmp(reinterpret_cast<const char*>(first), family) != 0) {
            continue;
        }
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        FcPatternGetInteger(face, FC_WEIGHT, 0, &faceWeight);
        FcPatternGetInteger(face, FC_WIDTH, 0, &width);
        // Fontconfig's scale is not the 400/700 one: book is 75, medium 100, bold 200. A request
        // for 700 thus refuses a semibold face (180), and one for 400 refuses a light face (50).
        const bool weightFits =
            IsBold(weight) ? faceWeight >= FC_WEIGHT_BOLD
                           : faceWeight >= FC_WEIGHT_BOOK && faceWeight <= FC_WEIGHT_MEDIUM;
        // Italic and oblique both differ from roman, so an oblique face satisfies an italic
        // request.
        found = width == FC_WIDTH_NORMAL && weightFits && (slant != FC_SLANT_ROMAN) == italic;
    }
    if (faces) {
        FcFontSetDestroy(faces);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Only the name Verdana, in any letter case, is redirected, and the check is made for each weight
// and slant: a family installed without its bold oblique is still used for the faces it has.
cairo_font_face_t* OpenFontFace(const char* family, const char* pinned, int weight, bool italic) {
    if (pinned && family && strcasecmp(family, "Verdana") == 0) {
        if (HasRealFace(pinned, weight, italic)) {
            return ToyFace(pinned, weight, italic);
        }
        WarnFallback(pinned, family, weight, italic);
    }
    // The requested name goes on unchanged, whether it was never pinned or its pinned face is
    // missing.
    return ToyFace(family, weight, italic);
}

cairo_font_face_t* OpenFontFace(const char* family, int weight, bool italic) {
    return OpenFontFace(family, kHudFamily, weight, italic);
}

bool DescribeScaledFont(cairo_scaled_font_t* font, char* out, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    out[0] = '\0';
    // Only a FreeType-backed font has an FT_Face to ask.
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS ||
        cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT) {
        return false;
    }
    // A successful lock must be paired with the unlock below, and the names belong to the face, so
    // they are copied while it is held.
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) {
        return false;
    }
    std::snprintf(out, capacity, "%s %s", face->family_name ? face->family_name : "?",
                  face->style_name ? face->style_name : "?");
    cairo_ft_scaled_font_unlock_face(font);
    return true;
}

} // namespace linux_backend
