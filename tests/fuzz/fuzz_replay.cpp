// The replay reader on arbitrary bytes: never reads outside them, and a file it takes is one
// whose every frame decodes, that it writes back byte for byte and whose frames, recorded
// again, read back as they were.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace {

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The inputs a frame gives the race: the other vans' controls count only for the vans that
// players drive.
bool Same(const FrameInputs& a, const FrameInputs& b) {
    if (!SameBits(a.now, b.now) || !SameBits(a.steer, b.steer) ||
        !SameBits(a.throttle, b.throttle) || a.pausePressed != b.pausePressed ||
        a.restartHeld != b.restartHeld || a.playerVans != b.playerVans)
        return false;
    for (int van = 1; van < kVehicleCount; ++van)
        if ((a.playerVans & (1u << van)) && (!SameBits(a.vanSteer[van], b.vanSteer[van]) ||
                                             !SameBits(a.vanThrottle[van], b.vanThrottle[van])))
            return false;
    return true;
}

} // namespace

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

    // Its frames recorded again read back the same: every clock step the reader takes, the
    // recorder writes.
    std::vector<FrameInputs> inputs;
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay),
                             replay.header.formatVersion);
    FrameInputs in;
    while (reader.Next(in))
        inputs.push_back(in);
    // One recorder of the game's size: a replay longer than it holds is compared as far as
    // it kept.
    static ReplayRecorder recorder;
    if (!recorder.Open())
        std::abort();
    recorder.Begin(replay.header, *race);
    for (const FrameInputs& frame : inputs)
        recorder.Record(frame, *race);
    Replay rerecorded;
    recorder.Finish(rerecorded);
    if (!recorder.full() && rerecorded.frameCount != inputs.size())
        std::abort();
    ReplayFrameReader back(rerecorded.frames.data(), rerecorded.frames.size(),
                           ReplayStartTime(rerecorded), rerecorded.header.formatVersion);
    for (uint32_t n = 0; n < rerecorded.frameCount; ++n) {
        if (!back.Next(in) || !Same(in, inputs[n]))
            std::abort();
    }
    if (back.Next(in) || back.failed())
        std::abort();
    return 0;
}
