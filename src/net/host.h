// The host's side of a network race: it takes or refuses who joins, paces the frames, steps
// each once it has every player's input (or a late one's last again), sends the frames'
// bundles, takes over a silent guest's van and gives its village's map to a guest without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/session.h"

class NetHost : public NetSession {
public:
    // code: the race code a Join must carry, "" for none (cut at kNetCodeBytes).
    void Host(const NetRaceSetup& setup, const char* name, uint32_t now, const NetSecret& secret,
              const char* code = "");
    // Starts the race with whoever has joined.
    void Start(uint32_t now);

    void Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                 uint32_t now) override;
    void Update(uint32_t now, const NetControls& local) override;
    bool NextFrame(uint32_t now, FrameInputs& out) override;
    void Flush(uint32_t now, NetSender& sender) override;
    bool hosting() const override { return true; }

    // The village's map file, for guests who do not have it: false when it is too long to
    // give (kNetMapMaxBytes).
    bool OfferVillage(const uint8_t* data, size_t size);
    // Whether every guest has said it has the village's map (the race may start).
    bool GuestsHaveVillage() const;
    // Frames every peer has acknowledged: the host may stop once all have the last one.
    bool PeersHaveFrames(uint32_t frames) const;

private:
    const char* NameInMessage(const Peer& peer) const override { return names_[peer.van].text; }
    void OnJoin(const plat::NetAddress& from, const NetPacket& p, uint32_t now);
    void TakeInputs(Peer& peer, const NetInputs& inputs);
    uint64_t TokenFor(const plat::NetAddress& address) const;
    // From the next frame stepped: the bundles carry it, so every machine agrees.
    void TakeOver(Peer& peer) { peer.inRace = false; }
    void RemovePeer(Peer& peer);
    // The bundle of frame f, when it may be made now.
    bool MakeBundle(uint32_t f, uint32_t now);
    // The answers to addresses that have not joined.
    void FlushStrangers(uint32_t now, NetSender& sender);
    void SendMapPieces(Peer& peer, uint32_t now, NetSender& sender);
    void SendLobby(Peer& peer, uint32_t now, NetSender& sender);
    void SendFrames(Peer& peer, uint32_t now, NetSender& sender);

    NetSecret secret_;
    uint32_t paceStart_ = 0; // when frame 0 was due
    bool refusalPending_ = false;
    plat::NetAddress refusalTo_;
    NetRefusal refusal_ = NetRefusal::Full;
    bool challengePending_ = false;
    plat::NetAddress challengeTo_;
    bool herePending_ = false;
    plat::NetAddress hereTo_;
    uint8_t map_[kNetMapMaxBytes];
    uint32_t mapSize_ = 0;
    bool mapOffered_ = false;
};
