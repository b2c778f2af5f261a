/*
 * Draws two centred lines on the HUD's panel: the first, chosen by the stage, says what the lobby
 * is waiting for; the second shows the notice or, without one, the names of the vans that have a
 * driver.
 */
#include "hud/lobby_panel.h"

#include <cstdio>
#include <cstring>

#include "platform/canvas.h"

void DrawLobbyPanel(HudCanvas& hud, const LobbyPanel& lobby) {
    // DrawHudPanel shares this font and may leave it at 20 or 24, bold, after a result.
    if (hud.fontHeight != 10) {
        hud.ReplaceFont(10, 400);
    }
    hud.RestoreBackground();
    char line[96];
    switch (lobby.stage) {
    case LobbyPanel::Stage::Joining:
        std::snprintf(line, sizeof line, "Joining %.60s ...", lobby.address);
        break;
    case LobbyPanel::Stage::Hosting:
        std::snprintf(line, sizeof line, "Lobby: %d of 4, Enter starts", lobby.players);
        break;
    case LobbyPanel::Stage::Waiting:
        std::snprintf(line, sizeof line, "Lobby: %d of 4, the host starts", lobby.players);
        break;
    }
    hud.Text(line, 0, 0, 160, 15, plat::kTextCenter | plat::kTextNoClip);
    char names[96] = "";
    for (const char* name : lobby.names) {
        if (name != nullptr) {
            std::strncat(names, name, sizeof names - std::strlen(names) - 2);
            std::strncat(names, " ", sizeof names - std::strlen(names) - 1);
        }
    }
    hud.Text(lobby.notice ? lobby.notice : names, 0, 15, 160, 15,
             plat::kTextCenter | plat::kTextNoClip);
}
