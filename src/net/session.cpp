#include "net/session.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kLobbyRepeatMs = 200;
constexpr uint32_t kStartRepeatMs = 100;
constexpr uint32_t kRaceRepeatMs = 30; // a packet at least this often while racing
constexpr uint32_t kSoonestMs = 10;    // and never more often than this
constexpr uint32_t kLongestDelay = 40;
constexpr uint32_t kCatchUpMs = 90; // a host stalled longer steps on from now, not in a burst
// The grace past its frame's time for a guest's input: two of the race's frames, also when a
// test races faster (a machine's hiccup is no shorter then).
constexpr uint32_t kLateMs = 2 * kNetFrameMs;

// Whether a comes before b on a clock that wraps.
bool Before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}

} // namespace

float NetFrameNow(uint32_t frame) {
    const uint64_t ms = kNetStartMs + static_cast<uint64_t>(kNetFrameMs) * (frame + 1ull);
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

float NetStartNow() {
    return static_cast<float>(static_cast<double>(kNetStartMs) * 0.001);
}

bool DrawNetSecret(NetSecret& secret) {
    uint8_t bytes[4 + sizeof secret.key];
    if (!plat::DrawSecureRandom(bytes, sizeof bytes)) {
        return false;
    }
    secret.session =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    std::memcpy(secret.key, bytes + 4, sizeof secret.key);
    return true;
}

void NetSession::Host(const NetRaceSetup& setup, const char* name, uint32_t,
                      const NetSecret& secret, const char* code) {
    const uint32_t period = framePeriodMs_;
    *this = NetSession{};
    framePeriodMs_ = period;
    state_ = NetState::Lobby;
    hosting_ = true;
    setup_ = setup;
    secret_ = secret;
    session_ = secret.session | 1u; // never 0, which no packet of a race carries
    std::snprintf(code_, sizeof code_, "%s", code ? code : "");
    SetNetName(ownName_, name);
    names_[0] = ownName_;
    vansTaken_ = 1;
    localVan_ = 0;
}

void NetSession::Join(const plat::NetAddress& host, const char* name, uint32_t now,
                      const char* code) {
    const uint32_t period = framePeriodMs_;
    *this = NetSession{};
    framePeriodMs_ = period;
    state_ = NetState::Joining;
    std::snprintf(code_, sizeof code_, "%s", code ? code : "");
    SetNetName(ownName_, name);
    peers_[0].address = host;
    peers_[0].lastHeard = now;
    peers_[0].sendSoon = true;
    peerCount_ = 1;
}

void NetSession::Start(uint32_t now) {
    if (!hosting_ || state_ != NetState::Lobby) {
        return;
    }
    state_ = NetState::Racing;
    paceStart_ = now;
    playerVans_ = vansTaken_;
    for (int i = 0; i < peerCount_; ++i) {
        Peer& p = peers_[i];
        p.inRace = true;
        p.lastHeard = now; // the start itself must get through first
        p.sendSoon = true;
    }
}

void NetSession::Leave(NetSender& sender, uint32_t now) {
    if (state_ == NetState::Idle || state_ == NetState::Ended) {
        return;
    }
    NetPacket packet;
    packet.header.kind = NetKind::Leave;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int i = 0; i < peerCount_; ++i) {
            Send(sender, peers_[i], packet, now);
        }
    }
    EndWith("You left the race.");
}

void NetSession::End(const char* why) {
    if (state_ != NetState::Ended) {
        EndWith(why);
        endPackets_ = 3;
    }
}

void NetSession::EndWith(const char* why) {
    state_ = NetState::Ended;
    std::snprintf(message_, sizeof message_, "%s", why);
}

NetSession::Peer* NetSession::PeerAt(const plat::NetAddress& address) {
    for (int i = 0; i < peerCount_; ++i) {
        if (plat::SameAddress(peers_[i].address, address)) {
            return &peers_[i];
        }
    }
    return nullptr;
}

void NetSession::HearFrom(Peer& peer, const NetHeader& header, uint32_t now) {
    peer.lastHeard = now;
    // The newest of their clocks is echoed; one that came late says nothing new.
    if (peer.echo == 0 || Before(peer.echo, header.clock)) {
        peer.echo = header.clock;
        peer.echoAt = now;
    }
    if (header.echo == 0 || hosting_) {
        return;
    }
    // A sample counts only from an echo newer than the last one used and younger than the
    // longest input delay: a late duplicate or a replayed packet would raise the delay.
    if ((rttMeasured_ && !Before(lastEchoUsed_, header.echo)) || Before(now, header.echo) ||
        now - header.echo > kLongestDelay * framePeriodMs_) {
        return;
    }
    const int32_t sample = static_cast<int32_t>(now - header.echo - header.held);
    if (sample < 0) {
        return;
    }
    lastEchoUsed_ = header.echo;
    rttMs_ = rttMeasured_ ? (7 * rttMs_ + static_cast<uint32_t>(sample) + 4) / 8
                          : static_cast<uint32_t>(sample);
    rttMeasured_ = true;
}

void NetSession::OnJoin(const plat::NetAddress& from, const NetPacket& p, uint32_t now) {
    if (Peer* known = PeerAt(from)) {
        HearFrom(*known, p.header, now);
        known->hasMap = p.join.hasMap != 0;
        return;
    }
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
        refusalTo_ = from;
        refusal_ = reason;
        refusalPending_ = true;
        return;
    }
    Peer& peer = peers_[peerCount_++];
    peer = Peer{};
    peer.address = from;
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

uint64_t NetSession::TokenFor(const plat::NetAddress& address) const {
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

// The code under a key of the token and the session: a proof for this race and address only.
uint64_t NetSession::CodeProof(uint64_t token, uint32_t session) const {
    uint8_t key[16];
    for (int i = 0; i < 8; ++i) {
        key[i] = static_cast<uint8_t>(token >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        key[8 + i] = static_cast<uint8_t>(session >> (8 * i));
    }
    key[12] = 'T';
    key[13] = 'V';
    key[14] = 'r';
    key[15] = 'c';
    return NetKeyedHash(key, reinterpret_cast<const uint8_t*>(code_), std::strlen(code_));
}

void NetSession::TakeOver(Peer& peer) {
    // From the next frame stepped: the bundles carry it, so every machine agrees.
    peer.inRace = false;
}

void NetSession::SetNotice(Notice kind, int van) {
    const char* name = names_[van].text;
    switch (kind) {
    case Notice::Joined:
        std::snprintf(notice_, sizeof notice_, "%s joined.", name);
        break;
    case Notice::Left:
        std::snprintf(notice_, sizeof notice_, "%s left.", name);
        break;
    case Notice::TakenOver:
        std::snprintf(notice_, sizeof notice_, "%s left; the computer drives van %d.", name,
                      van + 1);
        break;
    }
    ++noticeCount_;
}

void NetSession::CheckDigest(Peer& peer, uint32_t frame, uint64_t digest) {
    if (frame % kNetDigestEvery != 0 || frame == 0 || state_ != NetState::Racing) {
        return;
    }
    const DigestMark& mine = digests_[(frame / kNetDigestEvery) % 8];
    if (!mine.set || mine.frame != frame) {
        return;
    }
    if (mine.digest == digest) {
        if (peer.suspectFrame != 0 && !Before(frame, peer.suspectFrame)) {
            peer.suspectFrame = 0; // that disagreement was a packet changed on the way
        }
        return;
    }
    // One disagreement may be a changed packet; a race out of step stays out of step, so the
    // next check disagrees too.
    if (peer.suspectFrame == 0 || !Before(peer.suspectFrame, frame)) {
        if (peer.suspectFrame == 0 || Before(frame, peer.suspectFrame)) {
            peer.suspectFrame = frame;
        }
        return;
    }
    desyncFrame_ = peer.suspectFrame;
    char line[160];
    std::snprintf(
        line, sizeof line, "The race went out of step with %s at frame %u: the race ends.",
        hosting_ ? names_[peer.van].text : "the host", static_cast<unsigned>(desyncFrame_));
    EndWith(line);
    endPackets_ = 3;
}

// Another player saw the race go out of step at frame.
void NetSession::EndOutOfStep(uint32_t frame) {
    char line[96];
    std::snprintf(line, sizeof line, "The race went out of step at frame %u: it ends.",
                  static_cast<unsigned>(frame));
    desyncFrame_ = frame;
    EndWith(line);
}

void NetSession::Receive(const plat::NetAddress& from, const uint8_t* data, size_t size,
                         uint32_t now) {
    NetPacket p;
    if (!DecodeNetPacket(data, size, p)) {
        ++stats_.packetsDropped;
        return;
    }
    if (hosting_) {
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
        case NetKind::Inputs: {
            if (state_ != NetState::Racing || !peer->inRace) {
                return;
            }
            peer->heardInputs = true;
            for (uint32_t i = 0; i < p.inputs.count; ++i) {
                const uint32_t f = p.inputs.first + i;
                if (f == peer->inputsNext && Before(f, nextFrame_ + kRing)) {
                    inputs_[peer->van][f % kRing] = p.inputs.controls[i];
                    ++peer->inputsNext;
                }
            }
            // An acknowledgement of frames never sent is a lie: believed, the frames it
            // claims would never be sent again.
            if (Before(peer->ackedFrames, p.inputs.ackedFrames) &&
                !Before(peer->sentFrames, p.inputs.ackedFrames)) {
                peer->ackedFrames = p.inputs.ackedFrames;
            }
            peer->digestMark = {p.inputs.digestFrame, p.inputs.digest, true};
            CheckDigest(*peer, p.inputs.digestFrame, p.inputs.digest);
            return;
        }
        case NetKind::MapAsk:
            // Pieces from where the guest has got to, a few at a time, in the lobby only.
            if (state_ == NetState::Lobby && mapOffered_ && p.mapAsk <= mapSize_) {
                peer->mapFrom = p.mapAsk;
                peer->mapPieces = 8;
            }
            return;
        case NetKind::Leave:
            if (state_ == NetState::Racing) {
                TakeOver(*peer);
            } else {
                RemovePeer(*peer);
            }
            return;
        case NetKind::Desync:
            EndOutOfStep(p.desyncFrame);
            endPackets_ = 3; // the other guests hear it too
            return;
        default:
            return;
        }
    }
    // A guest hears its host only.
    Peer& host = peers_[0];
    if (peerCount_ == 0 || !plat::SameAddress(from, host.address) ||
        (p.header.kind != NetKind::Lobby && p.header.kind != NetKind::Refuse &&
         p.header.kind != NetKind::Challenge && p.header.session != session_)) {
        ++stats_.packetsDropped;
        return;
    }
    ++stats_.packetsReceived;
    switch (p.header.kind) {
    case NetKind::MapPiece: {
        const NetMapPiece& m = p.mapPiece;
        if (state_ != NetState::Lobby || !wantMap_ || mapDone_ || m.offset != mapHave_ ||
            (mapHave_ > 0 && m.total != mapSize_)) {
            return; // only the next piece in order, of the one map
        }
        mapSize_ = m.total;
        std::memcpy(map_ + mapHave_, m.bytes, m.count);
        mapHave_ += m.count;
        mapDone_ = mapHave_ == mapSize_;
        return;
    }
    case NetKind::Challenge:
        if (state_ == NetState::Joining && p.challenge != 0) {
            token_ = p.challenge;
            session_ = p.header.session;
            host.sendSoon = true;
        }
        return;
    case NetKind::Refuse: {
        if (state_ != NetState::Joining) {
            return;
        }
        const char* why = "The race is full.";
        switch (p.refusal) {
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
            why =
                code_[0] ? "The race code is not the host's." : "The host's race asks for a code.";
            break;
        default:
            break;
        }
        EndWith(why);
        return;
    }
    case NetKind::Lobby: {
        if (state_ == NetState::Joining) {
            session_ = p.header.session;
        } else if (p.header.session != session_) {
            ++stats_.packetsDropped;
            return;
        }
        HearFrom(host, p.header, now);
        if (state_ != NetState::Joining && state_ != NetState::Lobby) {
            return; // a repeated start
        }
        const bool joined = state_ == NetState::Lobby;
        const uint8_t before = vansTaken_;
        localVan_ = p.lobby.yourVan;
        vansTaken_ = p.lobby.vansTaken;
        playerVans_ = vansTaken_;
        for (int v = 0; v < kVehicleCount; ++v) {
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
        host.sendSoon = true;
        return;
    }
    case NetKind::Frames: {
        HearFrom(host, p.header, now);
        if (state_ != NetState::Racing) {
            return;
        }
        for (uint32_t i = 0; i < p.frames.count; ++i) {
            const uint32_t f = p.frames.first + i;
            if (f == framesKnown_ && Before(f, nextFrame_ + kRing)) {
                bundles_[f % kRing] = p.frames.frames[i];
                ++framesKnown_;
            }
        }
        // The host may acknowledge inputs it stood in for; none beyond those sent is taken.
        {
            const uint32_t acked =
                Before(ownSent_, p.frames.ackedInputs) ? ownSent_ : p.frames.ackedInputs;
            if (Before(ownAcked_, acked)) {
                ownAcked_ = acked;
            }
        }
        host.digestMark = {p.frames.digestFrame, p.frames.digest, true};
        CheckDigest(host, p.frames.digestFrame, p.frames.digest);
        return;
    }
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

bool NetSession::OfferVillage(const uint8_t* data, size_t size) {
    if (!hosting_ || size > kNetMapMaxBytes) {
        return false;
    }
    std::memcpy(map_, data, size);
    mapSize_ = static_cast<uint32_t>(size);
    mapOffered_ = true;
    return true;
}

bool NetSession::GuestsHaveVillage() const {
    for (int i = 0; i < peerCount_; ++i) {
        if (!peers_[i].hasMap) {
            return false;
        }
    }
    return true;
}

void NetSession::HaveVillage() {
    hasMap_ = true;
    wantMap_ = false;
    if (peerCount_ > 0) {
        peers_[0].sendSoon = true;
    }
}

void NetSession::AskForVillage() {
    if (!hosting_ && !hasMap_) {
        wantMap_ = true;
    }
}

const uint8_t* NetSession::ReceivedVillage(size_t* size) const {
    if (!mapDone_) {
        return nullptr;
    }
    if (size) {
        *size = mapSize_;
    }
    return map_;
}

void NetSession::RemovePeer(Peer& peer) {
    SetNotice(Notice::Left, peer.van);
    vansTaken_ = static_cast<uint8_t>(vansTaken_ & ~(1u << peer.van));
    names_[peer.van] = NetName{};
    const int index = static_cast<int>(&peer - peers_);
    for (int i = index; i + 1 < peerCount_; ++i) {
        peers_[i] = peers_[i + 1];
    }
    --peerCount_;
    for (int i = 0; i < peerCount_; ++i) {
        peers_[i].sendSoon = true;
    }
}

void NetSession::Update(uint32_t now, const NetControls& local) {
    if (state_ == NetState::Idle || state_ == NetState::Ended) {
        return;
    }
    if (!hosting_) {
        if (now - peers_[0].lastHeard > kNetSilenceMs) {
            EndWith(state_ == NetState::Joining ? "The host does not answer."
                                                : "The host has been silent for 5 s.");
            return;
        }
    } else {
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
    }
    if (state_ != NetState::Racing) {
        return;
    }
    if (!hosting_) {
        // Two frames, and one more for every 30 ms the inputs spend on the way there and back.
        const uint32_t delay = kHostDelayFrames + (rttMs_ + framePeriodMs_ - 1) / framePeriodMs_;
        inputDelay_ = delay < kLongestDelay ? delay : kLongestDelay;
    }
    const uint32_t target = nextFrame_ + inputDelay_;
    const uint32_t oldest = hosting_ ? nextFrame_ : ownAcked_;
    while (!Before(target, ownAssigned_) && Before(ownAssigned_, oldest + kRing - 1)) {
        inputs_[localVan_][ownAssigned_ % kRing] = local;
        ++ownAssigned_;
    }
}

bool NetSession::NextFrame(uint32_t now, FrameInputs& out) {
    if (state_ != NetState::Racing) {
        return false;
    }
    const uint32_t f = nextFrame_;
    if (hosting_) {
        if (Before(now - paceStart_, f * framePeriodMs_) || !Before(f, ownAssigned_)) {
            return false;
        }
        NetFrameBundle bundle;
        bundle.vans = 1;
        bundle.controls[0] = inputs_[0][f % kRing];
        for (int i = 0; i < peerCount_; ++i) {
            Peer& p = peers_[i];
            if (!p.inRace) {
                continue;
            }
            // Nobody waits for a lost player: an input late beyond its delay and a grace is
            // the player's last one again, which the bundle gives every machine alike.
            if (!Before(f, p.inputsNext)) {
                if (!p.heardInputs || Before(now - paceStart_, f * framePeriodMs_ + kLateMs)) {
                    return false;
                }
                inputs_[p.van][f % kRing] = f > 0 ? inputs_[p.van][(f - 1) % kRing] : NetControls{};
                p.inputsNext = f + 1;
                ++stats_.inputsRepeated;
            }
            // Never overwrites a frame the peer may still need.
            if (!Before(f, p.ackedFrames + kRing - 1)) {
                return false;
            }
            bundle.vans = static_cast<uint8_t>(bundle.vans | (1u << p.van));
            bundle.controls[p.van] = inputs_[p.van][f % kRing];
        }
        bundles_[f % kRing] = bundle;
        framesKnown_ = f + 1;
        if (Before(f * framePeriodMs_ + kCatchUpMs, now - paceStart_)) {
            paceStart_ = now - f * framePeriodMs_;
        }
    } else if (!Before(f, framesKnown_)) {
        return false;
    }
    const NetFrameBundle& b = bundles_[f % kRing];
    out = FrameInputs{};
    out.now = NetFrameNow(f);
    out.steer = b.controls[0].steer;
    out.throttle = b.controls[0].throttle;
    out.playerVans = static_cast<uint8_t>(b.vans & 0x0E);
    for (int v = 1; v < kVehicleCount; ++v) {
        out.vanSteer[v] = b.controls[v].steer;
        out.vanThrottle[v] = b.controls[v].throttle;
    }
    // Every machine hears of a van taken over in the frame its bundle says so.
    const uint8_t gone = static_cast<uint8_t>(playerVans_ & ~b.vans);
    for (int v = 1; v < kVehicleCount; ++v) {
        if (gone & (1u << v)) {
            SetNotice(Notice::TakenOver, v);
        }
    }
    playerVans_ = b.vans;
    nextFrame_ = f + 1;
    return true;
}

void NetSession::Stepped(uint64_t digest) {
    const uint32_t f = nextFrame_ - 1;
    if (f % kNetDigestEvery != 0 || f == 0) {
        return;
    }
    DigestMark& mark = digests_[(f / kNetDigestEvery) % 8];
    mark = {f, digest, true};
    latest_ = mark;
    // A peer's digest that came before this machine got here.
    for (int i = 0; i < peerCount_; ++i) {
        const DigestMark& theirs = peers_[i].digestMark;
        if (theirs.set && theirs.frame == f) {
            CheckDigest(peers_[i], f, theirs.digest);
        }
    }
}

bool NetSession::PeersHaveFrames(uint32_t frames) const {
    for (int i = 0; i < peerCount_; ++i) {
        if (peers_[i].inRace && Before(peers_[i].ackedFrames, frames)) {
            return false;
        }
    }
    return true;
}

void NetSession::Send(NetSender& sender, Peer& peer, NetPacket& packet, uint32_t now) {
    packet.header.session = session_;
    packet.header.clock = now == 0 ? 1 : now;
    packet.header.echo = peer.echo;
    const uint32_t held = now - peer.echoAt;
    packet.header.held = static_cast<uint16_t>(held > 65535 ? 65535 : held);
    uint8_t bytes[kNetMaxPacket];
    const size_t size = EncodeNetPacket(packet, bytes, sizeof bytes);
    if (size == 0) {
        return;
    }
    sender.Send(peer.address, bytes, size);
    ++stats_.packetsSent;
    stats_.bytesSent += static_cast<uint32_t>(size);
    peer.lastSent = now;
    peer.sendSoon = false;
}

void NetSession::Flush(uint32_t now, NetSender& sender) {
    NetPacket packet;
    if (refusalPending_ && hosting_) {
        refusalPending_ = false;
        Peer stranger;
        stranger.address = refusalTo_;
        packet.header.kind = NetKind::Refuse;
        packet.refusal = refusal_;
        Send(sender, stranger, packet, now);
    }
    if (herePending_ && hosting_ && state_ != NetState::Ended) {
        herePending_ = false;
        Peer stranger;
        stranger.address = hereTo_;
        packet.header.kind = NetKind::Here;
        int players = 0;
        for (int v = 0; v < kVehicleCount; ++v) {
            players += (vansTaken_ >> v) & 1;
        }
        packet.here.players = static_cast<uint8_t>(players);
        packet.here.code = code_[0] ? 1 : 0;
        packet.here.started = state_ == NetState::Racing ? 1 : 0;
        packet.here.name = ownName_;
        Send(sender, stranger, packet, now);
    }
    if (challengePending_ && hosting_) {
        challengePending_ = false;
        Peer stranger;
        stranger.address = challengeTo_;
        packet.header.kind = NetKind::Challenge;
        packet.challenge = TokenFor(challengeTo_);
        Send(sender, stranger, packet, now);
    }
    if (state_ == NetState::Ended) {
        if (endPackets_ > 0) {
            --endPackets_;
            packet.header.kind = desyncFrame_ != 0 ? NetKind::Desync : NetKind::Leave;
            packet.desyncFrame = desyncFrame_;
            for (int i = 0; i < peerCount_; ++i) {
                Send(sender, peers_[i], packet, now);
            }
        }
        return;
    }
    if (state_ == NetState::Idle) {
        return;
    }
    if (!hosting_) {
        Peer& host = peers_[0];
        if (state_ != NetState::Racing) {
            if (host.sendSoon || now - host.lastSent >= kLobbyRepeatMs) {
                packet.header.kind = NetKind::Join;
                packet.join.gameVersion = NetGameVersion();
                packet.join.simulationVersion = kSimulationVersion;
                packet.join.name = ownName_;
                packet.join.token = token_;
                packet.join.proof = token_ != 0 ? CodeProof(token_, session_) : 0;
                packet.join.hasMap = hasMap_ ? 1 : 0;
                Send(sender, host, packet, now);
            }
            // The next pieces once these came, or the same again after a while.
            const bool moved = mapHave_ - mapAskedFrom_ >= 8u * kNetMapPieceBytes;
            if (state_ == NetState::Lobby && wantMap_ && !mapDone_ &&
                (moved || now - mapAskedAt_ >= 150)) {
                packet = NetPacket{};
                packet.header.kind = NetKind::MapAsk;
                packet.mapAsk = mapHave_;
                Send(sender, host, packet, now);
                mapAskedAt_ = now;
                mapAskedFrom_ = mapHave_;
            }
            return;
        }
        const bool fresh = ownAssigned_ != lastSentMark_;
        if ((fresh && now - host.lastSent >= kSoonestMs) || host.sendSoon ||
            now - host.lastSent >= kRaceRepeatMs) {
            packet.header.kind = NetKind::Inputs;
            NetInputs& in = packet.inputs;
            in.ackedFrames = framesKnown_;
            in.digestFrame = latest_.frame;
            in.digest = latest_.digest;
            in.first = ownAcked_;
            const uint32_t waiting = ownAssigned_ - ownAcked_;
            in.count =
                static_cast<uint8_t>(waiting < kNetFramesPerPacket ? waiting : kNetFramesPerPacket);
            for (uint32_t i = 0; i < in.count; ++i) {
                in.controls[i] = inputs_[localVan_][(in.first + i) % kRing];
            }
            Send(sender, host, packet, now);
            lastSentMark_ = ownAssigned_;
            if (Before(ownSent_, in.first + in.count)) {
                ownSent_ = in.first + in.count;
            }
        }
        return;
    }
    for (int i = 0; i < peerCount_; ++i) {
        Peer& peer = peers_[i];
        for (; state_ == NetState::Lobby && peer.mapPieces > 0; --peer.mapPieces) {
            NetPacket piece;
            piece.header.kind = NetKind::MapPiece;
            NetMapPiece& m = piece.mapPiece;
            m.total = mapSize_;
            m.offset = peer.mapFrom;
            const uint32_t left = mapSize_ - peer.mapFrom;
            m.count = static_cast<uint16_t>(left < kNetMapPieceBytes ? left : kNetMapPieceBytes);
            std::memcpy(m.bytes, map_ + m.offset, m.count);
            Send(sender, peer, piece, now);
            peer.mapFrom += m.count;
            if (peer.mapFrom == mapSize_) {
                peer.mapPieces = 0;
                break;
            }
        }
        if (state_ == NetState::Lobby || (!peer.heardInputs && peer.inRace)) {
            const uint32_t every = state_ == NetState::Lobby ? kLobbyRepeatMs : kStartRepeatMs;
            if (peer.sendSoon || now - peer.lastSent >= every) {
                packet.header.kind = NetKind::Lobby;
                NetLobby& lobby = packet.lobby;
                lobby.yourVan = peer.van;
                lobby.vansTaken = vansTaken_;
                lobby.started = state_ == NetState::Racing ? 1 : 0;
                lobby.mapDigest = setup_.mapDigest;
                lobby.seed = setup_.seed;
                lobby.options = setup_.options;
                for (int v = 0; v < kVehicleCount; ++v) {
                    lobby.names[v] = names_[v];
                }
                Send(sender, peer, packet, now);
            }
            continue;
        }
        if (!peer.inRace) {
            continue;
        }
        const bool fresh = framesKnown_ != peer.lastSentMark;
        if ((fresh && now - peer.lastSent >= kSoonestMs) || peer.sendSoon ||
            now - peer.lastSent >= kRaceRepeatMs) {
            packet.header.kind = NetKind::Frames;
            NetFrames& out = packet.frames;
            out.ackedInputs = peer.inputsNext;
            out.digestFrame = latest_.frame;
            out.digest = latest_.digest;
            out.first = peer.ackedFrames;
            const uint32_t waiting = framesKnown_ - peer.ackedFrames;
            out.count =
                static_cast<uint8_t>(waiting < kNetFramesPerPacket ? waiting : kNetFramesPerPacket);
            for (uint32_t k = 0; k < out.count; ++k) {
                out.frames[k] = bundles_[(out.first + k) % kRing];
            }
            Send(sender, peer, packet, now);
            peer.lastSentMark = framesKnown_;
            if (Before(peer.sentFrames, out.first + out.count)) {
                peer.sentFrames = out.first + out.count;
            }
        }
    }
}
