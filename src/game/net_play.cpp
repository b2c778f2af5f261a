/*
 * Runs a race between machines as the game's session. Opening makes the socket and either a host
 * or a guest, and from then on the game's loop drives everything through the session calls. The
 * first NextFrame of a pass takes in datagrams, moves the lobby, the set-up or the ending along
 * and hands over this player's inputs; later calls only take race frames. Stepped gives the
 * session a digest after each frame, and ShowsUnmoved, at the end of the pass, sends what is
 * waiting or tears the session down. One clock reading, passNow, serves the whole pass.
 */
#include "game/net_play.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/media.h"
#include "formats/bmp.h"
#include "game/game.h"
#include "hud/lobby_panel.h"
#include "net/autopilot.h"
#include "net/guest.h"
#include "net/host.h"
#include "net/socket.h"
#include "platform/net.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "village/replay_village.h"
#include "village/shipped.h"
#include "village/village_map.h"

namespace {

// The most frames one pass of the game's loop steps: a machine that fell behind catches up
// over a few passes, drawing between.
constexpr int kFramesPerPass = 8;

float Clamp1(float v) {
    // A NaN fails both range tests and also v == v, so it becomes 0; 1.7 becomes 1 and -3 becomes
    // -1.
    return v > 1 ? 1 : (v < -1 ? -1 : (v == v ? v : 0));
}

// The map of the host's village: the one chosen here, or a shipped or player's village of the
// same digest.
bool FindMap(uint64_t digest, RgbImage& map) {
    // A chosen map with another digest may already have been read into map here, so callers use it
    // only when the result is true.
    if (ReadChosenVillageMap(map) && MapDigest(map) == digest) {
        return true;
    }
    GameFolders folders;
    return CurrentGameFolders(folders) && FindReplayVillage(folders, digest, map, nullptr);
}

} // namespace

struct NetPlay : RaceSession {
    uint32_t MillisecondsUntilFrame(const Game&) const override {
        return 2; // datagrams do not wake the message wait: look again soon
    }
    bool NextFrame(Game& game, int n, FrameInputs& in) override;
    void Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) override;
    bool ShowsUnmoved(Game& game, int framesRun) override;
    // The session's frames of this pass, after the datagrams, the lobby and the own van's
    // inputs.
    void BeginPass(Game& game);
    void LookAfterVillage();
    void PrintLobby();

    // Owned: CloseNetPlay closes it, after the session's farewell has gone out through the sender.
    plat::UdpSocket* socket = nullptr;
    SocketSender sender;
    // One of the two, and the session it is.
    std::unique_ptr<NetHost> host;
    std::unique_ptr<NetGuest> guest;
    NetSession* session = nullptr;
    NetPlayOptions options;
    NetAutopilot pilot;
    // The race was installed. It decides whether inputs are read, whether the lobby is drawn and
    // how the program goes on after the end.
    bool setUp = false;
    // The taken vans as last printed, bit v for van v. All eight bits are set at first, so a lobby
    // with any bit clear gets printed.
    uint8_t lobbyShown = 0xFF;
    uint32_t lastDrawn = 0;
    uint32_t passNow = 0; // the clock of this pass of the game's loop
    // Set in BeginPass but acted on in ShowsUnmoved, because the object cannot be deleted while
    // its own NextFrame is still running.
    bool ended = false;
    bool villageLooked = false, villageKept = false;
    uint32_t noticeSeen = 0; // the session's count of notices when one last came
    uint32_t noticeAt = 0;
    uint8_t datagram[2048];
};

NetPlay* OpenNetPlay(const NetPlayOptions& options, char* why, size_t whyCapacity) {
    auto* play = new NetPlay;
    play->options = options;
    play->socket = OpenRaceSocket(options.host ? options.port : 0);
    if (!play->socket) {
        std::snprintf(why, whyCapacity, "No network port %u could be opened.",
                      options.host ? options.port : 0);
        // There is no socket or session yet, so a plain delete is enough; later failures go
        // through CloseNetPlay, which closes the socket too.
        delete play;
        return nullptr;
    }
    play->sender.socket = play->socket;
    const uint32_t now = ClockMilliseconds();
    if (options.host) {
        NetRaceSetup setup;
        RgbImage map;
        char chosen[kPathCapacity] = "";
        if (!ReadChosenVillageMap(map, chosen)) {
            std::snprintf(why, whyCapacity, "The village's map cannot be read.");
            CloseNetPlay(play);
            return nullptr;
        }
        setup.mapDigest = MapDigest(map);
        std::vector<uint8_t> bytes;
        // Failing to read the file within the size limit does not stop the hosting: the village is
        // then just not offered to guests.
        const bool offered = ReadWholeFile(chosen, kNetMapMaxBytes, bytes) == FileReadResult::Ok;
        // The product wraps at 32 bits, and the odd factor keeps seeds from different milliseconds
        // different: 1 gives 2654435762 and 2 gives 1013904227.
        setup.seed = now * 2654435761u + 1;
        setup.options = RaceOptionsOf(game.race);
        NetSecret secret;
        if (!DrawNetSecret(secret)) {
            std::snprintf(why, whyCapacity, "This system gives no secure random numbers.");
            CloseNetPlay(play);
            return nullptr;
        }
        play->host = std::make_unique<NetHost>();
        play->session = play->host.get();
        play->host->Host(setup, options.name[0] ? options.name : "host", now, secret, options.code);
        if (offered) {
            play->host->OfferVillage(bytes.data(), bytes.size());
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
        play->guest = std::make_unique<NetGuest>();
        play->session = play->guest.get();
        play->guest->Join(host, options.name[0] ? options.name : "guest", now, options.code);
    }
    // Set last, so that no failure above leaves the game pointing at a deleted session.
    game.session = play;
    return play;
}

const char* NetPlayNotice(NetPlay& play) {
    constexpr uint32_t kNoticeMs = 4000;
    // Zero means no notice has come yet. The unsigned difference holds when the clock wraps:
    // noticed at 4294967000 and asked at 704, the age is 1000 ms.
    if (play.noticeSeen == 0 || ClockMilliseconds() - play.noticeAt > kNoticeMs) {
        return nullptr;
    }
    return play.session->notice();
}

void CloseNetPlay(NetPlay* play) {
    if (!play) {
        return;
    }
    // The session is null when opening failed before a host or guest was made. Leave needs the
    // socket, so it comes before the close.
    if (play->session != nullptr) {
        play->session->Leave(play->sender, ClockMilliseconds());
    }
    plat::CloseUdpSocket(play->socket);
    delete play;
}

// The race as every player's machine sets it up from the host's seed and village.
static bool SetUpNetworkRace(Game& g, NetPlay& play) {
    RgbImage map;
    if (!FindMap(play.session->setup().mapDigest, map)) {
        return false;
    }
    RaceSetup setup;
    setup.seed = play.session->setup().seed;
    setup.options = play.session->setup().options;
    // The start clock comes from the network code and not from this machine's own clock, since the
    // same race needs the same start clock everywhere.
    setup.startNow = NetStartNow();
    setup.followedVan = play.session->localVan();
    if (!g.InstallRace(&map, setup)) {
        return false;
    }
    // InstallRace prepares the replay's head, so recording begins after it. If the recorder does
    // not open, the race goes on unrecorded.
    if (g.replayRecorder.Open()) {
        g.replayRecorder.Begin(g.replayHeader, g.race);
    }
    return true;
}

// The lobby on the HUD's panel: who has joined, and what starts the race.
static void DrawLobby(Game& g, NetPlay& play) {
    if (g.views[0].panel == nullptr || !g.views[0].panel->dc) {
        return;
    }
    const NetSession& session = *play.session;
    LobbyPanel lobby;
    lobby.stage = session.state() == NetState::Joining ? LobbyPanel::Stage::Joining
                  : session.hosting()                  ? LobbyPanel::Stage::Hosting
                                                       : LobbyPanel::Stage::Waiting;
    lobby.address = play.options.address;
    lobby.players = session.players();
    for (int v = 0; v < kVehicleCount; ++v) {
        // Taken vans of 5, binary 101, name vans 0 and 2; the others stay null.
        lobby.names[v] = session.vansTaken() & (1u << v) ? session.nameOf(v).text : nullptr;
    }
    lobby.notice = NetPlayNotice(play);
    DrawLobbyPanel(*g.views[0].panel, lobby);
}

// A guest without the host's village asks for it and keeps it.
void NetPlay::LookAfterVillage() {
    // Called on every pass a guest spends in the lobby: the first looks for the village here, the
    // later ones wait for it to arrive.
    const uint64_t digest = session->setup().mapDigest;
    if (!villageLooked) {
        villageLooked = true;
        RgbImage map;
        if (FindMap(digest, map)) {
            guest->HaveVillage();
        } else {
            guest->AskForVillage();
        }
        return;
    }
    size_t size = 0;
    const uint8_t* received = guest->ReceivedVillage(&size);
    if (received && !villageKept) {
        // Set before the attempt, so a village that is refused is not tried again on the next
        // pass.
        villageKept = true;
        if (options.keepVillage && options.keepVillage(received, size, digest)) {
            std::fprintf(stderr, "trolvan: the host's village came and is kept\n");
            guest->HaveVillage();
        } else {
            session->End("The host's village cannot be raced here.");
        }
    }
}

// Who is in the lobby, on standard error whenever it changes.
void NetPlay::PrintLobby() {
    lobbyShown = session->vansTaken();
    std::fprintf(stderr, "trolvan: lobby:");
    for (int v = 0; v < kVehicleCount; ++v) {
        if (lobbyShown & (1u << v)) {
            std::fprintf(stderr, " %d %s", v + 1, session->nameOf(v).text);
        }
    }
    std::fprintf(stderr, "\n");
}

void NetPlay::BeginPass(Game& g) {
    const uint32_t now = ClockMilliseconds();
    passNow = now;
    NetSession& session = *this->session;
    // Datagrams come first, so that the state tests below work on this pass's news.
    ReceiveWaiting(socket, session, now, datagram, sizeof datagram);
    if (session.noticeCount() != noticeSeen) {
        noticeSeen = session.noticeCount();
        noticeAt = now;
        std::fprintf(stderr, "trolvan: %s\n", session.notice());
    }
    if (guest && session.state() == NetState::Lobby) {
        LookAfterVillage();
    }
    if (host && session.state() == NetState::Lobby) {
        // A startWhen of 0 or 1 leaves the start to Enter; with 3, the third player is enough.
        // Either way the start waits until the guests have the village.
        const bool enough = options.startWhen > 1 && session.players() >= options.startWhen;
        if ((g.keys[kKeyEnter] || enough) && host->GuestsHaveVillage()) {
            g.keys[kKeyEnter] = 0;
            host->Start(now);
        }
    }
    if (session.vansTaken() != lobbyShown && session.state() == NetState::Lobby) {
        PrintLobby();
    }
    if (session.state() == NetState::Racing && !setUp) {
        setUp = SetUpNetworkRace(g, *this);
        if (!setUp) {
            session.End("This machine does not have the host's village.");
        } else {
            std::fprintf(stderr, "trolvan: the network race starts: van %d\n",
                         session.localVan() + 1);
        }
    }
    // Tested after the steps that can call End, so that an ending made in this pass can be handled
    // in it.
    if (session.state() == NetState::Ended) {
        // Datagrams can be lost, so the closing ones are flushed several times.
        for (int i = 0; i < kNetClosingFlushes; ++i) {
            session.Flush(now, sender);
        }
        std::fprintf(stderr, "trolvan: %s\n", session.message());
        if (!g.simulateOnly) {
            plat::ShowMessageBox(session.message(), "Trolvan Races - network race",
                                 plat::MessageKind::Problem);
        }
        g.FinishReplay();
        g.replayRecorder.Stop();
        // A race that was set up ends the program, with 3 if it went out of step and 0 otherwise;
        // one that never got that far returns to the launcher.
        if (setUp) {
            g.endWithCode = session.desyncFrame() != 0 ? 3 : 0;
        } else {
            g.backToLauncher = true;
        }
        ended = true;
        return;
    }
    // Until the race is set up these stay at their defaults, but Update still runs, in the lobby
    // too.
    NetControls own;
    if (setUp) {
        const int van = g.views[0].followedVan;
        if (options.autopilot) {
            own = pilot.Drive(g.race, van);
        } else {
            // The step is the network race's fixed frame length in seconds, whatever time the pass
            // really took.
            g.controls.Drive(g.keys, sizeof(g.keys), g.joystick, g.race.vehicleSpeed[van],
                             kNetFrameMs * 0.001f, g.playerSteer, g.playerThrottle);
            own = {Clamp1(g.playerSteer), Clamp1(g.playerThrottle)};
        }
    }
    session.Update(now, own);
}

bool NetPlay::NextFrame(Game& g, int n, FrameInputs& in) {
    if (n == 0) {
        BeginPass(g);
    }
    // Frames 0 to 7 of a pass can run. The limit is tested before the session is asked, so no
    // frame is taken from it and then dropped.
    return !ended && n < kFramesPerPass && session->NextFrame(passNow, in);
}

void NetPlay::Stepped(Game& g, const FrameInputs&, int32_t) {
    session->Stepped(RaceDigest(g.race));
}

bool NetPlay::ShowsUnmoved(Game& g, int framesRun) {
    if (ended) {
        // The race is over: the game ends after this frame, with no session.
        g.session = nullptr;
        g.netPlay = nullptr;
        // This deletes the object itself: the game's pointers are cleared before it, and no member
        // may be touched after it.
        CloseNetPlay(this);
        return false;
    }
    // Sent after the pass's frames, so that their digests can go out in the same pass.
    session->Flush(passNow, sender);
    if (g.simulateOnly) {
        return false;
    }
    if (framesRun > 0) {
        return true;
    }
    // With no race yet, the lobby is redrawn about ten times a second at most, though passes come
    // far more often.
    if (!setUp && passNow - lastDrawn > 100) {
        lastDrawn = passNow;
        DrawLobby(g, *this);
        return true;
    }
    return false;
}
