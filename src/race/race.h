// The race: the field and the track, the vehicles, their drivers and the rules, with the
// clocks, models, sounds and inputs they work with. The Game holds one and runs it.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render/model.h"
#include "render/particles.h"

constexpr int kVehicleCount = 4;
constexpr int kGridSize = 128;
constexpr int kWaypointCapacity = 32;
constexpr int kPalmCapacity = 32;
constexpr int kShelterCapacity = 32;
// A straight street along z stands this high; the start cell is paved as one (the scene).
constexpr float kStraightStreetHeight = 0.2f;

// Track grid cell classes.
enum CellClass : uint8_t {
    kCellClear = 0,
    kCellRough = 1,
    kCellHeavy = 2,
    kCellWaypoint = 10,
};

// Race states.
constexpr int32_t kRaceCountdown = 0;
constexpr int32_t kRaceRunning = 1;
constexpr int32_t kRaceFinished = 2;

struct DriverRange {
    float farDistance = 0;
    float middleDistance = 0;
    float nearDistance = 0;
};

struct Race {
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

    Vec3 burstOrigin;
    ParticleSystem particles;

    int32_t engineSounds[kVehicleCount] = {};
    int32_t crashSound = 0;
    int32_t musicSound = -1; // negative: no music (the option is off, or no file)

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

    // track
    void BuildTrack(const char* mapFileName);
    // nullptr: no map. A report, when given, is filled with what the builder saw.
    void BuildTrackFromImage(const struct RgbImage* map, struct TrackBuildReport* report = nullptr);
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
    void DrawDriverRanges(); // each computer van's own three distances, at setup
    void SteerComputerDrivers();

    // race rules
    void ResetRace(int32_t mode);
    void RaceStateStep();
    void CountLaps();

    // engine pitch
    void SetCountdownEnginePitch();
};

// Whether segments a-b and c-d cross in the ground plane; adds the crossing point to sum.
bool SegmentsCross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz,
                   float& sumX, float& sumZ);

// Whether the ground footprints of two models cross, with the mean of the crossing points.
bool ModelsOverlap(const Model& model, const Model& other, float& outX, float& outZ);
