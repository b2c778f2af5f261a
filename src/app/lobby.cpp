/*
 * Collects what a network race needs, from the command line or from the host and join dialogs, and
 * opens the race with it. Both routes fill the same options record and raise the same flag, so
 * values given on the command line also appear in the dialogs. OpenAskedNetworkRace comes last: it
 * needs the flag and an active game, and hands the record to OpenNetPlay. With the record goes a
 * callback that checks and stores a village map sent by the host. The address last joined is kept
 * in the settings file between runs.
 */
#include "app/lobby.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "app/player_settings.h"
#include "core/media.h"
#include "core/player_folders.h"
#include "core/settings.h"
#include "game/game.h"
#include "game/net_play.h"
#include "net/discovery.h"
#include "net/session.h"
#include "net/socket.h"
#include "platform/net.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "resources/resources.h"
#include "village/village_map.h"
#include "village/villages.h"

namespace {

// Lasts for the whole run and is not reset between races, so a dialog opened again shows the
// values of the last one.
NetPlayOptions asked;
// Kept apart from the options because --name, --code or --start-when alone fill fields without
// asking for a race.
bool askedForRace = false;

// The whole text must be a number: an empty one leaves end at text, and "80x" leaves end at the x.
// A number too large for a long is clamped by strtol and then fails the callers' ranges. out is
// written even when the result is false.
bool Number(const char* text, long lowest, long highest, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= lowest && out <= highest;
}

} // namespace

// Looks only for the network options and passes over the others, which RunCommandLine reads
// itself. Options before a wrong one stay stored. If both --host and --join are given, the later
// one decides asked.host.
bool ReadNetworkRaceOptions(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        const char* option = argv[i];
        const bool more = i + 1 < argc;
        long value = 0;
        if (!std::strcmp(option, "--host")) {
            // more is tested first, so argv is not read past its end; the ++i then steps over the
            // value, which is not looked at as an option.
            if (!more || !Number(argv[++i], 1, 65535, value)) {
                std::fprintf(stderr, "trolvan: --host takes a port, 1 to 65535\n");
                return false;
            }
            asked.host = true;
            asked.port = static_cast<uint16_t>(value);
            askedForRace = true;
        } else if (!std::strcmp(option, "--join")) {
            // A text as long as the field is refused too, since the closing zero needs the last
            // byte.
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
            // A name too long for the field is cut by snprintf, whereas an address or a code too
            // long is refused.
            std::snprintf(asked.name, sizeof asked.name, "%s", argv[++i]);
        } else if (!std::strcmp(option, "--code")) {
            // An empty word is an error here, though the dialogs accept an empty code field.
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

// A village from the host: its digest must be the one the host raced, then it goes among the
// player's villages as "host-DIGEST.bmp" and is checked there as the map checker's --add
// checks a map; a map that cannot be raced is not kept.
static bool KeepHostsVillage(const uint8_t* data, size_t size, uint64_t digest) {
    RgbImage map;
    // The digest is taken from the decoded map, so decoding comes first. Nothing is written to
    // disk until both tests pass.
    if (ReadBmp(data, size, map) != BmpResult::Ok || MapDigest(map) != digest) {
        std::fprintf(stderr, "trolvan: the host's village is not the map it races\n");
        return false;
    }
    GameFolders folders;
    char folder[kPathCapacity], path[kPathCapacity], name[32];
    // The name is built from the digest alone, so the same map received twice lands on the same
    // file. It takes 5 + 16 + 4 characters and a closing zero, 26 of the 32 bytes.
    std::snprintf(name, sizeof name, "host-%016llx.bmp", static_cast<unsigned long long>(digest));
    // The order matters: PlayerFolder fills folder, CreateFolders makes it, and JoinPath builds
    // path from it; the first failure skips the rest.
    if (!CurrentGameFolders(folders) ||
        !PlayerFolder(folders, PlayerFolderKind::Villages, folder) || !CreateFolders(folder) ||
        !JoinPath(path, folder, name)) {
        std::fprintf(stderr, "trolvan: there is no folder for the player's villages\n");
        return false;
    }
    std::FILE* file = plat::OpenFile(path, "wb");
    bool written = file && std::fwrite(data, 1, size, file) == size;
    // The file is closed even after a short write, so written stands last in the test. A failing
    // fclose counts as a failed write, because buffered bytes may reach the disk only then.
    written = file && std::fclose(file) == 0 && written;
    VillageEntry entry;
    entry.name = name;
    entry.path = path;
    if (written) {
        // The check is given the file's path, so it must come after the file is closed.
        CheckVillageMap(entry, false);
    }
    if (!written || !entry.ok) {
        std::fprintf(stderr, "trolvan: the host's village cannot be raced: %s\n",
                     written ? entry.reason.c_str() : "it could not be written");
        // A partly written file and a map that fails the check both go, so neither stays among the
        // player's villages.
        plat::RemoveFile(path);
        return false;
    }
    return true;
}

bool NetworkRaceAsked() {
    return askedForRace;
}

void ForgetAskedNetworkRace() {
    // Only the request is dropped; the options stay, to fill the dialogs next time.
    askedForRace = false;
}

namespace {

constexpr const char* kJoinAddressKey = "join_address";
constexpr const char* kHostCaption = "Trolvan Races - host a network race";
constexpr const char* kJoinCaption = "Trolvan Races - join a network race";

// Says a wrong field in its box and on standard error, as every network failure is said.
void Complain(const std::string& line, const char* caption) {
    std::fprintf(stderr, "trolvan: %s\n", line.c_str());
    plat::ShowMessageBox(line.c_str(), caption, plat::MessageKind::Problem);
}

// Copies the code field into the options, or complains and leaves the old code as it was.
bool ReadCode(plat::Dialog* dialog, int control, const char* caption) {
    // One byte larger than the field, so that a code too long shows up instead of being cut to
    // fit: for a field of 8 bytes the buffer holds 8 characters, and a length of 8 is refused.
    char code[sizeof asked.code + 1];
    plat::GetDialogItemText(dialog, control, code, sizeof code);
    if (std::strlen(code) >= sizeof asked.code) {
        Complain("A race code is at most " + std::to_string(sizeof asked.code - 1) + " bytes.",
                 caption);
        return false;
    }
    std::memcpy(asked.code, code, std::strlen(code) + 1); // fits: measured above
    return true;
}

// The last address joined, kept among the player's settings for the next time.
void RememberJoinAddress(const char* address) {
    ChangeSettingsFile([address](Settings& settings) {
        bool found = false;
        // All lines with this key are set, since RecallJoinAddress lets the last one win.
        for (Settings::Line& line : settings.lines) {
            if (line.key == kJoinAddressKey) {
                line.value = address;
                found = true;
            }
        }
        if (!found) {
            settings.lines.push_back({kJoinAddressKey, address});
        }
    });
}

void RecallJoinAddress() {
    GameFolders folders;
    // An address already held, from --join or an earlier dialog, goes before the saved one.
    if (asked.address[0] || !CurrentGameFolders(folders)) {
        return;
    }
    Settings settings;
    LoadSettingsFrom(folders.settings, settings);
    for (const Settings::Line& line : settings.lines) {
        // A saved address too long for the field is passed over, as a cut one would name some
        // other place.
        if (line.key == kJoinAddressKey && line.value.size() < sizeof asked.address) {
            std::snprintf(asked.address, sizeof asked.address, "%s", line.value.c_str());
        }
    }
}

void HostDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    if (kind == plat::DialogEventKind::Init) {
        std::string text;
        plat::NetAddress addresses[8];
        const int count = plat::ListLocalAddresses(addresses, 8);
        // Up to eight addresses are fetched but at most three are shown.
        for (int i = 0; i < count && i < 3; ++i) {
            char line[plat::kNetAddressText];
            // The port is filled in before formatting, so that each line can be given to the other
            // players as it stands.
            addresses[i].port = asked.port;
            FormatNetAddress(addresses[i], line, sizeof line);
            text += std::string(i > 0 ? "\n" : "") + line;
        }
        if (count == 0) {
            text = "(this machine lists no network address)";
        }
        plat::SetDialogItemText(dialog, kControlHostAddresses, text.c_str());
        plat::SetDialogItemText(dialog, kControlHostPort, std::to_string(asked.port).c_str());
        plat::SetDialogItemText(dialog, kControlHostCode, asked.code);
        return;
    }
    if (control == kControlHostOk) {
        char text[16];
        plat::GetDialogItemText(dialog, kControlHostPort, text, sizeof text);
        long port = 0;
        // A wrong port or code returns without EndDialog, so the dialog stays open with what was
        // typed.
        if (!Number(text, 1, 65535, port)) {
            Complain(std::string("The port \"") + text +
                         "\" is no port: give a number from 1 to "
                         "65535, for example 25252.",
                     kHostCaption);
            return;
        }
        if (!ReadCode(dialog, kControlHostCode, kHostCaption)) {
            return;
        }
        // Stored only after the code has passed too, so a refused OK does not change the port.
        asked.port = static_cast<uint16_t>(port);
        plat::EndDialog(dialog, kControlHostOk);
    } else if (control == kControlHostCancel || control == plat::kDialogCancel) {
        plat::EndDialog(dialog, kControlHostCancel);
    }
}

} // namespace

// The request is raised only by OK; Cancel leaves the flag and the role as they were.
bool AskToHostNetworkRace(plat::Window* launcher) {
    if (plat::RunModalDialog(kDialogHost, launcher, HostDialogProc).endedWith != kControlHostOk) {
        return false;
    }
    asked.host = true;
    askedForRace = true;
    return true;
}

namespace {

// The races on the local network, a line each: a Seek broadcast to the game's port, or to the
// addresses TROLVAN_DISCOVERY lists (comma-separated; the tests' loopback ones). The first
// one found fills an empty address field.
void ListRacesFound(plat::Dialog* dialog) {
    plat::NetAddress targets[4];
    int count = 0;
    const char* listed = std::getenv("TROLVAN_DISCOVERY");
    std::string text = listed && listed[0] ? listed : "255.255.255.255";
    // Walks the comma-separated list: "a,b" gives a at 0 and b at 2, then at becomes 4 and the
    // loop ends. A part that does not resolve is skipped and takes none of the four places.
    for (size_t at = 0; at <= text.size() && count < 4;) {
        const size_t end = std::min(text.find(',', at), text.size());
        if (plat::ResolveAddress(text.substr(at, end - at).c_str(), kNetDefaultPort,
                                 targets[count])) {
            ++count;
        }
        at = end + 1;
    }
    NetRaceFound found[3];
    // Stays 0 when no socket opens, and the dialog then shows the same text as when no race
    // answers.
    int n = 0;
    if (plat::UdpSocket* socket = OpenSeekSocket()) {
        n = DiscoverNetRaces(socket, targets, count, 300, found, 3);
        plat::CloseUdpSocket(socket);
    }
    std::string lines;
    for (int i = 0; i < n; ++i) {
        char line[160];
        FormatNetRaceFound(found[i], line, sizeof line);
        lines += std::string(i > 0 ? "\n" : "") + line;
    }
    plat::SetDialogItemText(dialog, kControlJoinFound,
                            n > 0 ? lines.c_str() : "(none answered; type the host's address)");
    // Only an empty field is filled, so an address given or remembered is not replaced by
    // whichever race was found first.
    if (n > 0 && !asked.address[0]) {
        FormatNetAddress(found[0].host, asked.address, sizeof asked.address);
    }
}

void JoinDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    if (kind == plat::DialogEventKind::Init) {
        // The order decides which address is shown: the saved one is recalled first, the search
        // fills the field only if it is still empty, and the result is displayed last.
        RecallJoinAddress();
        ListRacesFound(dialog);
        plat::SetDialogItemText(dialog, kControlJoinAddress, asked.address);
        plat::SetDialogItemText(dialog, kControlJoinCode, asked.code);
        return;
    }
    if (control == kControlJoinOk) {
        char text[sizeof asked.address];
        plat::GetDialogItemText(dialog, kControlJoinAddress, text, sizeof text);
        plat::NetAddress host;
        // Resolving serves only as a test here: host is not used further, and the text itself is
        // what gets stored.
        if (!plat::ResolveAddress(text, kNetDefaultPort, host)) {
            Complain(std::string("The address \"") + text +
                         "\" cannot be found. Give it as ADDRESS:PORT, for example "
                         "192.168.1.20:25252 or [2001:db8::1]:25252.",
                     kJoinCaption);
            return;
        }
        if (!ReadCode(dialog, kControlJoinCode, kJoinCaption)) {
            return;
        }
        std::snprintf(asked.address, sizeof asked.address, "%s", text);
        // Saved at OK, before the race is opened, so the address is remembered even if joining
        // then fails.
        RememberJoinAddress(asked.address);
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
    // Must be cleared, since --host or an earlier host dialog may have set it.
    asked.host = false;
    askedForRace = true;
    return true;
}

// False means that an asked race could not be opened, which the player has then been told. With no
// race asked, or no game active, there is nothing to open and the answer is true.
bool OpenAskedNetworkRace() {
    if (!askedForRace || !game.active) {
        return true;
    }
    char why[160];
    // Set here, the one place where both routes meet, so that the command line and the dialogs
    // need not do it.
    asked.keepVillage = KeepHostsVillage;
    game.netPlay = OpenNetPlay(asked, why, sizeof why);
    if (!game.netPlay) {
        std::fprintf(stderr, "trolvan: %s\n", why);
        plat::ShowMessageBox(why, "Trolvan Races - network race", plat::MessageKind::Problem);
        return false;
    }
    return true;
}
