// Any bytes given to the bitmap reader: no crash, no read outside them, and a picture that
// is accepted is exactly as large as it says.
#include <cstdlib>

#include "formats/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbImage image;
    if (ReadBmp(data, size, image) == BmpResult::Ok) {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
            std::abort();
        (void)image.PixelRgb(image.width - 1, image.height - 1);
    } else if (!image.rgb.empty()) {
        std::abort();
    }
    return 0;
}
