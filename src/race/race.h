// What the race adds to the game: the sizes of the field and the track, the track grid's cell
// classes, the race states, and the geometry the collisions are made of.
#pragma once

#include <cstdint>

struct Model;

constexpr int kVehicleCount = 4;
constexpr int kGridSize = 128;
constexpr int kWaypointCapacity = 32;
constexpr int kPalmCapacity = 32;
constexpr int kShelterCapacity = 32;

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

// Whether segments a-b and c-d cross in the ground plane; adds the crossing point to sum.
bool SegmentsCross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz,
                   float& sumX, float& sumZ);

// Whether the ground footprints of two models cross, with the mean of the crossing points.
bool ModelsOverlap(const Model& model, const Model& other, float& outX, float& outZ);
