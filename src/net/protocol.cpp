/*
 * Packs a NetPacket into the bytes of one datagram and unpacks such bytes again, field by field,
 * so the layout does not depend on byte order or struct padding. EncodeNetPacket writes the header
 * and WriteBody the body its kind selects; DecodeNetPacket and ReadBody mirror them. The write and
 * the read of a kind must keep the same fields, order and widths. Writer and Reader remember a
 * failure in ok, which the two entry points test once at the end.
 */
#include "net/protocol.h"

#include <cstring>

#ifndef TROLVAN_VERSION_NUMBER
#define TROLVAN_VERSION_NUMBER 0
#endif

namespace {

constexpr uint8_t kMagic0 = 'T', kMagic1 = 'V';

// Bytes out, never past the end: a write that does not fit marks the whole packet failed.
struct Writer {
    uint8_t* out;
    size_t capacity;
    size_t used = 0;
    bool ok = true;
    // Only the low eight bits of v are kept, which lets U16 pass its value unmasked. Once the
    // buffer is full, used stays at capacity, so later writes fail too.
    void U8(uint32_t v) {
        if (used >= capacity) {
            ok = false;
            return;
        }
        out[used++] = static_cast<uint8_t>(v);
    }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // The bits are copied into an integer because reading them through a cast pointer would break
    // the aliasing rules.
    void F32(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        U32(w);
    }
    void Name(const NetName& n) {
        const uint8_t length = n.length > kNetNameBytes ? kNetNameBytes : n.length;
        U8(length);
        for (uint8_t i = 0; i < length; ++i) {
            U8(static_cast<uint8_t>(n.text[i]));
        }
    }
};

// Bytes in, never past the end: a read beyond it fails the packet.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
    // A failed read returns 0 and leaves at where it is, so later reads fail as well. Callers may
    // run on with the zeros, because DecodeNetPacket refuses the packet once ok is false.
    uint8_t U8() {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    uint16_t U16() {
        // The low half is read in its own statement, since the order in which | evaluates two
        // calls is unspecified.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | (static_cast<uint64_t>(U32()) << 32);
    }
    // Controls are the race's inputs: nothing outside -1 .. 1 (nor NaN) comes in.
    float Control() {
        const uint32_t w = U32();
        float f;
        std::memcpy(&f, &w, 4);
        // NaN fails both comparisons and so lands here; a test for f < -1 || f > 1 would let it
        // through.
        if (!(f >= -1.0f && f <= 1.0f)) {
            ok = false;
            return 0;
        }
        return f;
    }
    void Name(NetName& n) {
        // The reset zeroes text. At most 15 of its 16 bytes are filled below, so it stays
        // terminated.
        n = NetName{};
        const uint8_t length = U8();
        if (length > kNetNameBytes) {
            ok = false;
            return;
        }
        for (uint8_t i = 0; i < length; ++i) {
            const uint8_t c = U8();
            if (c < 0x20 || c == 0x7F) {
                ok = false; // no control characters in a name shown in the lobby
            }
            n.text[i] = static_cast<char>(c);
        }
        n.length = length;
    }
};

} // namespace

// A null text gives the empty name. Control characters become '?' because Reader::Name refuses a
// packet that holds one.
void SetNetName(NetName& name, const char* text) {
    name = NetName{};
    if (!text) {
        return;
    }
    size_t n = 0;
    while (text[n] != '\0' && n < static_cast<size_t>(kNetNameBytes)) {
        ++n;
    }
    // A cut inside a character drops the whole character.
    if (text[n] != '\0') {
        // text[n] is the first byte left out. If it is a UTF-8 continuation byte (10xxxxxx), the
        // cut fell inside a character, so n steps back to that character's lead byte. With 14
        // ASCII bytes and then a two-byte character, n starts at 15 and ends at 14.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        name.text[i] = c < 0x20 || c == 0x7F ? '?' : text[i];
    }
    name.length = static_cast<uint8_t>(n);
}

// Takes data in eight-byte little-endian words, two rounds for each, then four closing rounds. Two
// machines must get the same result from the same key and bytes, so no constant, rotation or round
// count can change on one side alone.
uint64_t NetKeyedHash(const uint8_t key[16], const uint8_t* data, size_t size) {
    auto word = [](const uint8_t* b, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= static_cast<uint64_t>(b[i]) << (8 * i);
        }
        return v;
    };
    auto rotl = [](uint64_t v, int b) { return (v << b) | (v >> (64 - b)); };
    const uint64_t k0 = word(key, 8), k1 = word(key + 8, 8);
    uint64_t v0 = k0 ^ 0x736f6d6570736575ull, v1 = k1 ^ 0x646f72616e646f6dull;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ull, v3 = k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13) ^ v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotl(v1, 17) ^ v2;
        v2 = rotl(v2, 32);
    };
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = word(data + i, 8);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    // The last word holds the leftover bytes low and the size modulo 256 in its top byte, so added
    // trailing zeros change it. For 11 bytes, whole is 8 and last has 0x0B above bytes 8 to 10. It
    // is mixed in even when nothing is left over.
    const uint64_t last = (static_cast<uint64_t>(size & 0xFF) << 56) | word(data + whole, size % 8);
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xFF;
    round();
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

uint32_t NetGameVersion() {
    return TROLVAN_VERSION_NUMBER;
}

namespace {

void WriteJoin(Writer& w, const NetJoin& join) {
    w.U32(join.gameVersion);
    w.U16(join.simulationVersion);
    w.Name(join.name);
    w.U64(join.token);
    w.U64(join.proof);
    w.U8(join.hasMap);
}

void WriteLobby(Writer& w, const NetLobby& lobby) {
    w.U8(lobby.yourVan);
    w.U8(lobby.vansTaken);
    w.U8(lobby.started);
    w.U64(lobby.mapDigest);
    w.U32(lobby.seed);
    w.U32(lobby.options);
    for (const NetName& n : lobby.names) {
        w.Name(n);
    }
}

bool WriteInputs(Writer& w, const NetInputs& inputs) {
    if (inputs.count > kNetFramesPerPacket) {
        return false;
    }
    w.U32(inputs.ackedFrames);
    w.U32(inputs.digestFrame);
    w.U64(inputs.digest);
    w.U32(inputs.first);
    w.U8(inputs.count);
    for (int i = 0; i < inputs.count; ++i) {
        w.F32(inputs.controls[i].steer);
        w.F32(inputs.controls[i].throttle);
    }
    return true;
}

bool WriteFrames(Writer& w, const NetFrames& frames) {
    if (frames.count > kNetFramesPerPacket) {
        return false;
    }
    w.U32(frames.ackedInputs);
    w.U32(frames.digestFrame);
    w.U64(frames.digest);
    w.U32(frames.first);
    w.U8(frames.count);
    for (int i = 0; i < frames.count; ++i) {
        const NetFrameBundle& b = frames.frames[i];
        w.U8(b.vans);
        for (int v = 0; v < kVehicleCount; ++v) {
            // Only vans in the mask take room: a mask of 0101 in binary makes 1 + 2 x 8 = 17
            // bytes. ReadFrames walks the same bits in the same order to know whose controls come
            // next.
            if (b.vans & (1u << v)) {
                w.F32(b.controls[v].steer);
                w.F32(b.controls[v].throttle);
            }
        }
    }
    return true;
}

bool WriteMapPiece(Writer& w, const NetMapPiece& m) {
    if (m.count > kNetMapPieceBytes) {
        return false;
    }
    w.U32(m.total);
    w.U32(m.offset);
    w.U16(m.count);
    for (int i = 0; i < m.count; ++i) {
        w.U8(m.bytes[i]);
    }
    return true;
}

// The body the packet's kind names; false when it has none or cannot be written.
bool WriteBody(Writer& w, const NetPacket& p) {
    switch (p.header.kind) {
    case NetKind::Join:
        WriteJoin(w, p.join);
        return true;
    case NetKind::Refuse:
        w.U8(static_cast<uint8_t>(p.refusal));
        return true;
    case NetKind::Lobby:
        WriteLobby(w, p.lobby);
        return true;
    case NetKind::Inputs:
        return WriteInputs(w, p.inputs);
    case NetKind::Frames:
        return WriteFrames(w, p.frames);
    case NetKind::Leave:
        return true;
    case NetKind::Desync:
        w.U32(p.desyncFrame);
        return true;
    case NetKind::Challenge:
        w.U64(p.challenge);
        return true;
    case NetKind::MapAsk:
        w.U32(p.mapAsk);
        return true;
    case NetKind::Seek:
        // Seek comes to 18 + 24 = 42 bytes and the longest Here to 18 + 3 + 16 = 37. A longer Here
        // body may need more padding to keep the answer no longer than the question.
        for (int i = 0; i < kNetSeekPadding; ++i) {
            w.U8(0);
        }
        return true;
    case NetKind::Here:
        w.U8(p.here.players);
        w.U8(p.here.code);
        w.U8(p.here.started);
        w.Name(p.here.name);
        return true;
    case NetKind::MapPiece:
        return WriteMapPiece(w, p.mapPiece);
    }
    return false;
}

bool ReadJoin(Reader& r, NetJoin& join) {
    join.gameVersion = r.U32();
    join.simulationVersion = r.U16();
    r.Name(join.name);
    join.token = r.U64();
    join.proof = r.U64();
    join.hasMap = r.U8();
    return join.hasMap <= 1;
}

bool ReadRefusal(Reader& r, NetRefusal& refusal) {
    const uint8_t reason = r.U8();
    // The raw byte is checked before the cast, against the first and last enumerators, so a reason
    // added after Code has to move the upper bound.
    if (reason < static_cast<uint8_t>(NetRefusal::GameVersion) ||
        reason > static_cast<uint8_t>(NetRefusal::Code)) {
        return false;
    }
    refusal = static_cast<NetRefusal>(reason);
    return true;
}

bool ReadLobby(Reader& r, NetLobby& lobby) {
    lobby.yourVan = r.U8();
    lobby.vansTaken = r.U8();
    lobby.started = r.U8();
    lobby.mapDigest = r.U64();
    lobby.seed = r.U32();
    lobby.options = r.U32();
    for (NetName& n : lobby.names) {
        r.Name(n);
    }
    // Van 0 is the host's, so a guest's van is 1 or more and bit 0 must be set. With yourVan 2, a
    // vansTaken of 0101 in binary passes and 0011 does not, since bit 2 is clear. yourVan is
    // bounded before it serves as a shift count.
    return lobby.yourVan >= 1 && lobby.yourVan < kVehicleCount && !(lobby.vansTaken & ~0x0Fu) &&
           (lobby.vansTaken & (1u << lobby.yourVan)) && (lobby.vansTaken & 1u) &&
           lobby.started <= 1;
}

bool ReadInputs(Reader& r, NetInputs& inputs) {
    inputs.ackedFrames = r.U32();
    inputs.digestFrame = r.U32();
    inputs.digest = r.U64();
    inputs.first = r.U32();
    inputs.count = r.U8();
    if (inputs.count > kNetFramesPerPacket) {
        return false;
    }
    for (int i = 0; i < inputs.count; ++i) {
        inputs.controls[i].steer = r.Control();
        inputs.controls[i].throttle = r.Control();
    }
    return true;
}

bool ReadFrames(Reader& r, NetFrames& frames) {
    frames.ackedInputs = r.U32();
    frames.digestFrame = r.U32();
    frames.digest = r.U64();
    frames.first = r.U32();
    frames.count = r.U8();
    if (frames.count > kNetFramesPerPacket) {
        return false;
    }
    for (int i = 0; i < frames.count; ++i) {
        NetFrameBundle& b = frames.frames[i];
        // A packet object used again may hold an earlier frame's controls; clearing the bundle
        // leaves zeros for vans outside the mask.
        b = NetFrameBundle{};
        b.vans = r.U8();
        if ((b.vans & ~0x0Fu) || !(b.vans & 1u)) {
            return false;
        }
        for (int v = 0; v < kVehicleCount; ++v) {
            if (b.vans & (1u << v)) {
                b.controls[v].steer = r.Control();
                b.controls[v].throttle = r.Control();
            }
        }
    }
    return true;
}

bool ReadSeek(Reader& r) {
    for (int i = 0; i < kNetSeekPadding; ++i) {
        // A packet that ends early reads as zeros and gets through this loop; DecodeNetPacket then
        // refuses it by r.ok.
        if (r.U8() != 0) {
            return false;
        }
    }
    return true;
}

bool ReadHere(Reader& r, NetHere& here) {
    here.players = r.U8();
    here.code = r.U8();
    here.started = r.U8();
    r.Name(here.name);
    return here.players >= 1 && here.players <= kVehicleCount && here.code <= 1 &&
           here.started <= 1;
}

// offset is held to total before the subtraction, which would otherwise wrap to a huge number.
// With total 50000 and offset 49152, 848 bytes are left, so a count of 848 passes and 1024 does
// not.
bool ReadMapPiece(Reader& r, NetMapPiece& m) {
    m.total = r.U32();
    m.offset = r.U32();
    m.count = r.U16();
    // Inside a map of a size that may be kept, and never beyond its end.
    if (m.count > kNetMapPieceBytes || m.total > kNetMapMaxBytes || m.offset > m.total ||
        m.count > m.total - m.offset) {
        return false;
    }
    for (int i = 0; i < m.count; ++i) {
        m.bytes[i] = r.U8();
    }
    return true;
}

// The body the packet's kind names; false when it is none this protocol has, or holds what
// no sender of it would write.
bool ReadBody(Reader& r, NetPacket& p) {
    switch (p.header.kind) {
    case NetKind::Join:
        return ReadJoin(r, p.join);
    case NetKind::Refuse:
        return ReadRefusal(r, p.refusal);
    case NetKind::Lobby:
        return ReadLobby(r, p.lobby);
    case NetKind::Inputs:
        return ReadInputs(r, p.inputs);
    case NetKind::Frames:
        return ReadFrames(r, p.frames);
    case NetKind::Leave:
        return true;
    case NetKind::Desync:
        p.desyncFrame = r.U32();
        return true;
    case NetKind::Challenge:
        p.challenge = r.U64();
        return true;
    case NetKind::MapAsk:
        p.mapAsk = r.U32();
        return true;
    case NetKind::Seek:
        return ReadSeek(r);
    case NetKind::Here:
        return ReadHere(r, p.here);
    case NetKind::MapPiece:
        return ReadMapPiece(r, p.mapPiece);
    }
    return false;
}

} // namespace

size_t EncodeNetPacket(const NetPacket& p, uint8_t* out, size_t capacity) {
    Writer w{out, capacity < kNetMaxPacket ? capacity : kNetMaxPacket};
    w.U8(kMagic0);
    w.U8(kMagic1);
    w.U8(kNetProtocolVersion);
    w.U8(static_cast<uint8_t>(p.header.kind));
    w.U32(p.header.session);
    w.U32(p.header.clock);
    w.U32(p.header.echo);
    w.U16(p.header.held);
    // WriteBody has to run before w.ok is read, since the body may be what overflows; && keeps
    // that order. After a failure out may hold part of a packet.
    return WriteBody(w, p) && w.ok ? w.used : 0;
}

// p is filled while the bytes are still being checked, so on false it can hold parts of a refused
// packet. On success the bodies of other kinds keep whatever they held before.
bool DecodeNetPacket(const uint8_t* data, size_t size, NetPacket& p) {
    if (size < kNetHeaderBytes || size > kNetMaxPacket) {
        return false;
    }
    Reader r{data, size};
    if (r.U8() != kMagic0 || r.U8() != kMagic1 || r.U8() != kNetProtocolVersion) {
        return false;
    }
    const uint8_t kind = r.U8();
    // A value outside the enumerators matches no case in ReadBody, which then returns false.
    p.header.kind = static_cast<NetKind>(kind);
    p.header.session = r.U32();
    p.header.clock = r.U32();
    p.header.echo = r.U32();
    p.header.held = r.U16();
    // Exactly one packet: a short one failed a read, a long one has bytes left over.
    return ReadBody(r, p) && r.ok && r.at == size;
}
