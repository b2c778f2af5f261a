/*
 * Runs the guest as a state machine fed by the host's packets. Join starts it, Receive sorts each
 * packet into lobby, map or frame handling, Update watches for silence and assigns the local
 * inputs, NextFrame steps frames whose bundles came, and Flush sends whatever is due. Inputs and
 * frames both travel as runs that start at the other side's last acknowledgement, so a lost packet
 * is made good by the next one. The counters compared with Before only move forward during a race.
 */
#include "net/guest.h"

#include <cstdio>
#include <cstring>

void NetGuest::Join(const plat::NetAddress& host, const char* name, uint32_t now,
                    const char* code) {
    // The assignment below clears everything but the frame period, the map flags too, so
    // HaveVillage and AskForVillage count only when called after Join.
    const uint32_t period = framePeriodMs_;
    *this = NetGuest{};
    framePeriodMs_ = period;
    Begin(NetState::Joining, name, code);
    peers_[0].address = host;
    // The silence limit in Update runs from here, so a host that never answers ends the attempt.
    peers_[0].lastHeard = now;
    peers_[0].sendSoon = true;
    peerCount_ = 1;
}

void NetGuest::HearHost(const NetHeader& header, uint32_t now) {
    HearFrom(peers_[0], header, now);
    if (header.echo == 0) {
        return;
    }
    // A sample counts only from an echo newer than the last one used and younger than the
    // longest input delay: a late duplicate or a replayed packet would raise the delay.
    if ((rttMeasured_ && !Before(lastEchoUsed_, header.echo)) || Before(now, header.echo) ||
        now - header.echo > kNetLongestDelay * framePeriodMs_) {
        return;
    }
    // The time the host held the clock before echoing it is not travel time: an echo of 1000 held
    // for 20 ms and heard at 1080 gives 60 ms. A held time longer than the whole trip gives a
    // negative sample, which is dropped.
    const int32_t sample = static_cast<int32_t>(now - header.echo - header.held);
    if (sample < 0) {
        return;
    }
    lastEchoUsed_ = header.echo;
    // The first sample is taken whole, and later ones weigh an eighth, with 4 added for rounding:
    // 80 ms followed by a sample of 120 gives 684 / 8, which is 85.
    rttMs_ = rttMeasured_ ? (7 * rttMs_ + static_cast<uint32_t>(sample) + 4) / 8
                          : static_cast<uint32_t>(sample);
    rttMeasured_ = true;
}

void NetGuest::Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                       uint32_t now) {
    NetPacket p;
    if (!DecodeNetPacket(data, size, p)) {
        ++stats_.packetsDropped;
        return;
    }
    // A guest hears its host only.
    Peer& host = peers_[0];
    // Lobby, Refuse and Challenge pass with any session because they can come before the guest
    // knows the host's. OnLobby makes its own session check once the guest has joined.
    if (peerCount_ == 0 || !plat::SameAddress(from, host.address) ||
        (p.header.kind != NetKind::Lobby && p.header.kind != NetKind::Refuse &&
         p.header.kind != NetKind::Challenge && p.header.session != session_)) {
        ++stats_.packetsDropped;
        return;
    }
    ++stats_.packetsReceived;
    switch (p.header.kind) {
    case NetKind::MapPiece:
        TakeMapPiece(p.mapPiece);
        return;
    case NetKind::Challenge:
        // A challenge of 0 is ignored, since a token_ of 0 means none has come. The session is
        // kept with the token because the proof in SendJoin is made from both.
        if (state_ == NetState::Joining && p.challenge != 0) {
            token_ = p.challenge;
            session_ = p.header.session;
            host.sendSoon = true;
        }
        return;
    case NetKind::Refuse:
        if (state_ == NetState::Joining) {
            OnRefusal(p.refusal);
        }
        return;
    case NetKind::Lobby:
        OnLobby(p, now);
        return;
    case NetKind::Frames:
        HearHost(p.header, now);
        if (state_ == NetState::Racing) {
            TakeFrames(p.frames);
        }
        return;
    case NetKind::Leave:
        if (state_ != NetState::Ended) {
            EndWith("The host left the race.");
        }
        return;
    case NetKind::Desync:
        EndOutOfStep(p.desyncFrame);
        return;
    default:
        return;
    }
}

void NetGuest::TakeMapPiece(const NetMapPiece& m) {
    if (state_ != NetState::Lobby || !wantMap_ || mapDone_ || m.offset != mapHave_ ||
        (mapHave_ > 0 && m.total != mapSize_)) {
        return; // only the next piece in order, of the one map
    }
    mapSize_ = m.total;
    std::memcpy(map_ + mapHave_, m.bytes, m.count);
    mapHave_ += m.count;
    mapDone_ = mapHave_ == mapSize_;
}

void NetGuest::OnRefusal(NetRefusal refusal) {
    // Full has no case below, so it and any unlisted reason keep this text.
    const char* why = "The race is full.";
    switch (refusal) {
    case NetRefusal::GameVersion:
        why = "The host runs another version of the game.";
        break;
    case NetRefusal::SimulationVersion:
        why = "The host's race is another simulation version.";
        break;
    case NetRefusal::Started:
        why = "The race has already started.";
        break;
    case NetRefusal::Protocol:
        why = "The host speaks another network protocol.";
        break;
    case NetRefusal::Code:
        why = code_[0] ? "The race code is not the host's." : "The host's race asks for a code.";
        break;
    default:
        break;
    }
    EndWith(why);
}

void NetGuest::OnLobby(const NetPacket& p, uint32_t now) {
    if (state_ == NetState::Joining) {
        session_ = p.header.session;
    } else if (p.header.session != session_) {
        ++stats_.packetsDropped;
        return;
    }
    // A repeated start still counts as hearing the host, but must not set the race up again, hence
    // the return just below.
    HearHost(p.header, now);
    if (state_ != NetState::Joining && state_ != NetState::Lobby) {
        return; // a repeated start
    }
    const bool joined = state_ == NetState::Lobby;
    const uint8_t before = vansTaken_;
    localVan_ = p.lobby.yourVan;
    vansTaken_ = p.lobby.vansTaken;
    playerVans_ = vansTaken_;
    for (int v = 0; v < kVehicleCount; ++v) {
        // The masks before and after tell who changed: from 0111 to 1011, van 2 left and van 3
        // joined. The first lobby gives no notices, as everyone in it would look new.
        if (joined && (before & ~vansTaken_ & (1u << v))) {
            SetNotice(Notice::Left, v); // by the name it had
        }
        names_[v] = p.lobby.names[v];
        if (joined && (vansTaken_ & ~before & (1u << v))) {
            SetNotice(Notice::Joined, v);
        }
    }
    setup_.mapDigest = p.lobby.mapDigest;
    setup_.seed = p.lobby.seed;
    setup_.options = p.lobby.options;
    state_ = p.lobby.started ? NetState::Racing : NetState::Lobby;
    // The reply is a Join in the lobby and Inputs once racing. The host repeats the start until
    // those Inputs arrive.
    peers_[0].sendSoon = true;
}

void NetGuest::TakeFrames(const NetFrames& frames) {
    for (uint32_t i = 0; i < frames.count; ++i) {
        const uint32_t f = frames.first + i;
        // Only the next frame in order is taken, so repeats and gaps are passed over. The ring
        // limit keeps a bundle from overwriting one that is not stepped yet.
        if (f == framesKnown_ && Before(f, nextFrame_ + kNetRing)) {
            bundles_[f % kNetRing] = frames.frames[i];
            ++framesKnown_;
        }
    }
    // The host may acknowledge inputs it stood in for; none beyond those sent is taken.
    const uint32_t acked = Before(ownSent_, frames.ackedInputs) ? ownSent_ : frames.ackedInputs;
    if (Before(ownAcked_, acked)) {
        ownAcked_ = acked;
    }
    Peer& host = peers_[0];
    host.digestMark = {frames.digestFrame, frames.digest, true};
    CheckDigest(host, frames.digestFrame, frames.digest);
}

// Clearing wantMap_ stops the requests and makes TakeMapPiece refuse pieces still on their way.
// The Join sent soon after tells the host.
void NetGuest::HaveVillage() {
    hasMap_ = true;
    wantMap_ = false;
    if (peerCount_ > 0) {
        peers_[0].sendSoon = true;
    }
}

void NetGuest::AskForVillage() {
    if (!hasMap_) {
        wantMap_ = true;
    }
}

const uint8_t* NetGuest::ReceivedVillage(size_t* size) const {
    if (!mapDone_) {
        return nullptr;
    }
    if (size) {
        *size = mapSize_;
    }
    return map_;
}

void NetGuest::Update(uint32_t now, const NetControls& local) {
    if (state_ == NetState::Idle || state_ == NetState::Ended) {
        return;
    }
    if (now - peers_[0].lastHeard > kNetSilenceMs) {
        EndWith(state_ == NetState::Joining ? "The host does not answer."
                                            : "The host has been silent for 5 s.");
        return;
    }
    if (state_ != NetState::Racing) {
        return;
    }
    // Two frames, and one more for every 30 ms the inputs spend on the way there and back.
    const uint32_t delay = kNetHostDelayFrames + (rttMs_ + framePeriodMs_ - 1) / framePeriodMs_;
    // The round trip is rounded up to whole frames: at 30 ms a frame, 70 ms adds 3. The cap bounds
    // how far ahead a slow connection can push the inputs.
    inputDelay_ = delay < kNetLongestDelay ? delay : kNetLongestDelay;
    AssignOwnInputs(ownAcked_, local);
}

bool NetGuest::NextFrame(uint32_t, FrameInputs& out) {
    // The clock is not looked at: a frame may be stepped as soon as its bundle is known, so the
    // host's pacing sets the guest's.
    if (state_ != NetState::Racing || !Before(nextFrame_, framesKnown_)) {
        return false;
    }
    DeliverFrame(out);
    return true;
}

void NetGuest::SendJoin(uint32_t now, NetSender& sender) {
    NetPacket packet;
    packet.header.kind = NetKind::Join;
    packet.join.gameVersion = NetGameVersion();
    packet.join.simulationVersion = kSimulationVersion;
    packet.join.name = ownName_;
    packet.join.token = token_;
    // The first Join has neither token nor proof. The host answers it with a Challenge, and the
    // next Join carries both.
    packet.join.proof = token_ != 0 ? CodeProof(token_, session_) : 0;
    packet.join.hasMap = hasMap_ ? 1 : 0;
    Send(sender, peers_[0], packet, now);
}

void NetGuest::AskForMapPieces(uint32_t now, NetSender& sender) {
    NetPacket packet;
    packet.header.kind = NetKind::MapAsk;
    packet.mapAsk = mapHave_;
    Send(sender, peers_[0], packet, now);
    mapAskedAt_ = now;
    mapAskedFrom_ = mapHave_;
}

void NetGuest::SendInputs(uint32_t now, NetSender& sender) {
    NetPacket packet;
    packet.header.kind = NetKind::Inputs;
    NetInputs& in = packet.inputs;
    in.ackedFrames = framesKnown_;
    in.digestFrame = latest_.frame;
    in.digest = latest_.digest;
    // Every packet starts again at the oldest input the host lacks, so no separate resend is
    // needed. With more waiting than fit, the oldest go first.
    in.first = ownAcked_;
    const uint32_t waiting = ownAssigned_ - ownAcked_;
    in.count = static_cast<uint8_t>(waiting < kNetFramesPerPacket ? waiting : kNetFramesPerPacket);
    for (uint32_t i = 0; i < in.count; ++i) {
        in.controls[i] = inputs_[localVan_][(in.first + i) % kNetRing];
    }
    Send(sender, peers_[0], packet, now);
    lastSentMark_ = ownAssigned_;
    // TakeFrames caps the host's acknowledgement at this mark, so it rises only with inputs that
    // really went out.
    if (Before(ownSent_, in.first + in.count)) {
        ownSent_ = in.first + in.count;
    }
}

void NetGuest::Flush(uint32_t now, NetSender& sender) {
    if (FlushEnd(now, sender)) {
        return;
    }
    const Peer& host = peers_[0];
    if (state_ != NetState::Racing) {
        // Join is the keep-alive while the lobby lasts.
        if (host.sendSoon || now - host.lastSent >= kNetLobbyRepeatMs) {
            SendJoin(now, sender);
        }
        // The next pieces once these came, or the same again after a while.
        const bool moved =
            mapHave_ - mapAskedFrom_ >= uint32_t{kNetMapPiecesPerAsk} * kNetMapPieceBytes;
        // After a lost piece the later ones are refused and mapHave_ stands still, so the timed
        // repeat asks again from the gap.
        if (state_ == NetState::Lobby && wantMap_ && !mapDone_ &&
            (moved || now - mapAskedAt_ >= kNetMapAskRepeatMs)) {
            AskForMapPieces(now, sender);
        }
        return;
    }
    const bool fresh = ownAssigned_ != lastSentMark_;
    // New inputs wait at least kNetSoonestMs after the last packet, while sendSoon skips that
    // wait. With nothing new, a packet still goes out every kNetRaceRepeatMs, which repeats the
    // acknowledgements.
    if ((fresh && now - host.lastSent >= kNetSoonestMs) || host.sendSoon ||
        now - host.lastSent >= kNetRaceRepeatMs) {
        SendInputs(now, sender);
    }
}
