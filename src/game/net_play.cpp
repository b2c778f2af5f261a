#include "game/net_play.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/media.h"
#include "core/random.h"
#include "core/villages.h"
#include "game/game.h"
#include "net/autopilot.h"
#include "net/session.h"
#include "platform/net.h"
#include "platform/system.h"
#include "render/bmp.h"
#include "replay/replay.h"

namespace {

struct SocketSender : NetSender {
    plat::UdpSocket* socket = nullptr;
    void Send(const plat::NetAddress& to, const uint8_t* data, size_t size) override {
        plat::SendDatagram(socket, to, data, size);
    }
};

float Clamp1(float v) {
    return v > 1 ? 1 : (v < -1 ? -1 : (v == v ? v : 0));
}

// The map of the host's village: the one chosen here, or a shipped or player's village of the
// same digest.
bool FindMap(uint64_t digest, RgbImage& map) {
    char path[kPathCapacity] = "";
    const char* chosen = ChosenVillageMap();
    if (chosen[0] == '\0' && MakeMediaPath(path, kMapFile)) {
        chosen = path;
    }
    if (chosen[0] && ReadBmpFile(chosen, map) == BmpResult::Ok && MapDigest(map) == digest) {
        return true;
    }
    GameFolders folders;
    return CurrentGameFolders(folders) && FindReplayVillage(folders, digest, map, nullptr);
}

} // namespace

struct NetPlay {
    plat::UdpSocket* socket = nullptr;
    SocketSender sender;
    NetSession session;
    NetPlayOptions options;
    NetAutopilot pilot;
    bool setUp = false;
    uint8_t lobbyShown = 0xFF;
    uint32_t lastDrawn = 0;
    bool villageLooked = false, villageKept = false;
    uint32_t noticeSeen = 0; // the session's count of notices when one last came
    uint32_t noticeAt = 0;
    uint8_t datagram[2048];
};

NetPlay* OpenNetPlay(const NetPlayOptions& options, char* why, size_t whyCapacity) {
    auto* play = new NetPlay;
    play->options = options;
    play->socket = plat::OpenUdpSocket(options.host ? options.port : 0, 6);
    if (!play->socket) {
        play->socket = plat::OpenUdpSocket(options.host ? options.port : 0, 4);
    }
    if (!play->socket) {
        std::snprintf(why, whyCapacity, "No network port %u could be opened.",
                      options.host ? options.port : 0);
        delete play;
        return nullptr;
    }
    play->sender.socket = play->socket;
    const uint32_t now = ClockMilliseconds();
    if (options.host) {
        NetRaceSetup setup;
        RgbImage map;
        char path[kPathCapacity] = "";
        const char* chosen = ChosenVillageMap();
        if (chosen[0] == '\0' && MakeMediaPath(path, kMapFile)) {
            chosen = path;
        }
        if (!chosen[0] || ReadBmpFile(chosen, map) != BmpResult::Ok) {
            std::snprintf(why, whyCapacity, "The village's map cannot be read.");
            CloseNetPlay(play);
            return nullptr;
        }
        setup.mapDigest = MapDigest(map);
        std::vector<uint8_t> bytes;
        const bool offered = ReadWholeFile(chosen, kNetMapMaxBytes, bytes) == FileReadResult::Ok;
        setup.seed = now * 2654435761u + 1;
        setup.options = RaceOptionsOf(game.race);
        NetSecret secret;
        if (!DrawNetSecret(secret)) {
            std::snprintf(why, whyCapacity, "This system gives no secure random numbers.");
            CloseNetPlay(play);
            return nullptr;
        }
        play->session.Host(setup, options.name[0] ? options.name : "host", now, secret,
                           options.code);
        if (offered) {
            play->session.OfferVillage(bytes.data(), bytes.size());
        }
        plat::NetAddress addresses[8];
        const int count = plat::ListLocalAddresses(addresses, 8);
        std::fprintf(stderr, "trolvan: hosting a network race on port %u; give your friends",
                     options.port);
        for (int i = 0; i < count; ++i) {
            char text[plat::kNetAddressText];
            addresses[i].port = options.port;
            FormatNetAddress(addresses[i], text, sizeof text);
            std::fprintf(stderr, " %s", text);
        }
        std::fprintf(stderr, "\n");
    } else {
        plat::NetAddress host;
        if (!plat::ResolveAddress(options.address, kNetDefaultPort, host)) {
            std::snprintf(why, whyCapacity, "The address %s cannot be found.", options.address);
            CloseNetPlay(play);
            return nullptr;
        }
        play->session.Join(host, options.name[0] ? options.name : "guest", now, options.code);
    }
    return play;
}

const char* NetPlayNotice(NetPlay& play) {
    constexpr uint32_t kNoticeMs = 4000;
    if (play.noticeSeen == 0 || ClockMilliseconds() - play.noticeAt > kNoticeMs) {
        return nullptr;
    }
    return play.session.notice();
}

void CloseNetPlay(NetPlay* play) {
    if (!play) {
        return;
    }
    play->session.Leave(play->sender, ClockMilliseconds());
    plat::CloseUdpSocket(play->socket);
    delete play;
}

// The race as every player's machine sets it up from the host's seed and village.
static bool SetUpNetworkRace(Game& g, NetPlay& play) {
    RgbImage map;
    if (!FindMap(play.session.setup().mapDigest, map)) {
        return false;
    }
    g.FinishReplay();
    g.race = Race{};
    SeedRandom(play.session.setup().seed);
    LoadRaceShapes(g.race);
    g.race.DrawDriverRanges();
    g.race.BuildTrackFromImage(&map);
    ApplyRaceOptions(play.session.setup().options, g.race);
    g.race.Reset(NetStartNow());
    g.followedVan = play.session.localVan();
    g.PlaceCameraAtStart();
    g.sceneShownWhole = 0;
    g.replayHeader.seed = play.session.setup().seed;
    g.replayHeader.mapDigest = play.session.setup().mapDigest;
    if (g.replayRecorder.Open()) {
        g.replayRecorder.Begin(g.replayHeader, g.race);
    }
    return true;
}

// The lobby on the HUD's panel: who has joined, and what starts the race.
static void DrawLobby(Game& g, NetPlay& play) {
    HudCanvas& hud = g.hud;
    if (!hud.dc) {
        return;
    }
    if (hud.fontHeight != 10) {
        hud.ReplaceFont(10, 400);
    }
    hud.RestoreBackground();
    char line[96];
    int players = 0;
    for (int v = 0; v < kVehicleCount; ++v) {
        players += (play.session.vansTaken() >> v) & 1;
    }
    if (play.session.state() == NetState::Joining) {
        std::snprintf(line, sizeof line, "Joining %.60s ...", play.options.address);
    } else if (play.session.hosting()) {
        std::snprintf(line, sizeof line, "Lobby: %d of 4, Enter starts", players);
    } else {
        std::snprintf(line, sizeof line, "Lobby: %d of 4, the host starts", players);
    }
    plat::DrawCanvasText(hud.dc, line, 0, 0, 160, 15, plat::kTextCenter | plat::kTextNoClip);
    char names[96] = "";
    for (int v = 0; v < kVehicleCount; ++v) {
        if (play.session.vansTaken() & (1u << v)) {
            std::strncat(names, play.session.nameOf(v).text, sizeof names - std::strlen(names) - 2);
            std::strncat(names, " ", sizeof names - std::strlen(names) - 1);
        }
    }
    // Who joined or left last, for a few seconds; the names otherwise.
    const char* notice = NetPlayNotice(play);
    plat::DrawCanvasText(hud.dc, notice ? notice : names, 0, 15, 160, 15,
                         plat::kTextCenter | plat::kTextNoClip);
}

void Game::NetworkFrame() {
    NetPlay& play = *netPlay;
    NetSession& session = play.session;
    const uint32_t now = ClockMilliseconds();
    plat::NetAddress from;
    size_t size = 0;
    while (plat::ReceiveDatagram(play.socket, from, play.datagram, sizeof play.datagram, &size)) {
        session.Receive(from, play.datagram, size, now);
    }
    if (session.noticeCount() != play.noticeSeen) {
        play.noticeSeen = session.noticeCount();
        play.noticeAt = now;
        std::fprintf(stderr, "trolvan: %s\n", session.notice());
    }
    // A guest without the host's village asks for it and keeps it.
    if (!session.hosting() && session.state() == NetState::Lobby) {
        RgbImage map;
        size_t size = 0;
        const uint8_t* received = session.ReceivedVillage(&size);
        if (!play.villageLooked) {
            play.villageLooked = true;
            if (FindMap(session.setup().mapDigest, map)) {
                session.HaveVillage();
            } else {
                session.AskForVillage();
            }
        } else if (received && !play.villageKept) {
            play.villageKept = true;
            if (play.options.keepVillage &&
                play.options.keepVillage(received, size, session.setup().mapDigest)) {
                std::fprintf(stderr, "trolvan: the host's village came and is kept\n");
                session.HaveVillage();
            } else {
                session.End("The host's village cannot be raced here.");
            }
        }
    }
    if (session.hosting() && session.state() == NetState::Lobby) {
        int players = 0;
        for (int v = 0; v < kVehicleCount; ++v) {
            players += (session.vansTaken() >> v) & 1;
        }
        const bool enough = play.options.startWhen > 1 && players >= play.options.startWhen;
        if ((keys[kKeyEnter] || enough) && session.GuestsHaveVillage()) {
            keys[kKeyEnter] = 0;
            session.Start(now);
        }
    }
    if (session.vansTaken() != play.lobbyShown && session.state() == NetState::Lobby) {
        play.lobbyShown = session.vansTaken();
        std::fprintf(stderr, "trolvan: lobby:");
        for (int v = 0; v < kVehicleCount; ++v) {
            if (session.vansTaken() & (1u << v)) {
                std::fprintf(stderr, " %d %s", v + 1, session.nameOf(v).text);
            }
        }
        std::fprintf(stderr, "\n");
    }
    if (session.state() == NetState::Racing && !play.setUp) {
        play.setUp = SetUpNetworkRace(*this, play);
        if (!play.setUp) {
            session.End("This machine does not have the host's village.");
        } else {
            std::fprintf(stderr, "trolvan: the network race starts: van %d\n",
                         session.localVan() + 1);
        }
    }
    if (session.state() == NetState::Ended) {
        for (int i = 0; i < 3; ++i) {
            session.Flush(now, play.sender);
        }
        std::fprintf(stderr, "trolvan: %s\n", session.message());
        if (!simulateOnly) {
            plat::ShowMessageBox(session.message(), "Trolvan Races - network race",
                                 plat::kMbOk | plat::kMbIconExclamation);
        }
        FinishReplay();
        replayRecorder.Stop();
        if (play.setUp) {
            endWithCode = session.desyncFrame() != 0 ? 3 : 0;
        } else {
            backToLauncher = true;
        }
        CloseNetPlay(netPlay);
        netPlay = nullptr;
        return;
    }
    NetControls own;
    if (play.setUp) {
        if (play.options.autopilot) {
            own = play.pilot.Drive(race, followedVan);
        } else {
            controls.Drive(keys, sizeof(keys), joystick, race.vehicleSpeed[followedVan],
                           kNetFrameMs * 0.001f, playerSteer, playerThrottle);
            own = {Clamp1(playerSteer), Clamp1(playerThrottle)};
        }
    }
    session.Update(now, own);
    bool stepped = false;
    FrameInputs in;
    for (int k = 0; k < 8 && session.NextFrame(now, in); ++k) {
        race.Step(in, lastFrame);
        session.Stepped(RaceDigest(race));
        RecordReplayFrame(in);
        Present(lastFrame);
        stepped = true;
    }
    session.Flush(now, play.sender);
    if (simulateOnly) {
        return;
    }
    if (stepped) {
        DrawFrame();
    } else if (!play.setUp && now - play.lastDrawn > 100) {
        play.lastDrawn = now;
        DrawLobby(*this, play);
        DrawFrame();
    }
}
