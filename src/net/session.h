// What a host and a guest of a network race share (net/protocol.h): the packets sent, the
// rings of inputs and of frames, the digest checks, the notices and the end. The host's side
// is net/host.h, the guest's net/guest.h. A session owns no socket: datagrams come in through
// Receive and go out through a NetSender, so that the same session runs over a real socket or
// over a simulated link in a test. Nothing allocates after Host or Join: every buffer is a
// fixed ring.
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

// Frames of inputs and of bundles kept: far more than the longest input delay and what a
// peer may not yet have acknowledged.
constexpr int kNetRing = 512;
// The input delay before any round trip is known, and what is added to it.
constexpr uint32_t kNetHostDelayFrames = 2;
constexpr uint32_t kNetLongestDelay = 40;
// The race digests kept, one per check: a peer's may come this many checks late.
constexpr int kNetDigestMarks = 8;
// Leave goes out this many times (a lossy link); Desync or Leave after an end, in as many
// flushes; the game flushes as often more when it closes.
constexpr int kNetLeaveRepeats = 3;
constexpr int kNetEndRepeats = 3;
constexpr int kNetClosingFlushes = 3;
// A guest asks for the map's pieces this many at a time, and again after a while.
constexpr int kNetMapPiecesPerAsk = 8;
constexpr uint32_t kNetMapAskRepeatMs = 150;
// How often packets go: the lobby's, the start's until a guest's inputs come, and while
// racing at least this often but never more often than the soonest.
constexpr uint32_t kNetLobbyRepeatMs = 200;
constexpr uint32_t kNetStartRepeatMs = 100;
constexpr uint32_t kNetRaceRepeatMs = 30;
constexpr uint32_t kNetSoonestMs = 10;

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
    virtual ~NetSession() = default;

    // How often a frame is due in real time: the race's 30 ms, or less for a test that races
    // faster than real time (every machine must use the same).
    void SetFramePeriod(uint32_t ms) { framePeriodMs_ = ms > 0 ? ms : kNetFrameMs; }

    // Leaves: tells the others (kNetLeaveRepeats times) and ends here.
    void Leave(NetSender& sender, uint32_t now);
    virtual void Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                         uint32_t now) = 0;
    // Timers, silence and this player's controls for the frames ahead.
    virtual void Update(uint32_t now, const NetControls& local) = 0;
    // The next frame to step, when every machine will step it with these inputs.
    virtual bool NextFrame(uint32_t now, FrameInputs& out) = 0;
    // After the race stepped the frame NextFrame gave; digest is RaceDigest after it.
    void Stepped(uint64_t digest);
    // Sends whatever is due.
    virtual void Flush(uint32_t now, NetSender& sender) = 0;
    // Ends the race here with a reason (a guest without the village).
    void End(const char* why);

    virtual bool hosting() const = 0;
    NetState state() const { return state_; }
    const char* message() const { return message_; } // why it ended
    // The latest of who joined, who left and whose van the computer took over; the count
    // grows with every new one.
    const char* notice() const { return notice_; }
    uint32_t noticeCount() const { return noticeCount_; }
    int localVan() const { return localVan_; }
    uint8_t vansTaken() const { return vansTaken_; }
    int players() const; // the vans taken
    const NetName& nameOf(int van) const { return names_[van]; }
    const NetRaceSetup& setup() const { return setup_; }
    uint32_t nextFrame() const { return nextFrame_; }
    uint32_t inputDelay() const { return inputDelay_; }
    uint8_t playerVans() const { return playerVans_; } // driven by players now
    const NetStats& stats() const { return stats_; }
    uint32_t desyncFrame() const { return desyncFrame_; }

protected:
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
    enum class Notice : uint8_t { Joined, Left, TakenOver };

    // Whether a comes before b on a clock that wraps.
    static bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

    // What both sides begin with, once the derived side has reset itself.
    void Begin(NetState state, const char* name, const char* code);
    void Send(NetSender& sender, Peer& peer, NetPacket& packet, uint32_t now);
    void HearFrom(Peer& peer, const NetHeader& header, uint32_t now);
    uint64_t CodeProof(uint64_t token, uint32_t session) const;
    void SetNotice(Notice kind, int van);
    // A peer's digest for frame against this machine's.
    void CheckDigest(Peer& peer, uint32_t frame, uint64_t digest);
    // Who a disagreement is with, as the message names them.
    virtual const char* NameInMessage(const Peer& peer) const = 0;
    void EndOutOfStep(uint32_t frame);
    void EndWith(const char* why);
    Peer* PeerAt(const plat::NetAddress& address);
    // This player's controls for the frames up to the input delay ahead, keeping those from
    // oldest on.
    void AssignOwnInputs(uint32_t oldest, const NetControls& local);
    // The next frame from its bundle, once the bundle is in.
    void DeliverFrame(FrameInputs& out);
    // The packets of an end still to go. True when nothing else is sent: the session ended,
    // or never began.
    bool FlushEnd(uint32_t now, NetSender& sender);

    NetState state_ = NetState::Idle;
    uint32_t session_ = 0;
    char code_[kNetCodeBytes + 1] = {};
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
    NetControls inputs_[kVehicleCount][kNetRing] = {};
    uint32_t ownAssigned_ = 0; // this player's controls are given up to here
    // The frames' bundles: made (host) or received (guest) up to framesKnown_.
    NetFrameBundle bundles_[kNetRing];
    uint32_t framesKnown_ = 0;
    uint32_t nextFrame_ = 0;
    uint32_t inputDelay_ = kNetHostDelayFrames;
    uint32_t framePeriodMs_ = kNetFrameMs;

    DigestMark digests_[kNetDigestMarks];
    DigestMark latest_;
    uint32_t desyncFrame_ = 0;
    int endPackets_ = 0; // Leave or Desync still to send
    char notice_[96] = {};
    uint32_t noticeCount_ = 0;
    NetStats stats_;
};

// The clock reading every machine steps frame n with, and the one the race is reset on.
float NetFrameNow(uint32_t frame);
float NetStartNow();

// "1.2.3.4:5" or "[2001:db8::1]:5" (the longest run of zero groups shortened), as friends type it.
void FormatNetAddress(const plat::NetAddress& address, char* text, size_t capacity);
