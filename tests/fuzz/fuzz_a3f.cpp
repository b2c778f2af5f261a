// Any bytes given to the model parser: no crash, no read outside them, and an accepted file
// writes back to the bytes it was read from, up to the end of its texture name.
#include <cstdlib>
#include <cstring>

#include "formats/a3f.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    A3fFile file;
    if (ParseA3f(data, size, file) != A3fResult::Ok)
        return 0;
    if (file.vertices.size() % 3 != 0)
        std::abort();
    // Unknown flag bits are kept, so the file round-trips exactly.
    std::vector<uint8_t> again = EncodeA3f(file);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
