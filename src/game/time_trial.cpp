// The ghost race, the records kept across races and the see-through van of a time trial.
#include "game/time_trial.h"

#include <cstdio>
#include <cstring>

#include "core/player_folders.h"
#include "game/assets.h"
#include "game/game.h"
#include "platform/gl.h"
#include "platform/system.h"
#include "village/village_map.h"

// --- the ghost race ----------------------------------------------------------------------

GhostRace::GhostRace() = default;

bool GhostRace::Load(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&)) {
    loaded_ = false;
    // Made with the first ghost: a race without one never holds them.
    if (!start_) {
        start_ = std::make_unique<Race>();
        race_ = std::make_unique<Race>();
        frame_ = std::make_unique<FrameResult>();
    }
    if (replay.header.mapDigest != MapDigest(map) ||
        replay.header.simulationVersion != kSimulationVersion) {
        return false;
    }
    *start_ = Race{};
    (loadShapes != nullptr ? loadShapes : LoadRaceShapes)(*start_);
    if (!SetUpReplayRace(replay, map, *start_) || RaceDigest(*start_) != replay.startDigest) {
        return false;
    }
    startNow_ = ReplayStartTime(replay);
    replay_ = replay;
    loaded_ = true;
    Restart();
    return true;
}

void GhostRace::Restart() {
    if (!loaded_) {
        return;
    }
    *race_ = *start_;
    reader_ = ReplayFrameReader(replay_.frames.data(), replay_.frames.size(), startNow_);
    framesRun_ = 0;
    ended_ = false;
    havePending_ = false;
    ReadNext();
}

void GhostRace::ReadNext() {
    havePending_ = framesRun_ < replay_.frameCount && reader_.Next(pending_);
    if (!havePending_) {
        ended_ = true;
    }
}

void GhostRace::StepTo(float raceSeconds) {
    // A frame runs once the player's race time has reached the time it would leave the ghost
    // at: the ghost is never ahead of the race it is compared with.
    while (loaded_ && havePending_ && pending_.now - race_->raceStartTime <= raceSeconds) {
        race_->Step(pending_, *frame_);
        ++framesRun_;
        ReadNext();
    }
}

// --- records -----------------------------------------------------------------------------

namespace {

bool PlayerFolders(char* replays, char* recordsFile) {
    GameFolders folders;
    return CurrentGameFolders(folders) &&
           PlayerFolder(folders, PlayerFolderKind::Replays, replays) &&
           PlayerRecordsFile(folders, recordsFile);
}

// The best race of this village from its replay, as the ghost.
void LoadGhost(Game& game) {
    TrialState& t = game.trial;
    t.ghost.Clear();
    const VillageRecords* known = t.records.Find(game.replayHeader.mapDigest);
    char replays[kPathCapacity], recordsFile[kPathCapacity], path[kPathCapacity];
    if (known == nullptr || !known->race.Set() || !known->race.replay[0] ||
        !PlayerFolders(replays, recordsFile) || !JoinPath(path, replays, known->race.replay)) {
        return;
    }
    Replay best;
    std::string why;
    if (ReadReplayFile(path, best, why) != ReplayReadResult::Ok) {
        std::fprintf(stderr, "trolvan: no ghost: %s: %s\n", known->race.replay, why.c_str());
        return;
    }
    // A ghost must run its race to the recorded end, or it would show another race.
    if (!RacesAsRecorded(best, t.map, LoadRaceShapes, why) || !t.ghost.Load(best, t.map)) {
        std::fprintf(stderr, "trolvan: no ghost: %s: %s\n", known->race.replay,
                     why.empty() ? "it belongs to another race" : why.c_str());
    }
}

} // namespace

void StartRecordsAndTrial(Game& game, const RgbImage* map) {
    TrialState& t = game.trial;
    t.keepRecords = 0;
    t.ghost.Clear();
    t.records.villages.clear();
    char replays[kPathCapacity];
    if (map == nullptr || game.keepReplays == 0 || !PlayerFolders(replays, t.recordsPath)) {
        t.watch.Begin(nullptr);
        return;
    }
    t.keepRecords = 1;
    std::string why;
    const RecordsReadResult read = ReadRecordsFile(t.recordsPath, t.records, why);
    std::string notice;
    if (read == RecordsReadResult::Damaged &&
        SetRecordsLinesAside(t.recordsPath, t.records, notice, why)) {
        // Seen once: the lines are out of the records file from now on.
        std::fprintf(stderr, "trolvan: %s\n", notice.c_str());
        if (!game.simulateOnly) {
            plat::ShowMessageBox(notice.c_str(), "Trolvan Races - records",
                                 plat::MessageKind::Problem);
        }
    } else if (read != RecordsReadResult::Ok && read != RecordsReadResult::Missing) {
        std::fprintf(stderr, "trolvan: the records were not all read: %s\n", why.c_str());
    }
    t.watch.Begin(t.records.Find(game.replayHeader.mapDigest));
    if (game.race.computerVansAbsent != 0) {
        t.map = *map;
        LoadGhost(game);
    }
}

void WatchRaceForRecords(Game& game, int32_t stateBefore) {
    TrialState& t = game.trial;
    if (t.keepRecords != 0 && game.lastFrame.stepped) {
        t.watch.See(game.race, game.lastFrame, stateBefore);
    }
}

void FollowRaceWithGhost(Game& game) {
    TrialState& t = game.trial;
    const FrameResult& frame = game.lastFrame;
    for (int n = 0; n < frame.eventCount; ++n) {
        if (frame.events[n].kind == RaceEventKind::Restarted) {
            t.ghost.Restart();
        }
    }
    t.ghost.StepTo(RaceClockOf(game.race));
}

void KeepRecordsOf(Game& game, const Replay& replay) {
    TrialState& t = game.trial;
    if (t.keepRecords == 0 || (!t.watch.lapFell() && !t.watch.raceFell())) {
        t.watch.Begin(t.records.Find(game.replayHeader.mapDigest));
        return;
    }
    char replays[kPathCapacity], recordsFile[kPathCapacity];
    char date[sizeof(RecordTime::date)];
    TodayAsRecordDate(date, sizeof date);
    NewRecords fell;
    fell.lap = t.watch.lapFell() ? t.watch.bestLap() : -1;
    fell.race = t.watch.raceFell() ? t.watch.raceTime() : -1;
    std::string why;
    const uint8_t kept =
        KeepNewRecords(t.recordsPath, PlayerFolders(replays, recordsFile) ? replays : nullptr,
                       replay, fell, date, t.records, why);
    if (!why.empty()) {
        std::fprintf(stderr, "trolvan: the records were not all kept: %s\n", why.c_str());
    }
    const bool raceFell = (kept & kKeptRace) != 0;
    t.watch.Begin(t.records.Find(game.replayHeader.mapDigest));
    // The next race of a time trial meets the ghost it has just become.
    if (raceFell && !replay.cut && game.race.computerVansAbsent != 0) {
        t.ghost.Load(replay, t.map);
    }
}

// --- drawing -----------------------------------------------------------------------------

void DrawGhost(Game& game) {
    const GhostRace& ghost = game.trial.ghost;
    if (!ghost.shown()) {
        return;
    }
    const Race& race = ghost.race();
    // Blended over the finished scene and writing no depth, so that it hides nothing; lit as
    // the vans are, or glowing by itself when the lights are off. Every state it changes is
    // put back afterwards.
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // The player's own van never hides the ghost: where it stands on the screen the depth goes
    // back to the far plane, so that a ghost straight ahead is drawn over it, see-through.
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glDepthRange(1.0, 1.0);
    Model& own = game.vehicleModels[game.drawingView().followedVan];
    own.Draw();
    Model& ownWheel = game.wheelModel;
    const Matrix4 ownWheelHeld = ownWheel.matrix;
    for (int w = 0; w < 4; ++w) {
        ownWheel.matrix = game.race.wheelMatrices[game.drawingView().followedVan * 4 + w];
        ownWheel.Draw();
    }
    ownWheel.matrix = ownWheelHeld;
    glDepthRange(0.0, 1.0);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    // With no light on, lighting gives the scene's ambient times the material's ambient: the
    // glow is that ambient, with the scene's ambient at full while the ghost draws.
    const bool lit = game.options.lights != 0;
    const float diffuse[] = {0.7f, 0.8f, 1.0f, 0.4f};
    const float ambient[] = {0.3f, 0.3f, 0.4f, 0.4f};
    const float glow[] = {0.55f + 0.2f * 0.3f, 0.6f + 0.2f * 0.3f, 0.75f + 0.2f * 0.4f, 0.4f};
    const float full[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, lit ? ambient : glow);
    if (!lit) {
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, full);
    }
    Model& van = game.vehicleModels[0];
    const Matrix4 held = van.matrix;
    van.matrix = race.vehicleMatrix[0];
    van.Draw();
    van.matrix = held;
    glEnable(GL_BLEND); // Draw turns it off after a blended model
    Model& wheel = game.wheelModel;
    const Matrix4 wheelHeld = wheel.matrix;
    for (int w = 0; w < 4; ++w) {
        wheel.matrix = race.wheelMatrices[w];
        wheel.Draw();
        glEnable(GL_BLEND);
    }
    wheel.matrix = wheelHeld;
    // GL's own material and scene ambient, which nothing else in the game changes.
    const float materialDiffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float materialAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, materialDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, materialAmbient);
    if (!lit) {
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, materialAmbient);
    }
    glDepthMask(depthWrites);
    if (!culling) {
        glDisable(GL_CULL_FACE);
    }
    if (!lighting) {
        glDisable(GL_LIGHTING);
    }
    if (!blending) {
        glDisable(GL_BLEND);
    }
    // The next frame's first models find the texture the scene left bound, as without a ghost.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
}
