// The race as a simulation: the track, the footprints the vans collide with, the vans, the
// computer drivers, the rules and the race clock. Step runs one frame from that frame's
// inputs and says what happened in it. Nothing here draws, sounds or reads a device.
#pragma once

#include <cstdint>

#include "core/image.h"
#include "core/types.h"
#include "race/race_constants.h"

// Raised whenever a change makes the same start and inputs race differently: a replay names
// the version it was raced with.
constexpr uint16_t kSimulationVersion = 4;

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

// How the computer vans drive. Normal is the game as it always raced; Easy goes slower and
// eases off earlier before a corner, Hard drives at full throttle and brakes late.
enum class DriverSkill : uint8_t { Easy, Normal, Hard };

struct DriverRange {
    float farDistance = 0;
    float middleDistance = 0;
    float nearDistance = 0;
};

// A computer van getting itself out of trouble. Its zero values are the van driving on, so
// that a race set up from a replay's start state needs nothing more.
struct DriverRescue {
    float mark = 0;      // the distance to its target it last got nearer than; 0: none yet
    float markTurn = 0;  // how far off its nose the target was then, radians
    float markSpeed = 0; // and its speed
    float stalled = 0;   // seconds of racing since it last got nearer
    float phaseLeft = 0; // seconds left of the manoeuvre
    int32_t phase = 0;   // kDriving, kBackingOut, kGoingRound
    int32_t tries = 0;   // manoeuvres since it last got nearer
    int32_t putBack = 0; // times put back on the route on the way to this target
    int32_t gaveWay = 0; // it let another van manoeuvre first
    float side = 0;      // the way it goes round: +1 turns the heading up, -1 down
};

// What a van collides with: a model's file placement, the bounds of its vertices and the
// square of its reach in the ground plane.
struct CollisionShape {
    Matrix4 matrix;
    Vec3 position; // the file's placement; only the carabao's is moved, by the track
    Vec3 rotation;
    Vec3 boundsMin;
    Vec3 boundsMax;
    float radiusSq = 0;
    int32_t loaded = 0;
};

// The shapes a race reads from the media folder.
enum class RaceShape : int8_t {
    None = -1,
    Van,
    Kubo,
    Wall,
    Fence,
    Store,
    Carabao,
    House,
    WaterTower,
    Roof,
    Palm,
};
constexpr int kRaceShapeCount = 10;

// One frame's inputs: the clock's reading and the player's controls. Van 0 is always a
// player's; in a network race other players drive the vans named in playerVans.
struct FrameInputs {
    float now = 0;
    float steer = 0;    // -1 .. 1, right is negative
    float throttle = 0; // -1 .. 1, below zero brakes and reverses
    bool pausePressed = false;
    bool restartHeld = false; // the race stays at its start while held
    uint8_t playerVans = 0;   // bit n: van n (1 to 3) is driven from vanSteer/vanThrottle
    float vanSteer[kVehicleCount] = {};
    float vanThrottle[kVehicleCount] = {};
};

enum class RaceEventKind : uint8_t {
    Crash,     // van hit another van or an object
    Lap,       // van completed a lap (count)
    Won,       // van won; the race time is in seconds
    Phase,     // the race changed to state (countdown, running, finished)
    Restarted, // the vans stand on the grid again and the countdown begins
};

struct RaceEvent {
    RaceEventKind kind = RaceEventKind::Crash;
    int8_t van = 0;
    // Crash: the other van, or -1 when van hit an object.
    int8_t otherVan = -1;
    RaceShape object = RaceShape::None; // crash into an object: what it is
    int16_t objectIndex = 0;            // and which of its kind
    int32_t count = 0;                  // Lap: the van's laps; Phase: the new state
    float x = 0, z = 0;                 // Crash: the point of contact
    Vec3 vanAt;                         // Crash: where van stood when they touched
    float closingSpeed = 0;             // Crash: how fast they met, units per second
    bool began = false;                 // Crash: they were apart in the frame before
    float seconds = 0;                  // Won: the winner's time
};

// Every contact a frame can have (each pair of vans, and the player's van with each object)
// and the other events beside them.
constexpr int kVanPairCount = kVehicleCount * (kVehicleCount - 1) / 2;
constexpr int kObjectContactCount = 3 + 32 + 96 + 32 + 32 + kPalmCapacity;
constexpr int kRaceEventCapacity = kVanPairCount + kObjectContactCount + 4 * kVehicleCount;

enum class EngineNote : uint8_t { Unchanged, Revving, Driving };

struct FrameResult {
    bool stepped = false; // false while paused: the clock moved, nothing else
    // What each van's engine note follows, when the frame set it: the throttle while the vans
    // wait on the grid (revving), the speed once they race.
    EngineNote engineNote = EngineNote::Unchanged;
    float engineInput[kVehicleCount] = {};
    RaceEvent events[kRaceEventCapacity];
    int eventCount = 0;
};

struct Race {
    // clock
    float raceStartTime = 0;
    float frameTime = 0;
    float frameDelta = 0;
    float raceTimer = 0;
    float finishTime = 0;
    uint8_t paused = 0;

    // footprints
    CollisionShape shapes[kRaceShapeCount];

    // track
    InstanceList<1024> straightStreets; // every street a map the checker accepts can have
    InstanceList<32> cornerStreets;     // its count is also the waypoint count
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
    uint8_t startFound = 0; // the map has a start pixel: the vans stood there after the build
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

    // contacts in the last frame: van pairs by PairIndex, then the objects in test order
    uint8_t touching[kVanPairCount + kObjectContactCount] = {};

    // drivers
    DriverRange driverRanges[kVehicleCount];
    int32_t targetWaypoint[kVehicleCount] = {};
    DriverRescue rescue[kVehicleCount];
    DriverSkill driverSkill = DriverSkill::Normal; // kept over restarts: a setting, not state
    // A race of the player alone: the computer vans stand nowhere in it. They do not drive,
    // collide or count laps, and nothing draws them. A setting as the skill is.
    uint8_t computerVansAbsent = 0;

    // race
    int32_t raceState = 0;
    int32_t lapCount[kVehicleCount] = {};
    uint8_t checkpointPending[kVehicleCount] = {};
    int32_t winner = 0;

    // input
    float steerInput[kVehicleCount] = {};
    float throttleInput[kVehicleCount] = {};

    // The vans that take part: the player's alone, or all of them.
    int VanCount() const { return computerVansAbsent ? 1 : kVehicleCount; }

    CollisionShape& Shape(RaceShape s) { return shapes[static_cast<int>(s)]; }
    const CollisionShape& Shape(RaceShape s) const { return shapes[static_cast<int>(s)]; }

    // setup, in this order: shapes, driver ranges, track, then Reset
    bool LoadShape(RaceShape shape, const char* fileName); // from the media folder
    void SetShape(RaceShape shape, const struct A3fFile& file);
    void DrawDriverRanges(); // each computer van's own three distances
    // nullptr: no map. A report, when given, is filled with what the builder saw.
    void BuildTrackFromImage(const RgbImage* map, struct TrackBuildReport* report = nullptr);
    // The race from its countdown, on the clock reading now.
    void Reset(float now, FrameResult* result = nullptr);

    // One frame.
    void Step(const FrameInputs& inputs, FrameResult& result);

    // track
    void PlaceVehiclesAtStart(float x, float z);
    uint8_t CellClassAt(float x, float z) const;

    // vehicles
    void UpdateVehicles(FrameResult& result);
    void UpdateSpeeds(FrameResult& result);
    void PlaceWheels();

    // collisions
    void ResolveCollisions(FrameResult& result);

    // drivers
    void SteerComputerDrivers(uint8_t playerVans = 0);
    void GetOutOfTrouble(int van, bool newTarget, float distance, float targetDiff);
    void PutBackOnRoute(int van);

    // race rules
    void ResetRace(int32_t mode, FrameResult* result = nullptr);
    void RaceStateStep(FrameResult& result);
    void CountLaps(FrameResult& result);
    void SetCountdownEnginePitch(FrameResult& result);
};

// The computer driving a player's van from outside the race: the race's own way of heading
// for the corners and easing off at the van's distances, and of backing out and going round
// when held up, given back as that van's steer and throttle. It never puts the van back on the
// route, which would move it past its controls: the race, and a replay of it, see nothing but
// a player's inputs. Slow going with nothing in the way (heavy ground, or far off the road
// after a knock) is driven through rather than backed out of.
struct StandInDriver {
    int32_t target = -1; // the corner it heads for; -1: the one after the nearest
    DriverRescue rescue;
    bool touched = false; // it touched a van or an object since it last got nearer
    // This frame's controls for van, frameSeconds after the last frame.
    void Drive(const Race& race, int van, float frameSeconds, float& steer, float& throttle);
};

// Whether segments a-b and c-d cross in the ground plane; adds the crossing point to sum.
bool SegmentsCross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz,
                   float& sumX, float& sumZ);

// Whether the ground footprints of two placed shapes cross, with the mean of the crossing
// points. Only the first shape must be loaded.
bool ShapesOverlap(const CollisionShape& shape, const Matrix4& placement,
                   const CollisionShape& other, const Matrix4& otherPlacement, float& outX,
                   float& outZ);

// 64 bits over everything that decides what the race does next; equal races give equal
// digests on every build.
uint64_t RaceDigest(const Race& race);
