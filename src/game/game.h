// The one Game object: everything of the running race, with its setup, frame and tick.
// The subsystems add their members' definitions: race/ the track, vehicles, collisions,
// drivers and rules; display/ the camera.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "hud/hud_canvas.h"
#include "input/joystick.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/model.h"
#include "render/particles.h"

// Virtual-key codes the game reads.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyP = 80;
constexpr int kKeyQ = 81;
constexpr int kKeyR = 82;

struct Game {
    // display
    plat::Window* window = nullptr;
    bool deviceContext = false; // the window's device context was obtained

    // clocks
    float raceStartTime = 0;
    float frameTime = 0;
    float frameDelta = 0;
    float raceTimer = 0;
    float finishTime = 0;

    // camera
    Vec3 eye;
    Vec3 lookAtPoint;
    Vec3 up;

    // setup
    uint32_t nextDisplayList = 0;
    uint8_t active = 0;
    Options options; // the settings Game::Init was given

    Joystick joystick;

    Vec3 burstOrigin;
    ParticleSystem particles;

    HudCanvas hud;

    int32_t engineSounds[kVehicleCount] = {};
    int32_t crashSound = 0;

    // models, in declaration order
    Model vehicleModels[kVehicleCount];
    Model wheelModel;
    Model skyDomeModel;
    Model straightStreetModel;
    Model cornerStreetModel;
    Model palmLeafModel;
    Model palmModel;
    Model kuboModel;
    Model storeModel;
    Model fenceModel;
    Model roofModel;
    Model wallModel;
    Model carabaoModel;
    Model houseModel;
    Model waterTowerModel;

    // track
    InstanceList<256> straightStreets;
    InstanceList<32> cornerStreets; // its count is also the waypoint count
    InstanceList<32> palmTrunks;
    Matrix4 palmLeaves[128] = {}; // palm n has its leaves at n, n + 32, n + 64, n + 96
    InstanceList<32> kubos;
    InstanceList<96> fences;
    Matrix4 shelterWalls[96] = {}; // three per shelter
    InstanceList<32> roofs;        // its count is the shelter count
    InstanceList<32> walls;
    uint32_t mapLegend[16] = {};
    float waypoints[kWaypointCapacity][2] = {};
    float startPosition[2] = {};
    uint8_t trackGrid[kGridSize * kGridSize] = {}; // [column * 128 + row]

    // vehicles
    Vec3 vehiclePosition[kVehicleCount];
    Vec3 vehicleRotation[kVehicleCount];
    Vec3 vehiclePreviousPosition[kVehicleCount];
    Vec3 knockVelocity[kVehicleCount];
    float knockSpin[kVehicleCount] = {};
    float vehicleSpeed[kVehicleCount] = {};
    float wheelRoll[kVehicleCount] = {};
    float wheelSteer[kVehicleCount] = {};
    Matrix4 vehicleMatrix[kVehicleCount];
    Matrix4 wheelMatrices[kVehicleCount * 4];

    // drivers
    DriverRange driverRanges[kVehicleCount];
    int32_t targetWaypoint[kVehicleCount] = {};

    // race
    int32_t raceState = 0;
    int32_t lapCount[kVehicleCount] = {};
    uint8_t checkpointPending[kVehicleCount] = {};
    int32_t winner = 0;

    // input
    uint8_t keys[255] = {};
    uint8_t paused = 0;
    float steerInput[kVehicleCount] = {};
    float throttleInput[kVehicleCount] = {};

    // HUD state
    float hudScrollX = 0;

    // Test harnesses only: ticks run as usual but nothing is drawn or presented, so that long
    // soaks need no rasteriser time.
    uint8_t simulateOnly = 0;

    // setup and frame
    void Init(plat::Window* window, int width, int height, const Options& options);
    void LoadAssets();
    void Frame();
    void Tick();
    // Milliseconds until the next frame is due (0 when it is due now).
    uint32_t MillisecondsUntilFrame() const;
    void Shutdown();

    // camera
    void SetProjection(int width, int height);
    void FollowVehicle();

    // scene
    void DrawScene();

    // track
    void BuildTrack(const char* mapFileName);
    void BuildTrackFromImage(const struct RgbImage* map); // nullptr: no map
    void PlaceVehiclesAtStart(float x, float z);
    uint8_t CellClassAt(float x, float z) const;

    // vehicles
    void UpdateVehicles();
    void UpdateSpeeds();
    void PlaceWheels();

    // collisions
    void ResolveCollisions();
    void BounceOffObject(const Model& object, float x, float z);
    void CrashEffects(int vehicle, float x, float z);

    // drivers
    void SteerComputerDrivers();

    // race rules
    void ResetRace(int32_t mode);
    void RaceStateStep();
    void CountLaps();

    // engine pitch
    void SetCountdownEnginePitch();

    // HUD contents
    void DrawHud();
};

extern Game game;
