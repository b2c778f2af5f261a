// A guest's side of a network race: it joins a host (answering its challenge with the race
// code's proof), follows the lobby, sends its player's inputs ahead by an input delay that
// follows the round trip, steps the frames the host's bundles give, and fetches the
// village's map when it does not have it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/session.h"

class NetGuest : public NetSession {
public:
    // code: the host's race code, "" for none (cut at kNetCodeBytes).
    void Join(const plat::NetAddress& host, const char* name, uint32_t now, const char* code = "");

    void Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                 uint32_t now) override;
    void Update(uint32_t now, const NetControls& local) override;
    bool NextFrame(uint32_t now, FrameInputs& out) override;
    void Flush(uint32_t now, NetSender& sender) override;
    bool hosting() const override { return false; }

    // This machine has the host's village, or asks the host for it.
    void HaveVillage();
    void AskForVillage();
    // The map file once all of it came (its size in *size), nullptr until then. The host's
    // word only: its digest and the checker decide whether it is raced.
    const uint8_t* ReceivedVillage(size_t* size) const;

    uint32_t roundTripMs() const { return rttMs_; }

private:
    const char* NameInMessage(const Peer&) const override { return "the host"; }
    // HearFrom, and a round trip measured from the echo of one of this guest's clocks.
    void HearHost(const NetHeader& header, uint32_t now);
    void TakeMapPiece(const NetMapPiece& piece);
    void OnRefusal(NetRefusal refusal);
    void OnLobby(const NetPacket& p, uint32_t now);
    void TakeFrames(const NetFrames& frames);
    void SendJoin(uint32_t now, NetSender& sender);
    void AskForMapPieces(uint32_t now, NetSender& sender);
    void SendInputs(uint32_t now, NetSender& sender);

    uint64_t token_ = 0;        // the host's challenge
    uint32_t ownAcked_ = 0;     // the host has the inputs before this
    uint32_t ownSent_ = 0;      // the inputs any packet carried, up to here
    uint32_t lastSentMark_ = 0; // what the last Inputs carried up to
    uint32_t rttMs_ = 0;
    bool rttMeasured_ = false;
    uint32_t lastEchoUsed_ = 0; // the newest clock of ours a round trip was measured with

    uint8_t map_[kNetMapMaxBytes];
    uint32_t mapSize_ = 0; // what it expects, once a piece came
    uint32_t mapHave_ = 0; // the bytes in order so far
    bool hasMap_ = false;
    bool wantMap_ = false;
    bool mapDone_ = false;
    uint32_t mapAskedAt_ = 0, mapAskedFrom_ = 0;
};
