// The lobby of a network race on the HUD's panel: who has joined, and what starts the race.
#pragma once

#include <cstdint>

#include "hud/hud_canvas.h"
#include "race/race.h"

struct LobbyPanel {
    enum class Stage : uint8_t { Joining, Hosting, Waiting };
    Stage stage = Stage::Joining;
    const char* address = ""; // the host's, while joining
    int players = 0;
    // The players' names by van, nullptr for a van nobody drives.
    const char* names[kVehicleCount] = {};
    // Who joined or left last, shown for a few seconds instead of the names; nullptr for none.
    const char* notice = nullptr;
};

void DrawLobbyPanel(HudCanvas& hud, const LobbyPanel& lobby);
