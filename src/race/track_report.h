// What the track builder saw and did, for the map painter's check. The builder fills one only
// when it is given one; the game passes none, and the track comes out the same either way.
#pragma once

#include <cstdint>

#include "race/race.h"

struct TrackBuildReport {
    static constexpr int8_t kNoRole = -1;
    static constexpr int kOutsideGrid = -1; // the class of a cell beyond the grid's edge

    // The legend role of each cell's pixel, [column * 128 + row]; kNoRole where the pixel
    // matches no legend entry or lies outside the picture.
    int8_t role[kGridSize * kGridSize];
    int roleCount[16] = {}; // pixels of each role, the legend's own included

    bool haveStart = false;
    int startColumn = 0, startRow = 0; // the start cell the walk begins at (the last one)

    enum WalkEnd : int8_t {
        kWalkNotRun,     // no start or no corner piece
        kWalkAllCorners, // as many waypoints as corner pieces
        kWalkNoTurn,     // a corner with no road two cells to either side
        kWalkGridEdge,   // the next cell would lie outside the grid
    };
    WalkEnd walkEnd = kWalkNotRun;
    int waypointsFound = 0;
    int endColumn = 0, endRow = 0;           // the cell the walk stopped at
    int stepColumn = 0, stepRow = 0;         // the way it was moving there
    int sideColumn[2] = {}, sideRow[2] = {}; // at kWalkNoTurn: the two cells it looked at
    int sideClass[2] = {};                   // their classes then, kOutsideGrid beyond the edge

    // The last time the walk came back onto the start cell: how many waypoints it had by then
    // and the way it was moving (-1 waypoints: it never came back).
    int startPassWaypoints = -1;
    int startPassStepColumn = 0, startPassStepRow = 0;

    TrackBuildReport() {
        for (int8_t& r : role) {
            r = kNoRole;
        }
    }
};
