// Game setup from the asset manifest, the frame, and the race's events shown and heard.
#include "game/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/media.h"
#include "core/player_folders.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "game/net_play.h"
#include "game/playback.h"
#include "game/scene.h"
#include "hud/hud.h"
#include "hud/lap_map.h"
#include "platform/gl.h"
#include "platform/window.h"
#include "render/matrix.h"
#include "render/texture.h"
#include "replay/replay_seek.h"
#include "village/shipped.h"
#include "village/village_map.h"

Game game;

namespace {
// The Game's destruction at process exit releases what it holds.
struct GameTeardown {
    ~GameTeardown() { game.Shutdown(); }
} gameTeardown;

CrashContact CrashContactOf(const RaceEvent& e) {
    CrashContact c;
    c.van = e.van;
    c.otherVan = e.otherVan;
    c.objectKind = static_cast<int32_t>(e.object);
    c.objectIndex = e.objectIndex;
    c.vanAt = e.vanAt;
    c.began = e.began;
    c.closingSpeed = e.closingSpeed;
    return c;
}

// Where a sound at p is heard: the voices listen at the first view's camera; with players on
// one screen, each sound is heard as the camera of the player whose van is nearest hears it.
Vec3 HeardAt(const Game& game, const Vec3& p) {
    if (game.players <= 1) {
        return p;
    }
    int nearest = 0;
    float best = 0;
    for (int v = 0; v < game.players && v < game.viewCount; ++v) {
        const Vec3& van = game.race.vehiclePosition[game.views[v].followedVan];
        const float dx = van.x - p.x, dz = van.z - p.z;
        const float d = dx * dx + dz * dz;
        if (v == 0 || d < best) {
            nearest = v;
            best = d;
        }
    }
    return game.views[nearest].HeardFromFirst(game.views[0], p);
}

// With players on one screen, each player's view has the race information beside its own
// panel, at the panel's zoom, and the result board in its middle: everyone sees their place.
void ShowInformationInEveryView(Game& game) {
    for (int v = 1; v < kMostViews; ++v) {
        game.views[v].info = nullptr; // whatever an earlier race window had
        game.views[v].result = nullptr;
    }
    if (game.players <= 1 || game.views[0].info == nullptr) {
        return;
    }
    for (int v = 0; v < game.players && v < game.viewCount; ++v) {
        View& view = game.views[v];
        if (view.panel == nullptr) {
            continue;
        }
        view.info = v == 0 ? &game.info : &game.partnerInfos[v - 1];
        view.result = game.views[0].result;
        // Beside the panel in the view's own part of the window.
        view.info->PlaceBeside(*view.panel, view.viewport[2]);
    }
}

// The board in the middle of the window at the panel's zoom, or smaller where that would not
// fit: at the window's width it would be wider than the window.
void CentreInWindow(HudCanvas& board, int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || board.Width() <= 0 || board.Height() <= 0) {
        return;
    }
    const float fits =
        0.9f * std::min(static_cast<float>(windowWidth) / static_cast<float>(board.Width()),
                        static_cast<float>(windowHeight) / static_cast<float>(board.Height()));
    if (board.zoom > fits && fits >= 1) {
        board.zoom = fits;
    }
    board.rasterX =
        -static_cast<float>(board.Width()) * board.zoom / static_cast<float>(windowWidth);
    board.rasterY =
        -static_cast<float>(board.Height()) * board.zoom / static_cast<float>(windowHeight);
}

// Where the voices hear the vans: one published copy per frame.
void PublishVanSounds(Game& game) {
    for (int i = 0; i < kVehicleCount; ++i) {
        SoundPublishPosition(&game.vanSounds[i], HeardAt(game, game.race.vehiclePosition[i]));
    }
}
} // namespace

Game::Game() {
    views[0].panel = &hud;
}

void Game::Init(plat::Window* gameWindow, int width, int height, const Options& settings) {
    // The seed the replays name: the setup's random draws all come from it.
    replayHeader = ReplayHeader{};
    replayHeader.seed = ClockMilliseconds();
    window = gameWindow;
    deviceContext = window != nullptr;
    options = settings;
    glClearColor(0.3266f, 0.381f, 0.2625f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    players = static_cast<uint8_t>(std::clamp(static_cast<int>(players), 1, kMostLocalPlayers));
    SetProjection(width, height);
    // The HUD size setting's zoom is the whole window's: each view's panel takes its share.
    const float windowZoom = hud.zoom;
    for (int v = 0; players > 1 && v < viewCount; ++v) {
        if (views[v].panel != nullptr) {
            views[v].panel->zoom = ViewPanelZoom(windowZoom, views[v], width, height);
            (v == 0 ? info : partnerInfos[v - 1]).zoom = views[v].panel->zoom;
        }
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    ResetTextureCache(options.highQualityTextures != 0);
    if (options.lights != 0) {
        const float ambient[] = {1.0f, 0.1f, 0.1f, 1.0f};
        const float diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float position[] = {-1500.0f, 2000.0f, -250.0f, 1.0f};
        const float specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT1);
        glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT1, GL_POSITION, position);
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    }
    if (options.useJoystick != 0) {
        joystick.Init();
    }
    controls.Start();
    firstPadSeen = false;
    firstStandIn = StandInDriver{};
    for (int p = 1; p < players; ++p) {
        PlayerControls& partner = partnerControls[p - 1];
        partner.arbiter.tunables = controls.arbiter.tunables;
        partner.pad = PadReading{};
        partnerSteer[p - 1] = partnerThrottle[p - 1] = 0;
        partnerPadSeen[p - 1] = false;
    }
    std::memset(keys, 0, sizeof(keys));
    LoadAssets();
    info.PlaceBeside(hud, width);
    ShowInformationInEveryView(*this);
    active = true;
}

Model& Game::ModelFor(ModelAsset asset) {
    switch (asset) {
    case ModelAsset::SkyDome:
        return skyDomeModel;
    case ModelAsset::CornerStreet:
        return cornerStreetModel;
    case ModelAsset::StraightStreet:
        return straightStreetModel;
    case ModelAsset::Van:
        return vehicleModels[0];
    case ModelAsset::Wheel:
        return wheelModel;
    case ModelAsset::Kubo:
        return kuboModel;
    case ModelAsset::Wall:
        return wallModel;
    case ModelAsset::Fence:
        return fenceModel;
    case ModelAsset::Store:
        return storeModel;
    case ModelAsset::Carabao:
        return carabaoModel;
    case ModelAsset::House:
        return houseModel;
    case ModelAsset::WaterTower:
        return waterTowerModel;
    case ModelAsset::Roof:
        return roofModel;
    case ModelAsset::Palm:
        return palmModel;
    case ModelAsset::PalmLeaf:
        break;
    }
    return palmLeafModel;
}

void Game::LoadAssets() {
    for (const ModelFile& entry : kModelFiles) {
        ModelFor(entry.model).Load(entry.file);
        if (entry.model == ModelAsset::Van) {
            for (int i = 1; i < kVehicleCount; ++i) {
                vehicleModels[i].CopyFrom(vehicleModels[0], kVanTextures[i]);
            }
        }
    }

    const float dustColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    particles.Init(100, 3, dustColour, 0.15f, 0.25f, 3.0f, false);
    burstOrigin = {0.0f, 1.0f, 0.0f};

    SoundOpen(300.0f, &views[0].eye, &views[0].lookAtPoint);
    for (int i = 0; i < kVehicleCount; ++i) {
        engineSounds[i] = SoundLoadWav(kEngineSoundFiles[i]);
    }
    crashSound = SoundLoadWav(kCrashSoundFile);

    // Drawn at the size they show, or magnified from their own.
    auto drawScale = [this](const HudCanvas& canvas) { return hudDrawnAtSize ? canvas.zoom : 1; };
    hud.Create(0, 450, 160, 480, 640, 480, drawScale(hud));
    info.Create(kHudPanelWidth, 450, 2 * kHudPanelWidth, 480, 640, 480, drawScale(info));
    const int boardHeight = cupRace.active() ? kCupResultBoardHeight : kResultBoardHeight;
    resultBoard.Create((640 - kResultBoardWidth) / 2, (480 - boardHeight) / 2,
                       (640 + kResultBoardWidth) / 2, (480 + boardHeight) / 2, 640, 480,
                       drawScale(resultBoard));
    // Each panel sits in its view's lower left corner, as the one panel does in the window.
    for (int p = 1; p < players; ++p) {
        partnerHuds[p - 1].Create(0, 450, 160, 480, 640, 480, drawScale(partnerHuds[p - 1]));
        partnerInfos[p - 1].Create(kHudPanelWidth, 450, 2 * kHudPanelWidth, 480, 640, 480,
                                   drawScale(partnerInfos[p - 1]));
    }

    if (playback.loaded() && playback.Begin(*this)) {
        // A replay watched: its own village and race, nothing recorded.
        StartVoices();
        session = &playback;
        return;
    }
    // The cup's first village, or the one chosen in the launcher or on the command line;
    // map.bmp unless one was.
    RgbImage map;
    const bool mapRead = cupRace.active() ? ReadBmpFile(cupRace.villageMap(), map) == BmpResult::Ok
                                          : ReadChosenVillageMap(map);
    race.computerVansAbsent = timeTrial;
    RaceSetup setup;
    setup.seed = replayHeader.seed;
    setup.options = RaceOptionsOf(race);
    setup.startNow = ClockSeconds();
    InstallRace(mapRead ? &map : nullptr, setup);
    StartVoices();
    // The countdown starts with the sound's first block.
    race.Reset(ClockSeconds());
    // Without a map there is no village to name: nothing is recorded.
    if (mapRead && replayRecorder.Open()) {
        replayRecorder.Begin(replayHeader, race);
    }
    StartRecordsAndTrial(*this, mapRead ? &map : nullptr);
    if (players > 1) {
        trial.keepRecords = 0; // records are one player's against the computer
    }
    session = timeTrial != 0 ? static_cast<RaceSession*>(&timeTrialRace) : &localRace;
    if (cupRace.active()) {
        cupRace.Start(*this);
        session = &cupRace;
    }
}

void Game::StartVoices() {
    // As many engines as the race has vans; they are heard wherever vanSounds says.
    for (int i = 0; i < race.VanCount(); ++i) {
        SoundPlayAt(engineSounds[i], &vanSounds[i], 1.0f, true);
    }
    musicSound = options.backgroundMusic != 0 ? SoundStartMusic(kMusicFile) : -1;
    SoundStartOutput(); // the device's first block already carries the countdown
}

bool Game::InstallRace(const RgbImage* map, const RaceSetup& setup) {
    FinishReplay(); // the race so far is kept before it goes
    race = *std::make_unique<Race>();
    LoadRaceShapes(race);
    bool made = true;
    if (setup.seeker != nullptr) {
        made = setup.replay != nullptr && map != nullptr &&
               setup.seeker->Open(*setup.replay, *map, race);
    } else {
        // The driver ranges, then the palms and fences of the track: one generator, in this
        // order.
        SeedRandom(setup.seed);
        made = ApplyRaceOptions(setup.options, race);
        race.DrawDriverRanges();
        if (map != nullptr) {
            race.BuildTrackFromImage(map);
        }
        race.Reset(setup.startNow);
    }
    // The dust starts where the race's generator stands once the village is built, so that it
    // looks as it always has, and from then on never moves the race's.
    particles.random.Seed(RandomState());
    replayHeader.seed = setup.seed;
    replayHeader.mapDigest = map != nullptr ? MapDigest(*map) : 0;
    lastFrame.eventCount = 0; // the last race's events are not this one's
    lastFrame.stepped = false;
    BuildScenery(*this);
    sceneShownWhole = 0;
    standings.Reset(race);
    for (int v = 0; v < viewCount; ++v) {
        // A local player's view follows the player's own van.
        views[v].followedVan = v == 0 || v >= players ? setup.followedVan : v;
        views[v].hudScrollX = 0;
        if (views[v].panel != nullptr) {
            views[v].panel->drawnState = -1;
        }
    }
    PlaceCameraAtStart();
    PublishVanSounds(*this);
    return made;
}

void Game::RecordReplayFrame(const FrameInputs& in) {
    if (!replayRecorder.recording()) {
        return;
    }
    for (int n = 0; n < lastFrame.eventCount; ++n) {
        if (lastFrame.events[n].kind == RaceEventKind::Restarted) {
            // The restart's frame is the start of the next replay; the finished one waits in
            // the recorder and is written after the frame. Another still waiting is written
            // first.
            Replay waiting;
            if (replayRecorder.TakeFinished(waiting)) {
                KeepReplay(waiting);
            }
            replayRecorder.BeginNext(replayHeader, race);
            return;
        }
    }
    replayRecorder.Record(in, race);
}

void Game::FinishReplay() {
    KeepFinishedReplay();
    if (!replayRecorder.recording() || replayRecorder.frames() == 0) {
        return;
    }
    Replay replay;
    replayRecorder.Finish(replay);
    KeepReplay(replay);
}

void Game::KeepFinishedReplay() {
    if (!replayRecorder.MakeRoom()) {
        std::fprintf(stderr, "trolvan: no memory for a longer replay: it stops here\n");
    }
    Replay replay;
    if (replayRecorder.TakeFinished(replay)) {
        KeepReplay(replay);
    }
}

void Game::KeepReplay(const Replay& replay) {
    if (replayFinished != nullptr) {
        replayFinished(replay);
    }
    KeepRecordsOf(*this, replay);
    GameFolders folders;
    char folder[kPathCapacity];
    std::string why;
    if (keepReplays != 0 && CurrentGameFolders(folders) &&
        PlayerFolder(folders, PlayerFolderKind::Replays, folder) &&
        SaveReplayInFolder(folder, replay, why).empty()) {
        std::fprintf(stderr, "trolvan: the replay was not kept: %s\n", why.c_str());
    }
}

int Game::Frame() {
    if (session == nullptr) {
        return 0;
    }
    FrameInputs in;
    int framesRun = 0;
    bool moved = false;
    while (session->NextFrame(*this, framesRun, in)) {
        lastPlayerVans = in.playerVans;
        const int32_t stateBefore = race.raceState;
        session->Step(*this, in);
        RecordReplayFrame(in);
        session->Stepped(*this, in, stateBefore);
        ++framesRun;
        if (lastFrame.stepped) {
            Present(lastFrame);
            moved = true;
        }
    }
    // A watched replay's pause is heard as the race's.
    SoundSetPaused(race.paused || (session == &playback && playback.paused()));
    const bool shown = session->ShowsUnmoved(*this, framesRun) || moved;
    if (shown && simulateOnly == 0) {
        DrawFrame();
    }
    return framesRun;
}

void Game::DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int v = 0; v < viewCount; ++v) {
        const View& view = views[v];
        drawnView = v;
        if (viewCount > 1) {
            view.Project();
        }
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        LookAt(view.eye, view.lookAtPoint, view.up);
        glMatrixMode(GL_MODELVIEW);
        DrawScene();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }
    drawnView = 0;
    for (int v = 0; v < viewCount; ++v) {
        if (views[v].panel != nullptr) {
            if (viewCount > 1) {
                const int* port = views[v].viewport;
                glViewport(port[0], port[1], port[2], port[3]); // the panel's corner is its view's
            }
            views[v].panel->DrawToFrame();
        }
        if (views[v].info != nullptr) {
            views[v].info->DrawToFrame();
            if (viewCount > 1) {
                views[v].Project(); // the map in this view's own corner
            }
            // Every view of a split window is half its height: its map is half the size, so
            // that it does not hide the vans ahead.
            DrawLapMap(race, views[v].info->zoom * (viewCount > 1 ? 0.5f : 1.0f));
        }
        if (views[v].result != nullptr && race.raceState == kRaceFinished) {
            if (viewCount == 1) {
                GLint port[4] = {0, 0, 0, 0};
                glGetIntegerv(GL_VIEWPORT, port);
                CentreInWindow(*views[v].result, port[2], port[3]);
            }
            views[v].result->DrawToFrame();
        }
    }
    plat::SwapGLBuffers();
}

void Game::Present(const FrameResult& frame) {
    standings.Update(race, frame, trial.ghost.shown() ? &trial.ghost.race() : nullptr);
    if (frame.engineNote != EngineNote::Unchanged) {
        for (int i = 0; i < kVehicleCount; ++i) {
            const float x = frame.engineInput[i];
            SoundSetBaseRate(engineSounds[i], frame.engineNote == EngineNote::Revving
                                                  ? SoundCountdownEngineRate(x)
                                                  : SoundEngineRate(x));
        }
    }
    for (int n = 0; n < frame.eventCount; ++n) {
        const RaceEvent& e = frame.events[n];
        if (e.kind == RaceEventKind::Restarted) {
            PlaceCameraAtStart();
        } else if (e.kind == RaceEventKind::Crash) {
            // A crash sounds once per knock, heard from where the van stood when they
            // touched; the dust rises at every contact frame.
            SoundPublishPosition(&vanSounds[e.van], HeardAt(*this, e.vanAt));
            SoundCrashContact(crashSound, &vanSounds[e.van], CrashContactOf(e), race.frameTime);
            burstOrigin.x = e.x;
            burstOrigin.z = e.z;
            particles.StartBurst();
        }
    }
    PublishVanSounds(*this);
    PlaceModels();
    FollowVehicle();
    DrawHud();
}

void Game::PlaceModels() {
    for (int i = 0; i < kVehicleCount; ++i) {
        vehicleModels[i].matrix = race.vehicleMatrix[i];
    }
    storeModel.matrix = race.Shape(RaceShape::Store).matrix;
    houseModel.matrix = race.Shape(RaceShape::House).matrix;
    carabaoModel.matrix = race.Shape(RaceShape::Carabao).matrix;
    waterTowerModel.matrix = race.Shape(RaceShape::WaterTower).matrix;
}

RaceInfoReadings Game::InformationFor(int van, bool paused) const {
    RaceInfoReadings r;
    r.raceState = race.raceState;
    r.paused = paused;
    r.vanCount = standings.vanCount;
    if (van >= 0 && van < standings.vanCount) {
        r.place = standings.place[van];
        r.lastLap = standings.lastLap[van];
        r.bestLap = standings.bestLap[van];
        r.gapAhead = standings.gapAhead[van];
    }
    r.ghostShown = standings.ghostShown && van == 0;
    r.ghostGap = standings.ghostGap;
    r.replaySpeed = session == &playback ? (playback.fast() ? 4 : 1) : 0;
    // The players: the first van, every van driven from elsewhere, every view's van.
    uint8_t players = static_cast<uint8_t>(1u | lastPlayerVans);
    for (int v = 0; v < viewCount; ++v) {
        players = static_cast<uint8_t>(players | (1u << (views[v].followedVan & 3)));
    }
    for (int v = 0; v < standings.vanCount && r.playerCount < kMostPlayers; ++v) {
        if ((players & (1u << v)) != 0) {
            r.playerVan[r.playerCount] = v;
            r.playerPlace[r.playerCount] = standings.place[v];
            ++r.playerCount;
        }
    }
    return r;
}

void Game::DrawHud() {
    for (int v = 0; v < viewCount; ++v) {
        View& view = views[v];
        if (view.panel == nullptr) {
            continue;
        }
        HudReadings readings;
        readings.raceState = race.raceState;
        readings.raceTimer = race.raceTimer;
        readings.playerSpeed = race.vehicleSpeed[view.followedVan];
        readings.frameDelta = race.frameDelta;
        readings.raceSeconds = race.frameTime - race.raceStartTime - kCountdownSeconds;
        readings.playerLaps = race.lapCount[view.followedVan];
        readings.winner = race.winner;
        readings.finishTime = race.finishTime;
        readings.paused = race.paused || (session == &playback && playback.paused());
        // A replay watched says at its end whether it played back as recorded.
        readings.recordLine =
            session == &playback ? playback.seeker().verdictLine() : trial.watch.line();
        readings.notice = netPlay != nullptr ? NetPlayNotice(*netPlay) : nullptr;
        readings.resultOnBoard = view.result != nullptr;
        DrawHudPanel(*view.panel, readings, view.hudScrollX);
        if (view.info != nullptr) {
            DrawRaceInformation(*view.info, InformationFor(view.followedVan, readings.paused));
        }
        // One board, whichever views show it.
        if (view.result != nullptr && (v == 0 || view.result != views[0].result)) {
            ResultReadings result;
            result.raceState = race.raceState;
            result.paused = readings.paused;
            result.winner = race.winner;
            result.finishTime = race.finishTime;
            result.vanCount = standings.vanCount;
            for (int i = 0; i < kVehicleCount; ++i) {
                result.place[i] = standings.place[i];
                result.finishSeconds[i] = standings.finishSeconds[i];
                result.laps[i] = race.lapCount[i];
            }
            result.recordLine = readings.recordLine;
            result.cup = session == &cupRace ? cupRace.table() : nullptr;
            DrawResultBoard(*view.result, result);
        }
    }
}

uint32_t Game::MillisecondsUntilFrame() const {
    return session != nullptr ? session->MillisecondsUntilFrame(*this) : 0;
}

void Game::Shutdown() {
    CloseNetPlay(netPlay);
    netPlay = nullptr;
    session = nullptr;
    if (active != 0) {
        FinishReplay(); // quitting keeps the race so far
        replayRecorder.Stop();
    }
    bool hadContext = active != 0;
    active = false;
    if (hadContext) {
        ReleaseTextures();
    }
    SoundClose();
    if (hadContext) {
        for (int k = kModelAssetCount - 1; k >= 0; --k) {
            if (kModelFiles[k].model != ModelAsset::Van) {
                ModelFor(kModelFiles[k].model).Release();
            }
        }
        for (int i = kVehicleCount - 1; i >= 0; --i) {
            vehicleModels[i].Release();
        }
        scenery.Release();
    }
    hud.Destroy();
    info.Destroy();
    resultBoard.Destroy();
    for (HudCanvas& partnerHud : partnerHuds) {
        partnerHud.Destroy();
    }
    for (HudCanvas& partnerInfo : partnerInfos) {
        partnerInfo.Destroy();
    }
    particles.Free();
}
