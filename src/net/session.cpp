/*
 * Does what both ends of a network race have in common, over the peers, the input and bundle rings
 * and the digest marks. AssignOwnInputs fills in controls ahead of time, DeliverFrame hands out a
 * frame's bundle and moves nextFrame_ on, and after the race has stepped, Stepped records the
 * digest and compares it with the peers'. Packets leave through Send, which completes the header
 * for each peer. Every end goes through EndWith, and FlushEnd then sends the packets still owed.
 */
#include "net/session.h"

#include <cstdio>
#include <cstring>

float NetFrameNow(uint32_t frame) {
    // Worked out afresh from the frame number in whole milliseconds, so no rounding error adds up
    // over a race. Frame 0 gives 1000 + 30 x 1 = 1030 ms, or 1.03 s.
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

int NetSession::players() const {
    int players = 0;
    for (int v = 0; v < kVehicleCount; ++v) {
        players += (vansTaken_ >> v) & 1;
    }
    return players;
}

void NetSession::Begin(NetState state, const char* name, const char* code) {
    state_ = state;
    std::snprintf(code_, sizeof code_, "%s", code ? code : "");
    SetNetName(ownName_, name);
}

void NetSession::Leave(NetSender& sender, uint32_t now) {
    if (state_ == NetState::Idle || state_ == NetState::Ended) {
        return;
    }
    NetPacket packet;
    packet.header.kind = NetKind::Leave;
    for (int repeat = 0; repeat < kNetLeaveRepeats; ++repeat) {
        for (int i = 0; i < peerCount_; ++i) {
            Send(sender, peers_[i], packet, now);
        }
    }
    EndWith("You left the race.");
}

// There is no sender here, so endPackets_ leaves the telling to FlushEnd, whereas Leave sends its
// copies at once. A session already ended keeps its first reason.
void NetSession::End(const char* why) {
    if (state_ != NetState::Ended) {
        EndWith(why);
        endPackets_ = kNetEndRepeats;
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

// After a clock of 500, a late packet with 470 still renews lastHeard but leaves the echo at 500.
void NetSession::HearFrom(Peer& peer, const NetHeader& header, uint32_t now) {
    peer.lastHeard = now;
    // The newest of their clocks is echoed; one that came late says nothing new.
    if (peer.echo == 0 || Before(peer.echo, header.clock)) {
        peer.echo = header.clock;
        peer.echoAt = now;
    }
}

// The code under a key of the token and the session: a proof for this race and address only.
uint64_t NetSession::CodeProof(uint64_t token, uint32_t session) const {
    // Both ends must build these 16 bytes alike: eight of the token and four of the session, low
    // byte first, then four fixed letters.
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

void NetSession::SetNotice(Notice kind, int van) {
    // The name is read at the call, so names_[van] must still hold it when a player leaves.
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
    // Eight checks are kept, so frame 297 takes the slot of frame 33 (9 % 8 = 1). A slot holding
    // another frame means this machine has not got there yet, when Stepped compares later, or has
    // long passed it.
    const DigestMark& mine = digests_[(frame / kNetDigestEvery) % kNetDigestMarks];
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
        // If 330 disagrees, it becomes the suspect. The same digest repeated in another packet
        // changes nothing; a disagreement at a later check, such as 363, ends the race with 330
        // named.
        if (peer.suspectFrame == 0 || Before(frame, peer.suspectFrame)) {
            peer.suspectFrame = frame;
        }
        return;
    }
    desyncFrame_ = peer.suspectFrame;
    char line[160];
    std::snprintf(line, sizeof line,
                  "The race went out of step with %s at frame %u: the race ends.",
                  NameInMessage(peer), static_cast<unsigned>(desyncFrame_));
    EndWith(line);
    endPackets_ = kNetEndRepeats;
}

// Another player saw the race go out of step at frame.
void NetSession::EndOutOfStep(uint32_t frame) {
    char line[96];
    std::snprintf(line, sizeof line, "The race went out of step at frame %u: it ends.",
                  static_cast<unsigned>(frame));
    desyncFrame_ = frame;
    EndWith(line);
}

// A frame is given its controls once and keeps them, however local changes. With nextFrame_ 100, a
// delay of 2 and ownAssigned_ 102, frame 102 gets local; if the delay then grows to 4, 103 and 104
// get it together. The second bound keeps the ring from overwriting the slot of oldest.
void NetSession::AssignOwnInputs(uint32_t oldest, const NetControls& local) {
    const uint32_t target = nextFrame_ + inputDelay_;
    while (!Before(target, ownAssigned_) && Before(ownAssigned_, oldest + kNetRing - 1)) {
        inputs_[localVan_][ownAssigned_ % kNetRing] = local;
        ++ownAssigned_;
    }
}

void NetSession::DeliverFrame(FrameInputs& out) {
    const uint32_t f = nextFrame_;
    const NetFrameBundle& b = bundles_[f % kNetRing];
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
    // Updated after gone was worked out, so a takeover is told once: 0111 against a bundle's 0101
    // in binary gives 0010, van 1, and the same mask in the next frame gives nothing.
    playerVans_ = b.vans;
    nextFrame_ = f + 1;
}

void NetSession::Stepped(uint64_t digest) {
    // DeliverFrame has already moved nextFrame_ on, so the frame just stepped is one behind it.
    const uint32_t f = nextFrame_ - 1;
    if (f % kNetDigestEvery != 0 || f == 0) {
        return;
    }
    DigestMark& mark = digests_[(f / kNetDigestEvery) % kNetDigestMarks];
    // Stored before the loop below, because CheckDigest looks up this machine's digest in the
    // ring.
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

void NetSession::Send(NetSender& sender, Peer& peer, NetPacket& packet, uint32_t now) {
    packet.header.session = session_;
    // HearFrom takes an echo of 0 to mean that no clock was heard yet, so a clock of 0 goes out as
    // 1.
    packet.header.clock = now == 0 ? 1 : now;
    packet.header.echo = peer.echo;
    const uint32_t held = now - peer.echoAt;
    // Capped, since a plain cast would turn 65536 ms into 0 and make the round trip look longer.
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

bool NetSession::FlushEnd(uint32_t now, NetSender& sender) {
    if (state_ == NetState::Ended) {
        if (endPackets_ > 0) {
            --endPackets_;
            NetPacket packet;
            // CheckDigest skips frame 0, so a disagreement it finds leaves a nonzero frame here
            // and selects Desync.
            packet.header.kind = desyncFrame_ != 0 ? NetKind::Desync : NetKind::Leave;
            packet.desyncFrame = desyncFrame_;
            for (int i = 0; i < peerCount_; ++i) {
                Send(sender, peers_[i], packet, now);
            }
        }
        return true;
    }
    return state_ == NetState::Idle;
}
