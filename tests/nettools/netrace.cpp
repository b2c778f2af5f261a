// trolvan_netrace: one player of a network race without a window, for the end-to-end tests
// of both builds. It runs the game's own session and race, drives its van with a scripted
// driver, and prints what the race came to: the result, and each van's place (as every
// player's race information shows it) with its laps.
//
//   trolvan_netrace --host PORT [--start-when N] [OPTIONS]
//   trolvan_netrace --join ADDRESS:PORT [OPTIONS]
// OPTIONS:
//   --seed N          the race's seed (host; 4242)
//   --frame-ms N      a frame is due every N ms instead of 30 (all players the same)
//   --replay FILE     writes this machine's replay of the race
//   --vanish-at N     quits without a word once frame N is stepped
//   --map FILE        the host races this village's map (otherwise today's), and gives it to
//                     guests that do not have it
//   --say-at N        prints "at frame N" once frame N is stepped (for a test to kill it)
//   --ipv4            an IPv4 socket (otherwise IPv6, which takes IPv4 too)
//   --limit S         gives up after S seconds (120)
//   --frames N        stops after frame N as if the race had been won there (figures)
//   --mouse           a hand on a mouse: the autopilot's controls stir a little every frame,
//                     the busiest input a replay records
//   --code WORD       the race code (the host's, or the one the guest gives)
//   --name NAME       the player's name
// Exit codes: 0 the race was raced to its winner; 3 the race ended before (the reason on
// standard error); 2 the command line or the village.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/maths.h"
#include "core/media.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "hud/standings.h"
#include "net/autopilot.h"
#include "net/guest.h"
#include "net/host.h"
#include "net/socket.h"
#include "platform/net.h"
#include "replay/replay.h"
#include "village/shipped.h"
#include "village/village_map.h"

namespace {

// Indexed by van number, so the order must match the numbers the race gives its vans: a winner of
// 2 prints "yellow".
constexpr const char* kColours[kVehicleCount] = {"blue", "green", "yellow", "purple"};

// Looks for the village by the digest of its picture, not by its name, reading the shipped maps in
// turn until one matches. Each map read overwrites `map`, so after false it may hold some other
// village and must not be raced on.
bool FindMap(uint64_t digest, RgbImage& map) {
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        return false;
    }
    for (const ShippedVillage& village : kShippedVillages) {
        char path[kPathCapacity];
        if (ShippedVillagePath(folders, village, path) && ReadBmpFile(path, map) == BmpResult::Ok &&
            MapDigest(map) == digest) {
            return true;
        }
    }
    return false;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: trolvan_netrace --host PORT [--start-when N] | --join ADDRESS:PORT "
                 "[--seed N] [--frame-ms N] [--replay FILE] [--vanish-at N] [--ipv4] "
                 "[--limit S] [--frames N] [--mouse] [--code WORD] [--name NAME] [--say-at N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long hostPort = -1;
    const char* joinAddress = nullptr;
    long startWhen = 2, seed = 4242, frameMs = kNetFrameMs, vanishAt = -1, limit = 120;
    long stopAt = -1, sayAt = -1;
    const char* replayPath = nullptr;
    const char* code = "";
    const char* mapPath = nullptr;
    const char* name = nullptr;
    int family = 6;
    bool mouse = false;
    uint32_t stir = 0;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--host") && more) {
            hostPort = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--join") && more) {
            joinAddress = argv[++i];
        } else if (!std::strcmp(argv[i], "--start-when") && more) {
            startWhen = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--seed") && more) {
            seed = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--frame-ms") && more) {
            frameMs = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--replay") && more) {
            replayPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--vanish-at") && more) {
            vanishAt = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--limit") && more) {
            limit = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--say-at") && more) {
            sayAt = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--frames") && more) {
            stopAt = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--map") && more) {
            mapPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--code") && more) {
            code = argv[++i];
        } else if (!std::strcmp(argv[i], "--name") && more) {
            name = argv[++i];
        } else if (!std::strcmp(argv[i], "--ipv4")) {
            family = 4;
        } else if (!std::strcmp(argv[i], "--mouse")) {
            mouse = true;
        } else {
            return Usage();
        }
    }
    if ((hostPort < 0) == (joinAddress == nullptr) || hostPort > 65535 || frameMs < 1 ||
        startWhen < 1 || startWhen > kVehicleCount) {
        return Usage();
    }
    plat::UdpSocket* socket =
        plat::OpenUdpSocket(static_cast<uint16_t>(hostPort < 0 ? 0 : hostPort), family);
    if (!socket) {
        std::fprintf(stderr, "trolvan_netrace: no UDP socket on port %ld\n", hostPort);
        return 2;
    }
    SocketSender sender;
    sender.socket = socket;
    // One of the two, and the session it is.
    std::unique_ptr<NetHost> hostSide;
    std::unique_ptr<NetGuest> guestSide;
    if (hostPort >= 0) {
        hostSide = std::make_unique<NetHost>();
    } else {
        guestSide = std::make_unique<NetGuest>();
    }
    NetSession* session = hostSide ? static_cast<NetSession*>(hostSide.get()) : guestSide.get();
    session->SetFramePeriod(static_cast<uint32_t>(frameMs));
    const auto race = std::make_unique<Race>();
    const auto result = std::make_unique<FrameResult>();
    const auto standings = std::make_unique<RaceStandings>();
    ReplayRecorder recorder;
    recorder.Open();
    ReplayHeader header;
    RgbImage map;

    const uint32_t began = ClockMilliseconds();
    if (hostPort >= 0) {
        char path[kPathCapacity];
        if (!mapPath && MakeMediaPath(path, kMapFile)) {
            mapPath = path;
        }
        std::vector<uint8_t> mapBytes;
        if (!mapPath || ReadWholeFile(mapPath, kNetMapMaxBytes, mapBytes) != FileReadResult::Ok ||
            ReadBmp(mapBytes.data(), mapBytes.size(), map) != BmpResult::Ok) {
            std::fprintf(stderr, "trolvan_netrace: no map to race\n");
            return 2;
        }
        NetRaceSetup setup;
        setup.mapDigest = MapDigest(map);
        setup.seed = static_cast<uint32_t>(seed);
        NetSecret secret;
        if (!DrawNetSecret(secret)) {
            std::fprintf(stderr, "trolvan_netrace: no secure random source\n");
            return 2;
        }
        hostSide->Host(setup, name ? name : "host", began, secret, code);
        hostSide->OfferVillage(mapBytes.data(), mapBytes.size());
        plat::NetAddress mine[8];
        const int count = plat::ListLocalAddresses(mine, 8);
        std::printf("addresses");
        for (int i = 0; i < count; ++i) {
            char text[plat::kNetAddressText];
            mine[i].port = static_cast<uint16_t>(hostPort);
            FormatNetAddress(mine[i], text, sizeof text);
            std::printf(" %s", text);
        }
        std::printf("\n");
        std::fflush(stdout);
    } else {
        plat::NetAddress host;
        if (!plat::ResolveAddress(joinAddress, 0, host)) {
            std::fprintf(stderr, "trolvan_netrace: cannot resolve %s\n", joinAddress);
            return 2;
        }
        guestSide->Join(host, name ? name : "guest", began, code);
    }

    NetAutopilot pilot;
    bool setUp = false, finished = false;
    int winner = -1;
    float finishTime = 0;
    uint32_t finishedAt = 0, raceBegan = 0;
    uint8_t players = 0;
    uint32_t noticesSeen = 0;
    bool villageLooked = false;
    uint8_t buffer[2048];
    for (;;) {
        const uint32_t now = ClockMilliseconds();
        if (now - began > static_cast<uint32_t>(limit) * 1000u) {
            std::fprintf(stderr, "trolvan_netrace: no finish within %ld s\n", limit);
            return 3;
        }
        ReceiveWaiting(socket, *session, now, buffer, sizeof buffer);
        if (session->noticeCount() != noticesSeen) {
            noticesSeen = session->noticeCount();
            std::printf("notice %s\n", session->notice());
            std::fflush(stdout);
        }
        // A guest without the host's village asks for it, and races it once its digest agrees.
        if (guestSide && session->state() == NetState::Lobby) {
            size_t got = 0;
            const uint8_t* received = guestSide->ReceivedVillage(&got);
            if (!villageLooked) {
                villageLooked = true;
                if (FindMap(session->setup().mapDigest, map)) {
                    guestSide->HaveVillage();
                } else {
                    guestSide->AskForVillage();
                }
            } else if (received && MapDigest(map) != session->setup().mapDigest) {
                if (ReadBmp(received, got, map) == BmpResult::Ok &&
                    MapDigest(map) == session->setup().mapDigest) {
                    std::printf("village received %zu bytes\n", got);
                    std::fflush(stdout);
                    guestSide->HaveVillage();
                } else {
                    session->End("The host's village did not come whole.");
                }
            }
        }
        if (hostSide && session->state() == NetState::Lobby && session->players() >= startWhen &&
            hostSide->GuestsHaveVillage()) {
            hostSide->Start(now);
        }
        if (session->state() == NetState::Racing && !setUp) {
            if (!session->hosting() && MapDigest(map) != session->setup().mapDigest) {
                session->End("This machine does not have the host's village.");
            } else {
                SeedRandom(session->setup().seed);
                LoadRaceShapes(*race);
                race->DrawDriverRanges();
                race->BuildTrackFromImage(&map);
                ApplyRaceOptions(session->setup().options, *race);
                race->Reset(NetStartNow());
                standings->Reset(*race);
                header.mapDigest = MapDigest(map);
                header.seed = session->setup().seed;
                recorder.Begin(header, *race);
                setUp = true;
                raceBegan = now;
                stir = static_cast<uint32_t>(session->localVan()) * 7919u + 1u;
                std::printf("van %d players %u\n", session->localVan(), session->vansTaken());
                std::fflush(stdout);
            }
        }
        if (session->state() == NetState::Ended) {
            std::fprintf(stderr, "trolvan_netrace: %s\n", session->message());
            for (int i = 0; i < kNetClosingFlushes; ++i) {
                session->Flush(now, sender);
            }
            return 3;
        }
        NetControls controls = setUp ? pilot.Drive(*race, session->localVan()) : NetControls{};
        if (mouse) {
            // One to three pixels either way on a 640 x 480 window, as a hand never holds still.
            stir = stir * 1664525u + 1013904223u;
            const float dx = static_cast<float>(static_cast<int>((stir >> 20) % 7) - 3) / 320.0f;
            const float dy = static_cast<float>(static_cast<int>((stir >> 12) % 5) - 2) / 240.0f;
            controls.steer = std::fmax(-1.0f, std::fmin(1.0f, controls.steer + dx));
            controls.throttle = std::fmax(-1.0f, std::fmin(1.0f, controls.throttle + dy));
        }
        session->Update(now, controls);
        FrameInputs in;
        for (int k = 0; !finished && k < 32 && session->NextFrame(now, in); ++k) {
            race->Step(in, *result);
            standings->Update(*race, *result);
            session->Stepped(RaceDigest(*race));
            recorder.Record(in, *race);
            players |= in.playerVans;
            for (int e = 0; e < result->eventCount; ++e) {
                if (result->events[e].kind == RaceEventKind::Won) {
                    winner = result->events[e].van;
                    finishTime = result->events[e].seconds;
                    finished = true;
                    finishedAt = now;
                }
            }
            if (stopAt >= 0 && session->nextFrame() >= static_cast<uint32_t>(stopAt)) {
                finished = true;
                finishedAt = now;
            }
            if (sayAt >= 0 && session->nextFrame() == static_cast<uint32_t>(sayAt)) {
                std::printf("at frame %ld\n", sayAt);
                std::fflush(stdout);
            }
            if (vanishAt >= 0 && session->nextFrame() >= static_cast<uint32_t>(vanishAt)) {
                std::printf("vanished at frame %u\n", session->nextFrame());
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        session->Flush(now, sender);
        recorder.MakeRoom(); // between frames, as the game does
        if (finished) {
            // The host waits until every guest has the last frame; a guest acknowledges it.
            const bool done =
                hostSide ? hostSide->PeersHaveFrames(session->nextFrame()) : now - finishedAt > 300;
            if (done || now - finishedAt > 3000) {
                break;
            }
        }
        plat::WaitForDatagram(socket, 1);
    }
    const uint32_t ended = ClockMilliseconds();
    std::printf("result %s %.2f frame %u digest %016" PRIx64 "\n",
                winner >= 0 ? kColours[winner] : "none", finishTime, session->nextFrame(),
                RaceDigest(*race));
    std::printf("places %d %d %d %d laps %d %d %d %d\n", standings->place[0], standings->place[1],
                standings->place[2], standings->place[3], race->lapCount[0], race->lapCount[1],
                race->lapCount[2], race->lapCount[3]);
    std::printf("players %u delay %u frames round-trip %u ms\n", players | 1u,
                session->inputDelay(), guestSide ? guestSide->roundTripMs() : 0u);
    const NetStats& stats = session->stats();
    const double seconds = (ended - raceBegan) / 1000.0;
    std::printf("sent %u packets %u bytes in %.1f s received %u dropped %u\n", stats.packetsSent,
                stats.bytesSent, seconds, stats.packetsReceived, stats.packetsDropped);
    if (replayPath) {
        Replay replay;
        recorder.Finish(replay);
        const std::vector<uint8_t> bytes = EncodeReplay(replay);
        std::FILE* file = std::fopen(replayPath, "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "trolvan_netrace: cannot write %s\n", replayPath);
        }
    }
    std::fflush(stdout);
    plat::CloseUdpSocket(socket);
    return 0;
}
