// Lockstep over a simulated link, in-process and deterministic: a host and its guests race the
// same race frame for frame through loss and delay, the input delay follows the round trip, a
// silent guest is taken over on every machine at the same frame without the others waiting,
// packets changed on the way are not obeyed, and a race that goes out of step ends on both
// with the frame named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "net/guest.h"
#include "net/host.h"
#include "replay/replay.h"

namespace {

plat::NetAddress AddressOf(int n) {
    plat::NetAddress a;
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = static_cast<uint8_t>(n + 1);
    a.port = static_cast<uint16_t>(4000 + n);
    return a;
}

// Datagrams in flight between the nodes, dropped and delayed by a generator of its own.
struct Link {
    struct Datagram {
        uint32_t due;
        plat::NetAddress from, to;
        std::vector<uint8_t> bytes;
    };
    std::vector<Datagram> flying;
    uint32_t random = 12345;
    int lossPercent = 0;
    uint32_t delayMs = 0, jitterMs = 0;
    uint32_t now = 0;
    // Sees every datagram put on the link, and may change it or add to `added`.
    std::function<void(Datagram&, std::vector<Datagram>& added)> tamper;
    uint32_t Next() {
        random = random * 1103515245u + 12345u;
        return random >> 16;
    }
};

struct LinkSender : NetSender {
    Link* link;
    plat::NetAddress self;
    bool silent = false; // a machine that vanished
    void Send(const plat::NetAddress& to, const uint8_t* data, size_t size) override {
        if (silent || static_cast<int>(link->Next() % 100) < link->lossPercent) {
            return;
        }
        uint32_t delay = link->delayMs;
        if (link->jitterMs > 0) {
            delay = delay - link->jitterMs + link->Next() % (2 * link->jitterMs + 1);
        }
        Link::Datagram d{link->now + delay, self, to, {data, data + size}};
        std::vector<Link::Datagram> added;
        if (link->tamper) {
            link->tamper(d, added);
        }
        link->flying.push_back(d);
        link->flying.insert(link->flying.end(), added.begin(), added.end());
    }
};

RgbImage GameMap() {
    RgbImage map;
    EXPECT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    return map;
}

struct Node {
    NetHost host;   // node 0's side
    NetGuest guest; // every other node's
    bool hosts = false;
    NetSession& session() { return hosts ? static_cast<NetSession&>(host) : guest; }
    const NetSession& session() const {
        return hosts ? static_cast<const NetSession&>(host) : guest;
    }
    LinkSender sender;
    Race race;
    FrameResult result;
    bool raceSetUp = false;
    uint32_t frames = 0;
    uint8_t playerVansSeen = 0;
    uint32_t lastStepAt = 0, longestGapMs = 0; // between frames stepped, in the link's time
    std::vector<uint64_t> digests;             // after every frame
    std::vector<uint8_t> vansByFrame;

    void SetUpRace(const RgbImage& map) {
        SeedRandom(session().setup().seed);
        LoadRaceShapes(race);
        race.DrawDriverRanges();
        race.BuildTrackFromImage(&map);
        ApplyRaceOptions(session().setup().options, race);
        race.Reset(NetStartNow());
        raceSetUp = true;
    }
};

constexpr uint32_t kNoStart = 0xFFFFFFFFu;

// Runs the nodes (node 0 hosts) on the link for ms of simulated time, 5 ms a tick.
void RunLink(Link& link, std::vector<Node>& nodes, uint32_t ms, const RgbImage& map,
             uint32_t startAt = 3000) {
    const uint32_t end = link.now + ms;
    for (; link.now < end; link.now += 5) {
        for (size_t i = 0; i < link.flying.size();) {
            if (link.flying[i].due <= link.now) {
                const Link::Datagram d = link.flying[i];
                link.flying.erase(link.flying.begin() + static_cast<long>(i));
                for (Node& n : nodes) {
                    if (plat::SameAddress(n.sender.self, d.to) && !n.sender.silent) {
                        n.session().Receive(d.from, d.bytes.data(), d.bytes.size(), link.now);
                    }
                }
            } else {
                ++i;
            }
        }
        // The host starts once every node has joined (or at startAt, whoever has), unless
        // it is told not to.
        const uint8_t all = static_cast<uint8_t>((1u << nodes.size()) - 1);
        if (startAt != kNoStart && (link.now >= startAt || nodes[0].session().vansTaken() == all) &&
            nodes[0].session().state() == NetState::Lobby) {
            nodes[0].host.Start(link.now);
        }
        for (Node& n : nodes) {
            if (n.sender.silent) {
                continue;
            }
            // Each player's own controls, from its own frame count: what varies is enough.
            const float t = static_cast<float>(n.session().nextFrame()) * 0.05f +
                            static_cast<float>(n.session().localVan());
            n.session().Update(link.now, {std::sin(t), 0.6f + 0.4f * std::cos(t)});
            if (n.session().state() == NetState::Racing && !n.raceSetUp) {
                n.SetUpRace(map);
            }
            FrameInputs in;
            for (int k = 0; k < 8 && n.session().NextFrame(link.now, in); ++k) {
                n.race.Step(in, n.result);
                n.session().Stepped(RaceDigest(n.race));
                n.digests.push_back(RaceDigest(n.race));
                n.vansByFrame.push_back(static_cast<uint8_t>(in.playerVans | 1));
                n.playerVansSeen |= in.playerVans;
                if (n.frames > 0 && link.now - n.lastStepAt > n.longestGapMs) {
                    n.longestGapMs = link.now - n.lastStepAt;
                }
                n.lastStepAt = link.now;
                ++n.frames;
            }
            n.session().Flush(link.now, n.sender);
        }
    }
}

std::vector<Node> MakeNodes(Link& link, int count) {
    std::vector<Node> nodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        nodes[i].sender.link = &link;
        nodes[i].sender.self = AddressOf(i);
    }
    NetRaceSetup setup;
    setup.seed = 4242;
    NetSecret secret;
    secret.session = 0x2468ACE1u;
    secret.key[3] = 42;
    nodes[0].hosts = true;
    nodes[0].host.Host(setup, "host", 0, secret);
    const char* names[] = {"", "Åsa", "Zoë", "Núñez"};
    for (int i = 1; i < count; ++i) {
        nodes[i].guest.Join(AddressOf(0), names[i], 0);
    }
    return nodes;
}

// The frames every node stepped agree digest for digest.
void ExpectSameRace(const std::vector<Node>& nodes) {
    for (size_t i = 1; i < nodes.size(); ++i) {
        const size_t n = std::min(nodes[0].digests.size(), nodes[i].digests.size());
        ASSERT_GT(n, 0u);
        for (size_t f = 0; f < n; ++f) {
            ASSERT_EQ(nodes[0].digests[f], nodes[i].digests[f]) << "node " << i << " frame " << f;
            ASSERT_EQ(nodes[0].vansByFrame[f], nodes[i].vansByFrame[f]) << "frame " << f;
        }
    }
}

TEST(NetLockstep, GuestsRaceTheHostsRaceThroughLossAndDelay) {
    const RgbImage map = GameMap();
    struct Case {
        int loss;
        uint32_t delay, jitter;
    };
    for (const Case c : {Case{0, 0, 0}, Case{10, 30, 10}, Case{30, 75, 20}}) {
        Link link;
        link.lossPercent = c.loss;
        link.delayMs = c.delay;
        link.jitterMs = c.jitter;
        std::vector<Node> nodes = MakeNodes(link, 3);
        RunLink(link, nodes, 12000, map);
        SCOPED_TRACE(c.loss);
        for (const Node& n : nodes) {
            EXPECT_EQ(n.session().state(), NetState::Racing) << n.session().message();
        }
        // The guests' vans in the order their joins arrived.
        EXPECT_EQ(nodes[1].session().localVan() + nodes[2].session().localVan(), 3);
        // Most of the 12 s raced (the start waits for the guests), on every machine.
        EXPECT_GT(nodes[0].frames, 250u);
        EXPECT_GT(nodes[2].frames, nodes[0].frames - 20);
        EXPECT_EQ(nodes[0].playerVansSeen, 0x06);
        ExpectSameRace(nodes);
        // The players' own controls moved their vans: they are not the computer's.
        EXPECT_NE(nodes[0].race.steerInput[1], nodes[0].race.steerInput[2]);
    }
}

TEST(NetLockstep, InputDelayFollowsTheRoundTrip) {
    const RgbImage map = GameMap();
    struct Case {
        uint32_t oneWayMs;
        uint32_t fewest, most;
    };
    // Two frames, and one per 30 ms there and back.
    for (const Case c : {Case{0, 2, 3}, Case{30, 4, 5}, Case{75, 7, 8}}) {
        Link link;
        link.delayMs = c.oneWayMs;
        std::vector<Node> nodes = MakeNodes(link, 2);
        RunLink(link, nodes, 4000, map);
        const NetGuest& guest = nodes[1].guest;
        EXPECT_GE(guest.inputDelay(), c.fewest) << c.oneWayMs;
        EXPECT_LE(guest.inputDelay(), c.most) << c.oneWayMs;
        EXPECT_NEAR(static_cast<double>(guest.roundTripMs()), 2.0 * c.oneWayMs, 12.0);
        EXPECT_EQ(nodes[0].session().inputDelay(), kNetHostDelayFrames);
    }
}

TEST(NetLockstep, ASilentGuestIsTakenOverOnEveryMachineAndNobodyWaits) {
    const RgbImage map = GameMap();
    Link link;
    link.delayMs = 20;
    std::vector<Node> nodes = MakeNodes(link, 3);
    RunLink(link, nodes, 3000, map);
    ASSERT_EQ(nodes[0].session().playerVans(), 0x07);
    // Vans in the order the joins came in; the lobby said who came last.
    const int gone = nodes[2].session().localVan(), stays = nodes[1].session().localVan();
    const uint8_t left = static_cast<uint8_t>(0x07 & ~(1u << gone));
    char said[96];
    std::snprintf(said, sizeof said, "%s joined.", gone > stays ? "Zoë" : "Åsa");
    EXPECT_STREQ(nodes[0].session().notice(), said);
    const uint32_t framesBefore = nodes[1].frames;
    nodes[1].longestGapMs = 0;
    nodes[2].sender.silent = true; // vanishes without a word
    RunLink(link, nodes, 4000, map);
    EXPECT_EQ(nodes[0].session().playerVans(), 0x07); // 5 s have not passed
    // The others raced on at the race's pace: its last inputs stood in for the silent one's.
    EXPECT_GT(nodes[1].frames - framesBefore, 4000u / kNetFrameMs - 10);
    EXPECT_LE(nodes[1].longestGapMs, 300u);
    EXPECT_GT(nodes[0].session().stats().inputsRepeated, 100u);
    RunLink(link, nodes, 3000, map);
    EXPECT_EQ(nodes[0].session().playerVans(), left);
    EXPECT_EQ(nodes[1].session().playerVans(), left);
    EXPECT_EQ(nodes[1].session().state(), NetState::Racing);
    EXPECT_LE(nodes[1].longestGapMs, 300u);
    // Every machine still racing says who left and who drives the van now.
    std::snprintf(said, sizeof said, "Zoë left; the computer drives van %d.", gone + 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(nodes[i].session().notice(), said) << i;
    }
    const size_t n = std::min(nodes[0].digests.size(), nodes[1].digests.size());
    for (size_t f = 0; f < n; ++f) {
        ASSERT_EQ(nodes[0].digests[f], nodes[1].digests[f]) << f;
        ASSERT_EQ(nodes[0].vansByFrame[f], nodes[1].vansByFrame[f]) << f;
    }
    // The computer drives the van from the frame the host stopped waiting.
    EXPECT_EQ(nodes[1].vansByFrame.back(), left);

    // A guest that says it leaves is taken over at once.
    nodes[1].session().Leave(nodes[1].sender, link.now);
    RunLink(link, nodes, 300, map);
    EXPECT_EQ(nodes[0].session().playerVans(), 0x01);
    std::snprintf(said, sizeof said, "Åsa left; the computer drives van %d.", stays + 1);
    EXPECT_STREQ(nodes[0].session().notice(), said);
}

TEST(NetLockstep, OnlyFriendsWithTheCodeJoin) {
    const RgbImage map = GameMap();
    Link link;
    link.delayMs = 15;
    std::vector<Node> nodes = MakeNodes(link, 4);
    NetSecret secret;
    secret.session = 99;
    secret.key[0] = 7;
    nodes[0].host.Host(NetRaceSetup{}, "host", 0, secret, "kaffe");
    nodes[1].guest.Join(AddressOf(0), "nocode", 0);
    nodes[2].guest.Join(AddressOf(0), "wrong", 0, "kaffee");
    nodes[3].guest.Join(AddressOf(0), "friend", 0, "kaffe");
    // The friend's Joins as others would send them again: from an address of their own (which
    // never hears the challenge), and to the host of another race.
    std::vector<Link::Datagram> joins;
    link.tamper = [&](Link::Datagram& d, std::vector<Link::Datagram>& added) {
        NetPacket p;
        if (plat::SameAddress(d.from, AddressOf(3)) &&
            DecodeNetPacket(d.bytes.data(), d.bytes.size(), p) && p.header.kind == NetKind::Join &&
            p.join.token != 0) {
            joins.push_back(d);
            Link::Datagram copied = d;
            copied.from = AddressOf(8);
            added.push_back(copied);
        }
    };
    RunLink(link, nodes, 1500, map, kNoStart);
    EXPECT_EQ(nodes[0].session().vansTaken(), 0x03) << "only the friend joined";
    EXPECT_EQ(nodes[3].session().state(), NetState::Lobby);
    EXPECT_EQ(nodes[1].session().state(), NetState::Ended);
    EXPECT_STREQ(nodes[1].session().message(), "The host's race asks for a code.");
    EXPECT_EQ(nodes[2].session().state(), NetState::Ended);
    EXPECT_STREQ(nodes[2].session().message(), "The race code is not the host's.");

    NetHost other;
    NetSecret otherSecret = secret;
    otherSecret.key[0] = 8;
    other.Host(NetRaceSetup{}, "other", 0, otherSecret, "kaffe");
    ASSERT_FALSE(joins.empty());
    for (const Link::Datagram& d : joins) {
        other.Receive(d.from, d.bytes.data(), d.bytes.size(), link.now);
    }
    EXPECT_EQ(other.vansTaken(), 0x01);
}

TEST(NetLockstep, AGuestWithoutTheVillageGetsItsMapFromTheHost) {
    const RgbImage map = GameMap();
    std::FILE* file = std::fopen("game-media/map.bmp", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(kNetMapMaxBytes + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_GT(bytes.size(), 8u * kNetMapPieceBytes);
    Link link;
    link.lossPercent = 20;
    link.delayMs = 30;
    link.jitterMs = 15;
    std::vector<Node> nodes = MakeNodes(link, 3);
    ASSERT_TRUE(nodes[0].host.OfferVillage(bytes.data(), bytes.size()));
    nodes[1].guest.HaveVillage();
    nodes[2].guest.AskForVillage();
    RunLink(link, nodes, 500, map, kNoStart);
    EXPECT_FALSE(nodes[0].host.GuestsHaveVillage());
    for (int i = 0; i < 40 && !nodes[2].guest.ReceivedVillage(nullptr); ++i) {
        RunLink(link, nodes, 250, map, kNoStart);
    }
    size_t size = 0;
    const uint8_t* got = nodes[2].guest.ReceivedVillage(&size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + size), bytes);
    nodes[2].guest.HaveVillage();
    RunLink(link, nodes, 1000, map, kNoStart);
    EXPECT_TRUE(nodes[0].host.GuestsHaveVillage());
    EXPECT_FALSE(nodes[0].host.OfferVillage(bytes.data(), kNetMapMaxBytes + 1));
}

// Changes the packets of one kind on the link, decoded, as an attacker on the way would.
std::function<void(Link::Datagram&, std::vector<Link::Datagram>&)>
Changing(NetKind kind, std::function<bool(NetPacket&)> change) {
    return [kind, change](Link::Datagram& d, std::vector<Link::Datagram>&) {
        NetPacket p;
        if (!DecodeNetPacket(d.bytes.data(), d.bytes.size(), p) || p.header.kind != kind ||
            !change(p)) {
            return;
        }
        uint8_t bytes[kNetMaxPacket];
        const size_t n = EncodeNetPacket(p, bytes, sizeof bytes);
        d.bytes.assign(bytes, bytes + n);
    };
}

TEST(NetLockstep, PacketsThatLieAreNotObeyed) {
    const RgbImage map = GameMap();
    struct Case {
        const char* what;
        std::function<void(Link::Datagram&, std::vector<Link::Datagram>&)> tamper;
    };
    int times = 0;
    const Case cases[] = {
        {"an acknowledgement of frames never sent", Changing(NetKind::Inputs,
                                                             [&](NetPacket& p) {
                                                                 p.inputs.ackedFrames += 200;
                                                                 return ++times == 40;
                                                             })},
        {"an acknowledgement of inputs never sent", Changing(NetKind::Frames,
                                                             [&](NetPacket& p) {
                                                                 p.frames.ackedInputs += 200;
                                                                 return ++times == 40;
                                                             })},
        {"frames after a gap in the host's numbering", Changing(NetKind::Frames,
                                                                [&](NetPacket& p) {
                                                                    p.frames.first += 3;
                                                                    return ++times % 7 == 0;
                                                                })},
        {"a flipped bit in the host's digest", Changing(NetKind::Frames,
                                                        [&](NetPacket& p) {
                                                            if (p.frames.digestFrame !=
                                                                2 * kNetDigestEvery) {
                                                                return false;
                                                            }
                                                            p.frames.digest ^= 1u << 9;
                                                            return ++times == 1;
                                                        })},
        {"a flipped bit in the guest's digest", Changing(NetKind::Inputs,
                                                         [&](NetPacket& p) {
                                                             if (p.inputs.digestFrame !=
                                                                 2 * kNetDigestEvery) {
                                                                 return false;
                                                             }
                                                             p.inputs.digest ^= 1u << 9;
                                                             return ++times == 1;
                                                         })},
        {"late duplicates of the host's packets",
         [](Link::Datagram& d, std::vector<Link::Datagram>& added) {
             Link::Datagram late = d;
             late.due += 2500;
             added.push_back(late);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        times = 0;
        Link link;
        link.delayMs = 10;
        std::vector<Node> nodes = MakeNodes(link, 2);
        RunLink(link, nodes, 1000, map);
        link.tamper = c.tamper;
        RunLink(link, nodes, 6000, map);
        for (const Node& n : nodes) {
            EXPECT_EQ(n.session().state(), NetState::Racing) << n.session().message();
        }
        // Raced on at the race's pace, alike, with the guest's own inputs.
        EXPECT_GT(nodes[1].frames, 6500u / kNetFrameMs);
        EXPECT_LE(nodes[1].longestGapMs, 300u);
        EXPECT_LE(nodes[1].session().inputDelay(), 3u);
        EXPECT_LT(nodes[0].session().stats().inputsRepeated, 20u);
        ExpectSameRace(nodes);
    }
}

// Guest 1 goes out of step; guest 2, still in step with the host, hears it from the host.
TEST(NetLockstep, ARaceOutOfStepEndsOnEveryMachineNamingTheFrame) {
    const RgbImage map = GameMap();
    Link link;
    link.delayMs = 10;
    std::vector<Node> nodes = MakeNodes(link, 3);
    RunLink(link, nodes, 2000, map);
    ASSERT_EQ(nodes[1].session().state(), NetState::Racing);
    ASSERT_EQ(nodes[2].session().state(), NetState::Racing);
    nodes[1].race.vehiclePosition[3].x += 0.5f; // what a different build would do
    RunLink(link, nodes, 3000, map);
    for (const Node& n : nodes) {
        EXPECT_EQ(n.session().state(), NetState::Ended);
        EXPECT_NE(std::strstr(n.session().message(), "out of step"), nullptr)
            << n.session().message();
    }
    const uint32_t frame = nodes[0].session().desyncFrame();
    EXPECT_EQ(frame % kNetDigestEvery, 0u);
    EXPECT_EQ(nodes[1].session().desyncFrame(), frame);
    EXPECT_EQ(nodes[2].session().desyncFrame(), frame);
    char named[32];
    std::snprintf(named, sizeof named, "frame %u", frame);
    EXPECT_NE(std::strstr(nodes[0].session().message(), named), nullptr);
    char told[96];
    std::snprintf(told, sizeof told, "The race went out of step at frame %u: it ends.", frame);
    EXPECT_STREQ(nodes[2].session().message(), told);
}

TEST(NetLockstep, StrangersAndLateComersChangeNothing) {
    const RgbImage map = GameMap();
    Link link;
    std::vector<Node> nodes = MakeNodes(link, 2);
    RunLink(link, nodes, 1500, map);
    const NetStats before = nodes[0].session().stats();
    // A stranger sends a real guest's packets and noise; a late guest asks to join.
    LinkSender stranger;
    stranger.link = &link;
    stranger.self = AddressOf(9);
    NetPacket p;
    p.header.kind = NetKind::Inputs;
    p.inputs.count = 1;
    p.inputs.controls[0] = {1, 1};
    uint8_t bytes[kNetMaxPacket];
    const size_t n = EncodeNetPacket(p, bytes, sizeof bytes);
    stranger.Send(AddressOf(0), bytes, n);
    const uint8_t noise[] = {'T', 'V', 1, 5, 0, 0, 0};
    stranger.Send(AddressOf(0), noise, sizeof noise);
    NetGuest late;
    late.Join(AddressOf(0), "late", link.now);
    late.Flush(link.now, stranger);
    RunLink(link, nodes, 300, map);
    EXPECT_EQ(nodes[0].session().stats().packetsDropped, before.packetsDropped + 2);
    EXPECT_EQ(nodes[0].session().vansTaken(), 0x03);
    EXPECT_EQ(nodes[0].session().playerVans(), 0x03);
    ExpectSameRace(nodes);
}

} // namespace
