#include "app/lobby.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game.h"
#include "game/net_play.h"
#include "net/session.h"
#include "platform/net.h"
#include "platform/system.h"
#include "resources/resources.h"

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
        } else if (!std::strcmp(option, "--code")) {
            if (!more || argv[i + 1][0] == '\0' || std::strlen(argv[i + 1]) >= sizeof asked.code) {
                std::fprintf(stderr, "trolvan: --code takes a word of 1 to %d bytes\n",
                             static_cast<int>(sizeof asked.code - 1));
                return false;
            }
            std::snprintf(asked.code, sizeof asked.code, "%s", argv[++i]);
        } else if (!std::strcmp(option, "--net-autopilot")) {
            asked.autopilot = true; // for tests and demonstrations: a scripted player drives
        }
    }
    return true;
}

bool NetworkRaceAsked() {
    return askedForRace;
}

void ForgetAskedNetworkRace() {
    askedForRace = false;
}

bool AskToHostNetworkRace(plat::Window*) {
    std::string text = "Host a network race on port " + std::to_string(asked.port) +
                       "?\n\nGive your friends one of these addresses to join with "
                       "(trolvan --join ADDRESS:PORT):\n";
    plat::NetAddress addresses[8];
    const int count = plat::ListLocalAddresses(addresses, 8);
    for (int i = 0; i < count; ++i) {
        char line[plat::kNetAddressText];
        addresses[i].port = asked.port;
        FormatNetAddress(addresses[i], line, sizeof line);
        text += std::string("    ") + line + "\n";
    }
    if (count == 0) {
        text += "    (this machine lists no network address)\n";
    }
    text += "\nThe lobby opens in the game window; Enter starts the race.";
    if (plat::ShowMessageBox(text.c_str(), "Trolvan Races - host a network race",
                             plat::kMbYesNo | plat::kMbIconInformation) != plat::kIdYes) {
        return false;
    }
    asked.host = true;
    askedForRace = true;
    return true;
}

namespace {

void JoinDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    if (kind == plat::DialogEventKind::Init) {
        plat::SetDialogItemText(dialog, kControlJoinAddress, asked.address);
        return;
    }
    if (control == kControlJoinOk) {
        char text[sizeof asked.address];
        plat::GetDialogItemText(dialog, kControlJoinAddress, text, sizeof text);
        plat::NetAddress host;
        if (!plat::ResolveAddress(text, kNetDefaultPort, host)) {
            std::string line = std::string("The address \"") + text +
                               "\" cannot be found. Give it as ADDRESS:PORT, for example "
                               "192.168.1.20:25252 or [2001:db8::1]:25252.";
            std::fprintf(stderr, "trolvan: %s\n", line.c_str());
            plat::ShowMessageBox(line.c_str(), "Trolvan Races - join a network race",
                                 plat::kMbOk | plat::kMbIconExclamation);
            return;
        }
        std::snprintf(asked.address, sizeof asked.address, "%s", text);
        plat::EndDialog(dialog, kControlJoinOk);
    } else if (control == kControlJoinCancel || control == plat::kDialogCancel) {
        plat::EndDialog(dialog, kControlJoinCancel);
    }
}

} // namespace

bool AskToJoinNetworkRace(plat::Window* launcher) {
    if (plat::RunModalDialog(kDialogJoin, launcher, JoinDialogProc).endedWith != kControlJoinOk) {
        return false;
    }
    asked.host = false;
    askedForRace = true;
    return true;
}

bool OpenAskedNetworkRace() {
    if (!askedForRace || !game.active) {
        return true;
    }
    char why[160];
    game.netPlay = OpenNetPlay(asked, why, sizeof why);
    if (!game.netPlay) {
        std::fprintf(stderr, "trolvan: %s\n", why);
        plat::ShowMessageBox(why, "Trolvan Races - network race",
                             plat::kMbOk | plat::kMbIconExclamation);
        return false;
    }
    return true;
}
