// A jump of 10 s back near the end of a five-minute replay: the nearest keyframe behind is
// restored and the frames after it run again.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/media.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "replay/replay.h"
#include "replay/replay_seek.h"
#include "village/village_map.h"

namespace {

// Five minutes of racing at the game's frame rate, steering and braking now and then.
bool RecordFiveMinutes(const RgbImage& map, Replay& out) {
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    // The game's setup order.
    SeedRandom(9);
    LoadRaceShapes(*race);
    race->DrawDriverRanges();
    race->BuildTrackFromImage(&map);
    int64_t ms = 1000;
    race->Reset(static_cast<float>(static_cast<double>(ms) * 0.001));
    ReplayHeader header;
    header.seed = 9;
    header.mapDigest = MapDigest(map);
    ReplayRecorder recorder;
    if (!recorder.Open()) {
        return false;
    }
    recorder.Begin(header, *race);
    while (ms < 1000 + 5 * 60 * 1000) {
        ms += 30 + ms % 3;
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(ms) * 0.001);
        in.steer = (ms / 2000) % 3 == 0 ? 0.7f : -0.1f;
        in.throttle = (ms / 9000) % 5 == 4 ? -0.4f : 1.0f;
        race->Step(in, *frame);
        recorder.Record(in, *race);
    }
    recorder.Finish(out);
    return true;
}

void BM_ReplayJumpBack10s(benchmark::State& state) {
    // The race's footprints and the map come from the game's media folder beside the benchmark.
    char path[kPathCapacity];
    RgbImage map;
    Race probe;
    if (!MakeMediaPath(path, kMapFile) || ReadBmpFile(path, map) != BmpResult::Ok ||
        !LoadRaceShapes(probe)) {
        state.SkipWithError("needs the game's media folder beside the benchmark");
        return;
    }
    Replay replay;
    if (!RecordFiveMinutes(map, replay)) {
        state.SkipWithError("the replay could not be recorded");
        return;
    }
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    LoadRaceShapes(*race);
    ReplaySeeker seeker;
    if (!seeker.Open(replay, map, *race)) {
        state.SkipWithError("the replay does not open");
        return;
    }
    // The jumps start from each of the last hundred frames in turn, so that the frames run
    // after the keyframe average over a keyframe interval.
    float ends[kReplayKeyframeInterval];
    for (uint32_t n = 0; seeker.Step(*frame);) {
        if (seeker.frames() - seeker.frame() < kReplayKeyframeInterval) {
            ends[n++ % kReplayKeyframeInterval] = race->frameTime;
        }
    }
    uint32_t i = 0;
    for (auto _ : state) {
        const float end = ends[i++ % kReplayKeyframeInterval];
        state.PauseTiming();
        seeker.SeekTo(end, *frame);
        state.ResumeTiming();
        seeker.SeekTo(end - 10.0f, *frame);
    }
    state.counters["frames"] = static_cast<double>(seeker.frames());
    state.counters["bytes"] = static_cast<double>(EncodeReplay(replay).size());
}
BENCHMARK(BM_ReplayJumpBack10s)->Unit(benchmark::kMicrosecond);

} // namespace
