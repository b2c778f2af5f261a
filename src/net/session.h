// One game's side of a network race (net/protocol.h): the lobby, the lockstep of the frames,
// the input delay, the take-over of a silent player and the digest checks. It owns no socket:
// datagrams come in through Receive and go out through a NetSender, so that the same session
// runs over a real socket or over a simulated link in a test. Nothing allocates after Host or
// Join: every buffer is a fixed ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/protocol.h"
#include "platform/net.h"
#include "race/race.h"

class NetSender {
public:
    virtual ~NetSender() = default;
    virtual void Send(const plat::NetAddress& to, const uint8_t* data, size_t size) = 0;
};

enum class NetState : uint8_t { Idle, Joining, Lobby, Racing, Ended };

// What a host keeps to itself: its session number and the key of its challenges.
struct NetSecret {
    uint32_t session = 0;
    uint8_t key[16] = {};
};
// From the system's secure random source; false when it has none.
bool DrawNetSecret(NetSecret& secret);

constexpr size_t kNetCodeBytes = 32; // the longest race code

struct NetRaceSetup {
    uint64_t mapDigest = 0;
    uint32_t seed = 0;
    uint32_t options = 0;
};

// Counters for the report figures and the tests.
struct NetStats {
    uint32_t packetsSent = 0;
    uint32_t bytesSent = 0; // payloads only: add 28 (IPv4) or 48 (IPv6) per packet on the wire
    uint32_t packetsReceived = 0;
    uint32_t packetsDropped = 0; // malformed, or from an address that has not joined
    uint32_t inputsRepeated = 0; // host: a guest's input late, its last one used again
};

class NetSession {
public:
    static constexpr int kRing = 512;
    static constexpr uint32_t kHostDelayFrames = 2;

    // How often a frame is due in real time: the race's 30 ms, or less for a test that races
    // faster than real time (every machine must use the same).
    void SetFramePeriod(uint32_t ms) { framePeriodMs_ = ms > 0 ? ms : kNetFrameMs; }

    // code: the race code a Join must carry, "" for none (cut at kNetCodeBytes).
    void Host(const NetRaceSetup& setup, const char* name, uint32_t now, const NetSecret& secret,
              const char* code = "");
    void Join(const plat::NetAddress& host, const char* name, uint32_t now, const char* code = "");
    // The host starts the race with whoever has joined.
    void Start(uint32_t now);
    // Leaves: tells the others (three times, for a lossy link) and ends here.
    void Leave(NetSender& sender, uint32_t now);

    void Receive(const plat::NetAddress& from, const uint8_t* data, size_t size, uint32_t now);
    // Timers, silence and this player's controls for the frames ahead.
    void Update(uint32_t now, const NetControls& local);
    // The next frame to step, when every machine will step it with these inputs.
    bool NextFrame(uint32_t now, FrameInputs& out);
    // After the race stepped the frame NextFrame gave; digest is RaceDigest after it.
    void Stepped(uint64_t digest);
    // Sends whatever is due.
    void Flush(uint32_t now, NetSender& sender);
    // Ends the race here with a reason (a guest without the village).
    void End(const char* why);

    // The village's map file, for guests who do not have it: false when it is too long to
    // give (kNetMapMaxBytes).
    bool OfferVillage(const uint8_t* data, size_t size);
    // Whether every guest has said it has the village's map (the race may start).
    bool GuestsHaveVillage() const;
    // Guest: this machine has the host's village, or asks the host for it.
    void HaveVillage();
    void AskForVillage();
    // Guest: the map file once all of it came (its size in *size), nullptr until then. The
    // host's word only: its digest and the checker decide whether it is raced.
    const uint8_t* ReceivedVillage(size_t* size) const;

    NetState state() const { return state_; }
    bool hosting() const { return hosting_; }
    const char* message() const { return message_; } // why it ended
    // The latest of who joined, who left and whose van the computer took over; the count
    // grows with every new one.
    const char* notice() const { return notice_; }
    uint32_t noticeCount() const { return noticeCount_; }
    int localVan() const { return localVan_; }
    uint8_t vansTaken() const { return vansTaken_; }
    const NetName& nameOf(int van) const { return names_[van]; }
    const NetRaceSetup& setup() const { return setup_; }
    uint32_t nextFrame() const { return nextFrame_; }
    uint32_t inputDelay() const { return inputDelay_; }
    uint32_t roundTripMs() const { return rttMs_; }    // the guest's to the host
    uint8_t playerVans() const { return playerVans_; } // driven by players now
    const NetStats& stats() const { return stats_; }
    uint32_t desyncFrame() const { return desyncFrame_; }
    // Frames every peer has acknowledged: the host may stop once all have the last one.
    bool PeersHaveFrames(uint32_t frames) const;

private:
    struct DigestMark {
        uint32_t frame = 0;
        uint64_t digest = 0;
        bool set = false;
    };
    struct Peer {
        plat::NetAddress address;
        uint8_t van = 0;
        bool inRace = false; // joined and not yet taken over
        bool heardInputs = false;
        uint32_t lastHeard = 0;
        uint32_t echo = 0; // their latest clock and when it came
        uint32_t echoAt = 0;
        uint32_t inputsNext = 0;  // host: the next input frame it waits for from this peer
        uint32_t ackedFrames = 0; // host: what they have of the frames
        uint32_t sentFrames = 0;  // host: the frames any packet to them carried, up to here
        uint32_t lastSent = 0;
        uint32_t lastSentMark = 0; // what the last packet carried up to
        bool sendSoon = false;
        DigestMark digestMark;     // their latest digest
        uint32_t suspectFrame = 0; // a check of theirs that disagreed, waiting for the next
        bool hasMap = false;
        uint32_t mapFrom = 0; // host: the pieces of the map still to send them, from here
        int mapPieces = 0;
    };

    void Send(NetSender& sender, Peer& peer, NetPacket& packet, uint32_t now);
    void HearFrom(Peer& peer, const NetHeader& header, uint32_t now);
    void OnJoin(const plat::NetAddress& from, const NetPacket& p, uint32_t now);
    uint64_t TokenFor(const plat::NetAddress& address) const;
    uint64_t CodeProof(uint64_t token, uint32_t session) const;
    enum class Notice : uint8_t { Joined, Left, TakenOver };
    void TakeOver(Peer& peer);
    void SetNotice(Notice kind, int van);
    void CheckDigest(Peer& peer, uint32_t frame, uint64_t digest);
    void EndOutOfStep(uint32_t frame);
    void EndWith(const char* why);
    Peer* PeerAt(const plat::NetAddress& address);
    void RemovePeer(Peer& peer);

    NetState state_ = NetState::Idle;
    bool hosting_ = false;
    uint32_t session_ = 0;
    NetSecret secret_;
    char code_[kNetCodeBytes + 1] = {};
    uint64_t token_ = 0; // guest: the host's challenge
    NetRaceSetup setup_;
    NetName names_[kVehicleCount];
    uint8_t vansTaken_ = 1;
    uint8_t playerVans_ = 1;
    int localVan_ = 0;
    char message_[160] = {};
    NetName ownName_;

    Peer peers_[kVehicleCount - 1]; // the host's guests, or a guest's host in [0]
    int peerCount_ = 0;

    // Controls of every van for frames ahead (host), or this guest's own (guest).
    NetControls inputs_[kVehicleCount][kRing] = {};
    uint32_t ownAssigned_ = 0; // this player's controls are given up to here
    uint32_t ownAcked_ = 0;    // guest: the host has the inputs before this
    uint32_t ownSent_ = 0;     // guest: the inputs any packet carried, up to here
    // The frames' bundles: made (host) or received (guest) up to framesKnown_.
    NetFrameBundle bundles_[kRing];
    uint32_t framesKnown_ = 0;
    uint32_t nextFrame_ = 0;
    uint32_t paceStart_ = 0; // host: when frame 0 was due
    uint32_t inputDelay_ = kHostDelayFrames;
    uint32_t framePeriodMs_ = kNetFrameMs;
    uint32_t rttMs_ = 0;
    bool rttMeasured_ = false;
    uint32_t lastEchoUsed_ = 0; // the newest clock of ours a round trip was measured with

    DigestMark digests_[8];
    DigestMark latest_;
    uint32_t desyncFrame_ = 0;
    int endPackets_ = 0; // Leave or Desync still to send
    uint32_t lastSentMark_ = 0;
    bool refusalPending_ = false;
    plat::NetAddress refusalTo_;
    NetRefusal refusal_ = NetRefusal::Full;
    bool challengePending_ = false;
    bool herePending_ = false;
    plat::NetAddress hereTo_;
    plat::NetAddress challengeTo_;
    char notice_[96] = {};
    uint32_t noticeCount_ = 0;
    NetStats stats_;

    uint8_t map_[kNetMapMaxBytes];
    uint32_t mapSize_ = 0; // host: what it offers; guest: what it expects, once a piece came
    uint32_t mapHave_ = 0; // guest: the bytes in order so far
    bool mapOffered_ = false;
    bool hasMap_ = false;
    bool wantMap_ = false;
    bool mapDone_ = false;
    uint32_t mapAskedAt_ = 0, mapAskedFrom_ = 0;
};

// The clock reading every machine steps frame n with, and the one the race is reset on.
float NetFrameNow(uint32_t frame);
float NetStartNow();

// "1.2.3.4:5" or "[2001:db8::1]:5" (the longest run of zero groups shortened), as friends type it.
void FormatNetAddress(const plat::NetAddress& address, char* text, size_t capacity);
