// Game setup, the asset manifest, the frame and the tick.
#include "game/game.h"

#include <cmath>
#include <cstring>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/random.h"
#include "hud/hud.h"
#include "input/player_controls.h" // keyboard and pad driving
#include "platform/gl.h"
#include "platform/window.h"
#include "render/matrix.h"
#include "render/texture.h"

Game game;

namespace {
// The Game's destruction at process exit releases what the race holds.
struct GameTeardown {
    ~GameTeardown() { game.Shutdown(); }
} gameTeardown;

constexpr float kFrameInterval = 0.03f;
constexpr int kDisplayListCount = 32;

// >>> keyboard and pad driving
PlayerControls controls;
// <<<
} // namespace

void Game::Init(plat::Window* gameWindow, int width, int height, const Options& settings) {
    SeedRandom(ClockMilliseconds());
    window = gameWindow;
    deviceContext = window != nullptr;
    options = settings;
    glClearColor(0.3266f, 0.381f, 0.2625f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    SetProjection(width, height);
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
        joystick.Init(0);
    }
    controls.Start(); // >>> keyboard and pad driving <<<
    eye = {10.0f, 0.0f, 0.0f};
    lookAtPoint = {0.0f, 0.0f, 0.0f};
    up = {0.0f, 1.0f, 0.0f};
    nextDisplayList = glGenLists(kDisplayListCount);
    std::memset(keys, 0, sizeof(keys));
    LoadAssets();
    active = 1;
}

void Game::LoadAssets() {
    struct Entry {
        Model* model;
        const char* file;
    };
    const Entry first[] = {{&skyDomeModel, "skyDome.a3f"},
                           {&cornerStreetModel, "lstreet.a3f"},
                           {&straightStreetModel, "sstreet.a3f"},
                           {&vehicleModels[0], "trolvan.a3f"}};
    for (const Entry& e : first) {
        e.model->Load(e.file, nextDisplayList++);
    }
    const char* const vehicleTextures[] = {"trolva2.bmp", "trolva3.bmp", "trolva4.bmp"};
    for (int i = 1; i < kVehicleCount; ++i) {
        vehicleModels[i].CopyFrom(vehicleModels[0], vehicleTextures[i - 1]);
    }
    const Entry rest[] = {{&wheelModel, "wheel.a3f"},      {&kuboModel, "kubo.a3f"},
                          {&wallModel, "wall.a3f"},        {&fenceModel, "fence.a3f"},
                          {&storeModel, "store.a3f"},      {&carabaoModel, "carabao.a3f"},
                          {&houseModel, "house.a3f"},      {&waterTowerModel, "watertower.a3f"},
                          {&roofModel, "roof.a3f"},        {&palmModel, "palm.a3f"},
                          {&palmLeafModel, "palmleaf.a3f"}};
    for (const Entry& e : rest) {
        e.model->Load(e.file, nextDisplayList++);
    }

    const float dustColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    particles.Init(100, 3, dustColour, 0.15f, 0.25f, 3.0f, false);
    burstOrigin = {0.0f, 1.0f, 0.0f};

    SoundOpen(300.0f, &eye, &lookAtPoint);
    for (int i = 0; i < kVehicleCount; ++i) {
        engineSounds[i] = SoundLoadWav("trol.wav");
    }
    crashSound = SoundLoadWav("crash.wav");

    hud.Create(0, 450, 160, 480, 640, 480);

    DrawDriverRanges();

    BuildTrack("map.bmp");

    for (int i = 0; i < kVehicleCount; ++i) {
        SoundPlayAt(engineSounds[i], &vehiclePosition[i], 1.0f, true);
    }
    musicSound = options.backgroundMusic != 0 ? SoundStartMusic("music.wav") : -1;
    ResetRace(kRaceCountdown);
}

void Game::Frame() {
    float now = ClockSeconds();
    frameDelta = now - frameTime;
    if (frameDelta < kFrameInterval) {
        return;
    }
    frameTime = now;
    // >>> keyboard and pad driving: the pad's Start pauses and resumes, as P does
    if (controls.ReadPad()) {
        paused = paused ? 0 : 1;
    }
    // <<<
    if (keys[kKeyP]) {
        keys[kKeyP] = 0;
        paused = paused ? 0 : 1;
    }
    if (paused) {
        return;
    }
    Tick();
    if (simulateOnly) {
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    LookAt(eye, lookAtPoint, up);
    glMatrixMode(GL_MODELVIEW);
    DrawScene();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    hud.DrawToFrame();
    plat::SwapGLBuffers();
}

void Game::DrawHud() {
    HudReadings readings;
    readings.raceState = raceState;
    readings.raceTimer = raceTimer;
    readings.playerSpeed = vehicleSpeed[0];
    readings.frameDelta = frameDelta;
    readings.raceSeconds = frameTime - raceStartTime - 5;
    readings.playerLaps = lapCount[0];
    readings.winner = winner;
    readings.finishTime = finishTime;
    DrawHudPanel(hud, readings, hudScrollX);
}

uint32_t Game::MillisecondsUntilFrame() const {
    float wait = frameTime + kFrameInterval - ClockSeconds();
    if (!(wait > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(std::ceil(wait * 1000.0f));
}

void Game::Tick() {
    // >>> keyboard and pad driving: the joystick as before, then whichever device was used last
    controls.Drive(keys, sizeof(keys), joystick, vehicleSpeed[0], frameDelta, steerInput[0],
                   throttleInput[0]);
    // <<<
    if (keys[kKeyR] || controls.RestartHeld()) { // >>> the pad's Back is R <<<
        ResetRace(kRaceCountdown);               // held R keeps the race at its start
    }
    SteerComputerDrivers();
    UpdateVehicles();
    ResolveCollisions();
    FollowVehicle();
    CountLaps();
    DrawHud();
}

void Game::Shutdown() {
    bool hadContext = active != 0;
    active = 0;
    if (hadContext) {
        ReleaseTextures();
    }
    SoundClose();
    if (hadContext) {
        Model* singles[] = {
            &waterTowerModel,   &houseModel,          &carabaoModel, &wallModel, &roofModel,
            &fenceModel,        &storeModel,          &kuboModel,    &palmModel, &palmLeafModel,
            &cornerStreetModel, &straightStreetModel, &skyDomeModel, &wheelModel};
        for (Model* model : singles) {
            model->Release();
        }
        for (int i = kVehicleCount - 1; i >= 0; --i) {
            vehicleModels[i].Release();
        }
    }
    hud.Destroy();
    particles.Free();
}
