// The options file reader on arbitrary bytes: never reads outside them, always six fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options options;
    int items = DecodeOptionsFile(data, size, options);
    if (items < 0 || items > 6) {
        std::abort();
    }
    uint8_t encoded[2 * sizeof(Options)];
    size_t n = EncodeOptionsFile(options, encoded, sizeof(encoded));
    Options again;
    if (DecodeOptionsFile(encoded, n, again) != 6 || again.width != options.width ||
        again.highQualityTextures != options.highQualityTextures) {
        std::abort(); // what the writer writes, the reader reads back
    }
    return 0;
}
