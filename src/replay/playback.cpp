/*
 * Rebuilds a race from a replay's seed, options and start state, steps it through the decoded
 * frames, and compares race digests with the recorded ones. Both ways of playing share
 * SetUpReplayRace. RacesAsRecorded goes through SetUpRecordedRace and gives up when the start
 * digest disagrees, while RunReplay plays on regardless and reports both comparisons in its
 * outcome. The frame reader needs the replay's own start time and format version, because the
 * clock steps count from the one and the accepted tags depend on the other.
 */
#include "replay/playback.h"

#include <memory>

#include "core/random.h"

float ReplayStartTime(const Replay& replay) {
    return StartStateTime(replay.start);
}

bool SetUpReplayRace(const Replay& replay, const RgbImage& map, Race& race) {
    // The game's own setup order, so that the seed draws the same numbers.
    SeedRandom(replay.header.seed);
    race.DrawDriverRanges();
    race.BuildTrackFromImage(&map);
    if (!ApplyRaceOptions(replay.header.raceOptions, race)) {
        return false;
    }
    race.Reset(ReplayStartTime(replay));
    return ApplyStartState(replay.start, race);
}

bool SetUpRecordedRace(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                       Race& race, std::string& why) {
    if (loadShapes != nullptr) {
        loadShapes(race);
    }
    if (!SetUpReplayRace(replay, map, race)) {
        why = "damaged: its start cannot be set";
        return false;
    }
    if (RaceDigest(race) != replay.startDigest) {
        why = "the race at its start is not the recorded one (its start digest disagrees: "
              "another village, other media or another build of the race)";
        return false;
    }
    return true;
}

bool RacesAsRecorded(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                     std::string& why) {
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    if (!SetUpRecordedRace(replay, map, loadShapes, *race, why)) {
        return false;
    }
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay),
                             replay.header.formatVersion);
    FrameInputs in;
    uint32_t frames = 0;
    // The count is tested before Next, so bytes past frameCount are not stepped. If the frames end
    // or fail to decode early, the count stays short and the check below refuses the replay
    // without computing a digest.
    while (frames < replay.frameCount && reader.Next(in)) {
        race->Step(in, *frame);
        ++frames;
    }
    if (frames != replay.frameCount || RaceDigest(*race) != replay.endDigest) {
        why = "the race does not end as recorded (its end digest disagrees)";
        return false;
    }
    return true;
}

const char* PlaybackVerdictLine(bool asRecorded) {
    return asRecorded ? "Played back as recorded"
                      : "NOT the recorded race: it played back otherwise";
}

bool RunReplay(const Replay& replay, const RgbImage& map, Race& race, FrameResult& frame,
               ReplayOutcome& out) {
    out = ReplayOutcome{};
    out.cut = replay.cut;
    if (!SetUpReplayRace(replay, map, race)) {
        return false;
    }
    const float startNow = ReplayStartTime(replay);
    out.startAgrees = RaceDigest(race) == replay.startDigest;
    // The start state may already be a finished race, won before the first frame. Its result is
    // taken from the state, and the events below can still replace it.
    if (race.raceState == kRaceFinished) {
        out.winner = race.winner;
        out.finishTime = race.finishTime;
    }
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), startNow,
                             replay.header.formatVersion);
    FrameInputs in;
    while (out.frames < replay.frameCount && reader.Next(in)) {
        race.Step(in, frame);
        ++out.frames;
        out.playerVans = static_cast<uint8_t>(out.playerVans | in.playerVans);
        // Events are taken in order and the last one counts: a win by van 2 followed by a restart
        // leaves winner at -1, and a later win sets it again.
        for (int n = 0; n < frame.eventCount; ++n) {
            if (frame.events[n].kind == RaceEventKind::Won) {
                out.winner = frame.events[n].van;
                out.finishTime = frame.events[n].seconds;
            } else if (frame.events[n].kind == RaceEventKind::Restarted) {
                out.winner = -1;
            }
        }
    }
    out.seconds = race.frameTime - startNow;
    out.digest = RaceDigest(race);
    out.endAgrees = out.digest == replay.endDigest;
    return true;
}
