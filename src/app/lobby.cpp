#include "app/lobby.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game.h"
#include "game/net_play.h"
#include "platform/system.h"

namespace {

NetPlayOptions asked;
bool askedForRace = false;

bool Number(const char* text, long lowest, long highest, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= lowest && out <= highest;
}

} // namespace

bool ReadNetworkRaceOptions(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        const char* option = argv[i];
        const bool more = i + 1 < argc;
        long value = 0;
        if (!std::strcmp(option, "--host")) {
            if (!more || !Number(argv[++i], 1, 65535, value)) {
                std::fprintf(stderr, "trolvan: --host takes a port, 1 to 65535\n");
                return false;
            }
            asked.host = true;
            asked.port = static_cast<uint16_t>(value);
            askedForRace = true;
        } else if (!std::strcmp(option, "--join")) {
            if (!more || std::strlen(argv[i + 1]) >= sizeof asked.address) {
                std::fprintf(stderr, "trolvan: --join takes ADDRESS:PORT\n");
                return false;
            }
            std::snprintf(asked.address, sizeof asked.address, "%s", argv[++i]);
            asked.host = false;
            askedForRace = true;
        } else if (!std::strcmp(option, "--start-when")) {
            if (!more || !Number(argv[++i], 2, 4, value)) {
                std::fprintf(stderr, "trolvan: --start-when takes a number of players, 2 to 4\n");
                return false;
            }
            asked.startWhen = static_cast<int>(value);
        } else if (!std::strcmp(option, "--name")) {
            if (!more) {
                std::fprintf(stderr, "trolvan: --name takes a name\n");
                return false;
            }
            std::snprintf(asked.name, sizeof asked.name, "%s", argv[++i]);
        } else if (!std::strcmp(option, "--net-autopilot")) {
            asked.autopilot = true; // for tests and demonstrations: a scripted player drives
        }
    }
    return true;
}

bool NetworkRaceAsked() {
    return askedForRace;
}

void AskToHostNetworkRace() {
    asked.host = true;
    askedForRace = true;
}

bool OpenAskedNetworkRace() {
    if (!askedForRace || !game.active) {
        return true;
    }
    char why[160];
    game.netPlay = OpenNetPlay(asked, why, sizeof why);
    if (!game.netPlay) {
        plat::ShowMessageBox(why, "Trolvan Races - network race",
                             plat::kMbOk | plat::kMbIconExclamation);
        return false;
    }
    return true;
}
