/*
 * Keeps the lobby and then decides, frame by frame, which inputs every machine steps. Receive
 * admits guests through OnJoin and files their inputs in per-van rings, NextFrame has MakeBundle
 * combine those into one bundle once the frame is due, and Flush sends each peer what it lacks.
 * Answers to addresses that are not peers are only noted in Receive and go out in the next Flush.
 * A guest lost during the race keeps its peer entry with inRace off, while one lost in the lobby
 * is removed. Host must come before Start, which acts only in the lobby.
 */
#include "net/host.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kCatchUpMs = 90; // a host stalled longer steps on from now, not in a burst
// The grace past its frame's time for a guest's input: two of the race's frames, also when a
// test races faster (a machine's hiccup is no shorter then).
constexpr uint32_t kLateMs = 2 * kNetFrameMs;

} // namespace

void NetHost::Host(const NetRaceSetup& setup, const char* name, uint32_t, const NetSecret& secret,
                   const char* code) {
    // The assignment below wipes the object except for the frame period, a map already offered
    // too, so OfferVillage has to follow Host.
    const uint32_t period = framePeriodMs_;
    *this = NetHost{};
    framePeriodMs_ = period;
    Begin(NetState::Lobby, name, code);
    setup_ = setup;
    secret_ = secret;
    session_ = secret.session | 1u; // never 0, which no packet of a race carries
    names_[0] = ownName_;
    // Bit 0 is the host's own van, which is why OnJoin hands out vans from 1.
    vansTaken_ = 1;
    localVan_ = 0;
}

void NetHost::Start(uint32_t now) {
    if (state_ != NetState::Lobby) {
        return;
    }
    state_ = NetState::Racing;
    // Frame f is due f periods after this moment, so frame 0 is due at once.
    paceStart_ = now;
    playerVans_ = vansTaken_;
    for (int i = 0; i < peerCount_; ++i) {
        Peer& p = peers_[i];
        p.inRace = true;
        p.lastHeard = now; // the start itself must get through first
        p.sendSoon = true;
    }
}

void NetHost::OnJoin(const plat::NetAddress& from, const NetPacket& p, uint32_t now) {
    // Guests repeat Join as their keep-alive, so one from a known address must not take a second
    // van. It does renew hasMap, which is how GuestsHaveVillage comes to be true after a map was
    // fetched.
    if (Peer* known = PeerAt(from)) {
        HearFrom(*known, p.header, now);
        known->hasMap = p.join.hasMap != 0;
        return;
    }
    // The order of the tests decides what a stranger learns: a wrong version is refused at once,
    // but a wrong code or a started race is told only to an address that returned its token. Full
    // is what remains when no test below gives another reason.
    NetRefusal reason = NetRefusal::Full;
    bool refuse = true;
    if (p.join.gameVersion != NetGameVersion()) {
        reason = NetRefusal::GameVersion;
    } else if (p.join.simulationVersion != kSimulationVersion) {
        reason = NetRefusal::SimulationVersion;
    } else if (p.join.token != TokenFor(from)) {
        // Nothing is kept for an address until it answers: the token says it heard us.
        challengeTo_ = from;
        challengePending_ = true;
        return;
    } else if (p.join.proof != CodeProof(p.join.token, session_)) {
        reason = NetRefusal::Code;
    } else if (state_ != NetState::Lobby) {
        reason = NetRefusal::Started;
    } else if (peerCount_ < kVehicleCount - 1) {
        refuse = false;
    }
    if (refuse) {
        // There is one slot, so of several refusals between two flushes only the last is sent.
        refusalTo_ = from;
        refusal_ = reason;
        refusalPending_ = true;
        return;
    }
    Peer& peer = peers_[peerCount_++];
    peer = Peer{};
    peer.address = from;
    // The lowest free van is taken: with 1011 in use, the guest gets van 2. The peer limit above
    // leaves at least one free.
    for (int van = 1; van < kVehicleCount; ++van) {
        if (!(vansTaken_ & (1u << van))) {
            peer.van = static_cast<uint8_t>(van);
            break;
        }
    }
    vansTaken_ |= static_cast<uint8_t>(1u << peer.van);
    names_[peer.van] = p.join.name;
    peer.hasMap = p.join.hasMap != 0;
    SetNotice(Notice::Joined, peer.van);
    HearFrom(peer, p.header, now);
    for (int i = 0; i < peerCount_; ++i) {
        peers_[i].sendSoon = true; // everyone's lobby lists the newcomer
    }
}

// The token is computed again whenever it is needed, not stored, so a flood of Joins costs no
// memory. It depends on the address, port and session under the secret key, and the same address
// therefore gets the same token for as long as this session lasts.
uint64_t NetHost::TokenFor(const plat::NetAddress& address) const {
    uint8_t bytes[24] = {};
    bytes[0] = address.family;
    std::memcpy(bytes + 1, address.bytes, sizeof address.bytes);
    bytes[17] = static_cast<uint8_t>(address.port);
    bytes[18] = static_cast<uint8_t>(address.port >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[19 + i] = static_cast<uint8_t>(session_ >> (8 * i));
    }
    const uint64_t token = NetKeyedHash(secret_.key, bytes, sizeof bytes);
    return token != 0 ? token : 1; // 0 is a Join that has no token yet
}

void NetHost::Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                      uint32_t now) {
    NetPacket p;
    if (!DecodeNetPacket(data, size, p)) {
        ++stats_.packetsDropped;
        return;
    }
    // Seek and Join are handled before the session check, since their senders may not know the
    // session yet.
    if (p.header.kind == NetKind::Seek) {
        ++stats_.packetsReceived;
        hereTo_ = from; // one answer a flush: a flood of seekers gets no more
        herePending_ = true;
        return;
    }
    if (p.header.kind == NetKind::Join) {
        ++stats_.packetsReceived;
        OnJoin(from, p, now);
        return;
    }
    Peer* peer = PeerAt(from);
    if (!peer || p.header.session != session_) {
        ++stats_.packetsDropped;
        return;
    }
    ++stats_.packetsReceived;
    HearFrom(*peer, p.header, now);
    switch (p.header.kind) {
    case NetKind::Inputs:
        if (state_ == NetState::Racing && peer->inRace) {
            TakeInputs(*peer, p.inputs);
        }
        return;
    case NetKind::MapAsk:
        // Pieces from where the guest has got to, a few at a time, in the lobby only.
        if (state_ == NetState::Lobby && mapOffered_ && p.mapAsk <= mapSize_) {
            peer->mapFrom = p.mapAsk;
            peer->mapPieces = kNetMapPiecesPerAsk;
        }
        return;
    case NetKind::Leave:
        // During the race the entry stays, so the peer array keeps its order and only the van's
        // control changes. In the lobby the van and the name become free for another guest.
        if (state_ == NetState::Racing) {
            TakeOver(*peer);
        } else {
            RemovePeer(*peer);
        }
        return;
    case NetKind::Desync:
        EndOutOfStep(p.desyncFrame);
        endPackets_ = kNetEndRepeats; // the other guests hear it too
        return;
    default:
        return;
    }
}

void NetHost::TakeInputs(Peer& peer, const NetInputs& inputs) {
    // This ends the repeated start in Flush and lets MakeBundle begin to stand in for late inputs.
    peer.heardInputs = true;
    for (uint32_t i = 0; i < inputs.count; ++i) {
        const uint32_t f = inputs.first + i;
        // Guests resend everything not acknowledged, so repeats are normal and skipped here. An
        // input that comes after MakeBundle stood in for it is skipped too, because inputsNext has
        // already passed it.
        if (f == peer.inputsNext && Before(f, nextFrame_ + kNetRing)) {
            inputs_[peer.van][f % kNetRing] = inputs.controls[i];
            ++peer.inputsNext;
        }
    }
    // An acknowledgement of frames never sent is a lie: believed, the frames it claims would
    // never be sent again.
    if (Before(peer.ackedFrames, inputs.ackedFrames) &&
        !Before(peer.sentFrames, inputs.ackedFrames)) {
        peer.ackedFrames = inputs.ackedFrames;
    }
    peer.digestMark = {inputs.digestFrame, inputs.digest, true};
    CheckDigest(peer, inputs.digestFrame, inputs.digest);
}

bool NetHost::OfferVillage(const uint8_t* data, size_t size) {
    // Nothing is changed on failure, so a map offered earlier stays on offer. On success the bytes
    // are copied, and the caller may let go of its buffer.
    if (size > kNetMapMaxBytes) {
        return false;
    }
    std::memcpy(map_, data, size);
    mapSize_ = static_cast<uint32_t>(size);
    mapOffered_ = true;
    return true;
}

bool NetHost::GuestsHaveVillage() const {
    for (int i = 0; i < peerCount_; ++i) {
        if (!peers_[i].hasMap) {
            return false;
        }
    }
    return true;
}

bool NetHost::PeersHaveFrames(uint32_t frames) const {
    for (int i = 0; i < peerCount_; ++i) {
        // The argument is a count, not an index: to learn whether frame 99 has arrived, ask for
        // 100. Guests whose van was taken over are not waited for, and with no guests the answer
        // is true.
        if (peers_[i].inRace && Before(peers_[i].ackedFrames, frames)) {
            return false;
        }
    }
    return true;
}

void NetHost::RemovePeer(Peer& peer) {
    // The notice comes first, while names_ still holds the name of the one who left.
    SetNotice(Notice::Left, peer.van);
    vansTaken_ = static_cast<uint8_t>(vansTaken_ & ~(1u << peer.van));
    names_[peer.van] = NetName{};
    const int index = static_cast<int>(&peer - peers_);
    // Closing the gap moves the later peers down, so the reference passed in no longer means the
    // same guest afterwards.
    for (int i = index; i + 1 < peerCount_; ++i) {
        peers_[i] = peers_[i + 1];
    }
    --peerCount_;
    for (int i = 0; i < peerCount_; ++i) {
        peers_[i].sendSoon = true;
    }
}

void NetHost::Update(uint32_t now, const NetControls& local) {
    if (state_ == NetState::Idle || state_ == NetState::Ended) {
        return;
    }
    // Going from the last peer down keeps the indices still to be visited valid when RemovePeer
    // shifts the array.
    for (int i = peerCount_ - 1; i >= 0; --i) {
        Peer& p = peers_[i];
        if (now - p.lastHeard <= kNetSilenceMs) {
            continue;
        }
        if (state_ == NetState::Racing) {
            TakeOver(p);
        } else {
            RemovePeer(p);
        }
    }
    if (state_ == NetState::Racing) {
        AssignOwnInputs(nextFrame_, local);
    }
}

bool NetHost::MakeBundle(uint32_t f, uint32_t now) {
    // At 30 ms a frame, frame 10 may not be made before 300 ms after paceStart_. The host's own
    // input for it must have been assigned as well.
    if (Before(now - paceStart_, f * framePeriodMs_) || !Before(f, ownAssigned_)) {
        return false;
    }
    NetFrameBundle bundle;
    bundle.vans = 1;
    bundle.controls[0] = inputs_[0][f % kNetRing];
    for (int i = 0; i < peerCount_; ++i) {
        Peer& p = peers_[i];
        if (!p.inRace) {
            continue;
        }
        // Nobody waits for a lost player: an input late beyond its delay and a grace is the
        // player's last one again, which the bundle gives every machine alike.
        if (!Before(f, p.inputsNext)) {
            // A guest not heard from since the start holds the race here until its Inputs come or
            // the silence limit in Update takes its van over. After that each input gets kLateMs
            // beyond the frame's due time.
            if (!p.heardInputs || Before(now - paceStart_, f * framePeriodMs_ + kLateMs)) {
                return false;
            }
            inputs_[p.van][f % kNetRing] =
                f > 0 ? inputs_[p.van][(f - 1) % kNetRing] : NetControls{};
            p.inputsNext = f + 1;
            ++stats_.inputsRepeated;
        }
        // Never overwrites a frame the peer may still need.
        if (!Before(f, p.ackedFrames + kNetRing - 1)) {
            // The race waits for a guest this far behind on acknowledgements, since SendFrames
            // reads its missing bundles from the same ring.
            return false;
        }
        bundle.vans = static_cast<uint8_t>(bundle.vans | (1u << p.van));
        bundle.controls[p.van] = inputs_[p.van][f % kNetRing];
    }
    bundles_[f % kNetRing] = bundle;
    framesKnown_ = f + 1;
    // With 30 ms frames, frame 10 is due at 300 ms. Made at 500 it is over the 90 ms limit, so the
    // pace moves and frame 11 is due 30 ms later. A smaller delay leaves the pace alone, and the
    // frames behind are made up quickly.
    if (Before(f * framePeriodMs_ + kCatchUpMs, now - paceStart_)) {
        paceStart_ = now - f * framePeriodMs_;
    }
    return true;
}

bool NetHost::NextFrame(uint32_t now, FrameInputs& out) {
    if (state_ != NetState::Racing || !MakeBundle(nextFrame_, now)) {
        return false;
    }
    // MakeBundle has just stored this frame and raised framesKnown_, so the host steps the same
    // bundle that its guests receive.
    DeliverFrame(out);
    return true;
}

void NetHost::FlushStrangers(uint32_t now, NetSender& sender) {
    NetPacket packet;
    // Each answer uses a temporary Peer holding just the address, so a stranger never enters
    // peers_. Refusals and challenges still go out after the race has ended, but Here does not.
    if (refusalPending_) {
        refusalPending_ = false;
        Peer stranger;
        stranger.address = refusalTo_;
        packet.header.kind = NetKind::Refuse;
        packet.refusal = refusal_;
        Send(sender, stranger, packet, now);
    }
    if (herePending_ && state_ != NetState::Ended) {
        herePending_ = false;
        Peer stranger;
        stranger.address = hereTo_;
        packet.header.kind = NetKind::Here;
        packet.here.players = static_cast<uint8_t>(players());
        packet.here.code = code_[0] ? 1 : 0;
        packet.here.started = state_ == NetState::Racing ? 1 : 0;
        packet.here.name = ownName_;
        Send(sender, stranger, packet, now);
    }
    if (challengePending_) {
        challengePending_ = false;
        Peer stranger;
        stranger.address = challengeTo_;
        packet.header.kind = NetKind::Challenge;
        packet.challenge = TokenFor(challengeTo_);
        Send(sender, stranger, packet, now);
    }
}

void NetHost::SendMapPieces(Peer& peer, uint32_t now, NetSender& sender) {
    // Each MapAsk buys a fixed number of pieces, so a guest that stops asking stops the transfer.
    // Leaving the lobby stops it too.
    for (; state_ == NetState::Lobby && peer.mapPieces > 0; --peer.mapPieces) {
        NetPacket piece;
        piece.header.kind = NetKind::MapPiece;
        NetMapPiece& m = piece.mapPiece;
        m.total = mapSize_;
        m.offset = peer.mapFrom;
        const uint32_t left = mapSize_ - peer.mapFrom;
        // The last piece is whatever remains, and reaching mapSize_ drops the unused rest of the
        // allowance.
        m.count = static_cast<uint16_t>(left < kNetMapPieceBytes ? left : kNetMapPieceBytes);
        std::memcpy(m.bytes, map_ + m.offset, m.count);
        Send(sender, peer, piece, now);
        peer.mapFrom += m.count;
        if (peer.mapFrom == mapSize_) {
            peer.mapPieces = 0;
            break;
        }
    }
}

void NetHost::SendLobby(Peer& peer, uint32_t now, NetSender& sender) {
    const uint32_t every = state_ == NetState::Lobby ? kNetLobbyRepeatMs : kNetStartRepeatMs;
    if (!peer.sendSoon && now - peer.lastSent < every) {
        return;
    }
    NetPacket packet;
    packet.header.kind = NetKind::Lobby;
    NetLobby& lobby = packet.lobby;
    lobby.yourVan = peer.van;
    lobby.vansTaken = vansTaken_;
    // The start has no packet kind of its own: it is the lobby sent again with this flag set.
    lobby.started = state_ == NetState::Racing ? 1 : 0;
    lobby.mapDigest = setup_.mapDigest;
    lobby.seed = setup_.seed;
    lobby.options = setup_.options;
    for (int v = 0; v < kVehicleCount; ++v) {
        lobby.names[v] = names_[v];
    }
    Send(sender, peer, packet, now);
}

void NetHost::SendFrames(Peer& peer, uint32_t now, NetSender& sender) {
    const bool fresh = framesKnown_ != peer.lastSentMark;
    if (!(fresh && now - peer.lastSent >= kNetSoonestMs) && !peer.sendSoon &&
        now - peer.lastSent < kNetRaceRepeatMs) {
        return;
    }
    NetPacket packet;
    packet.header.kind = NetKind::Frames;
    NetFrames& out = packet.frames;
    // This counts inputs the host stood in for as received, so the guest stops sending them.
    out.ackedInputs = peer.inputsNext;
    out.digestFrame = latest_.frame;
    out.digest = latest_.digest;
    // Starting at the guest's acknowledgement repeats lost bundles until they arrive, the oldest
    // first when more wait than one packet holds.
    out.first = peer.ackedFrames;
    const uint32_t waiting = framesKnown_ - peer.ackedFrames;
    out.count = static_cast<uint8_t>(waiting < kNetFramesPerPacket ? waiting : kNetFramesPerPacket);
    for (uint32_t k = 0; k < out.count; ++k) {
        out.frames[k] = bundles_[(out.first + k) % kNetRing];
    }
    Send(sender, peer, packet, now);
    peer.lastSentMark = framesKnown_;
    // TakeInputs believes acknowledgements only up to this mark, so it must cover every frame
    // sent.
    if (Before(peer.sentFrames, out.first + out.count)) {
        peer.sentFrames = out.first + out.count;
    }
}

void NetHost::Flush(uint32_t now, NetSender& sender) {
    FlushStrangers(now, sender);
    if (FlushEnd(now, sender)) {
        return;
    }
    for (int i = 0; i < peerCount_; ++i) {
        Peer& peer = peers_[i];
        SendMapPieces(peer, now, sender);
        // The lobby until the race starts, and the start until the guest's inputs come.
        if (state_ == NetState::Lobby || (!peer.heardInputs && peer.inRace)) {
            SendLobby(peer, now, sender);
        } else if (peer.inRace) {
            // A guest whose van was taken over matches neither branch in a race and is sent
            // nothing more from here.
            SendFrames(peer, now, sender);
        }
    }
}
