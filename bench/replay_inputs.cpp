// What the player did in a replay, second by second: the largest throttle and steer of each
// second of frames, and the frames that paused or held the restart. The sound report reads
// it to tell whether the mouse drove.
//   trolvan_replay_inputs FILE.trr
#include <cmath>
#include <cstdio>
#include <string>

#include "replay/replay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trolvan_replay_inputs FILE.trr\n");
        return 2;
    }
    Replay replay;
    std::string why;
    if (ReadReplayFile(argv[1], replay, why) != ReplayReadResult::Ok) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), 0,
                             replay.header.formatVersion);
    FrameInputs in;
    int second = 0, frames = 0, pauses = 0, restarts = 0;
    float throttle = 0, steer = 0;
    auto flush = [&] {
        if (frames > 0) {
            std::printf("%d %.3f %.3f %d %d\n", second, throttle, steer, pauses, restarts);
        }
        frames = pauses = restarts = 0;
        throttle = steer = 0;
    };
    while (reader.Next(in)) {
        const int now = static_cast<int>(std::floor(in.now));
        if (now != second) {
            flush();
            second = now;
        }
        ++frames;
        throttle = std::fabs(in.throttle) > std::fabs(throttle) ? in.throttle : throttle;
        steer = std::fabs(in.steer) > std::fabs(steer) ? in.steer : steer;
        pauses += in.pausePressed ? 1 : 0;
        restarts += in.restartHeld ? 1 : 0;
    }
    flush();
    return reader.failed() ? 1 : 0;
}
