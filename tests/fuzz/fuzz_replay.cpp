// The replay reader on arbitrary bytes: never reads outside them, and a file it takes is one
// whose every frame decodes and that it writes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Replay replay;
    std::string why;
    if (DecodeReplay(data, size, replay, why) != ReplayReadResult::Ok) {
        if (why.empty() || why.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> again = EncodeReplay(replay);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
    const std::unique_ptr<Race> race = std::make_unique<Race>();
    if (!ApplyStartState(replay.start, *race))
        std::abort();
    return 0;
}
