// The network race's packets: every kind comes back as it went, and a hostile datagram of any
// shape is refused whole; addresses split into host and port the same way on both builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "net/protocol.h"
#include "net/session.h"
#include "platform/net.h"

namespace {

// Builds the one Frames packet that the tests share. Only bundle 1 names vans 0, 1 and 3 (0x0B);
// bundles 0 and 2 name van 0 alone. Controls are still set for every van, so a bundle also holds
// values that its mask says must not be sent. Steering is -0.25 times the van's index, so van 3
// gets -0.75 and a mix-up between vans shows in the value.
NetPacket FramesPacket() {
    NetPacket p;
    p.header = {NetKind::Frames, 77, 1000, 990, 3};
    p.frames.ackedInputs = 40;
    p.frames.digestFrame = 33;
    p.frames.digest = 0x0123456789ABCDEFull;
    p.frames.first = 30;
    p.frames.count = 3;
    for (int i = 0; i < 3; ++i) {
        p.frames.frames[i].vans = static_cast<uint8_t>(i == 1 ? 0x0B : 0x01);
        for (int v = 0; v < kVehicleCount; ++v) {
            p.frames.frames[i].controls[v] = {-0.25f * static_cast<float>(v), 1.0f};
        }
    }
    return p;
}

// Encodes into a buffer of the largest packet size and keeps just the bytes the encoder reports,
// so the vector's size is the datagram's length. The tests that cut or lengthen packets depend on
// that.
std::vector<uint8_t> Encoded(const NetPacket& p) {
    uint8_t bytes[kNetMaxPacket];
    const size_t n = EncodeNetPacket(p, bytes, sizeof bytes);
    return std::vector<uint8_t>(bytes, bytes + n);
}

TEST(NetProtocol, EveryKindComesBackAsItWent) {
    NetPacket join;
    join.header = {NetKind::Join, 0, 5, 0, 0};
    join.join.gameVersion = NetGameVersion();
    join.join.simulationVersion = kSimulationVersion;
    SetNetName(join.join.name, "Linux");
    NetPacket lobby;
    lobby.header = {NetKind::Lobby, 9, 6, 5, 1};
    lobby.lobby.yourVan = 2;
    lobby.lobby.vansTaken = 0x05;
    lobby.lobby.started = 1;
    lobby.lobby.mapDigest = 0xFEDCBA9876543210ull;
    lobby.lobby.seed = 4242;
    lobby.lobby.options = 2;
    SetNetName(lobby.lobby.names[0], "Host");
    SetNetName(lobby.lobby.names[2], "Guest");
    NetPacket inputs;
    inputs.header = {NetKind::Inputs, 9, 7, 6, 0};
    inputs.inputs.first = 12;
    inputs.inputs.count = 2;
    inputs.inputs.controls[0] = {0.5f, -1.0f};
    // Minus zero compares equal to zero as a float but has a different sign bit, so the byte
    // comparison below notices if the sign is lost on the way.
    inputs.inputs.controls[1] = {-0.0f, 0.75f};
    NetPacket desync;
    desync.header = {NetKind::Desync, 9, 8, 7, 0};
    desync.desyncFrame = 330;

    NetPacket piece;
    piece.header = {NetKind::MapPiece, 9, 9, 8, 0};
    piece.mapPiece.total = 3000;
    // The piece ends at 2048 + 3 = 2051, within the total of 3000. The patched total further down
    // is chosen against this end.
    piece.mapPiece.offset = 2048;
    piece.mapPiece.count = 3;
    piece.mapPiece.bytes[2] = 'M';

    for (const NetPacket& p : {join, lobby, inputs, desync, FramesPacket(), piece}) {
        const std::vector<uint8_t> bytes = Encoded(p);
        NetPacket back;
        // An assertion rather than an expectation: after a failed decode, the checks on the
        // decoded packet would mean nothing.
        ASSERT_TRUE(DecodeNetPacket(bytes.data(), bytes.size(), back));
        EXPECT_EQ(Encoded(back), bytes); // every field went into the bytes and came out
        EXPECT_EQ(back.header.kind, p.header.kind);
        EXPECT_EQ(back.header.clock, p.header.clock);
    }
    NetPacket back;
    const std::vector<uint8_t> bytes = Encoded(FramesPacket());
    ASSERT_TRUE(DecodeNetPacket(bytes.data(), bytes.size(), back));
    // Comparing encodings shows only what the encoder writes, so single fields are also read back
    // against the known values from FramesPacket.
    EXPECT_EQ(back.frames.frames[1].vans, 0x0B);
    EXPECT_EQ(back.frames.frames[1].controls[3].steer, -0.75f);
    EXPECT_EQ(back.frames.frames[0].controls[3].steer, 0.0f); // not carried: van 3 not a player
    EXPECT_EQ(back.frames.digest, 0x0123456789ABCDEFull);
    // A piece of a map says where it lies in the whole, and never reaches past its end.
    std::vector<uint8_t> pieceBytes = Encoded(piece);
    ASSERT_TRUE(DecodeNetPacket(pieceBytes.data(), pieceBytes.size(), back));
    EXPECT_EQ(back.mapPiece.bytes[2], 'M');
    // The total is stored low byte first at the start of the body. 3000 is 0x0BB8, so its upper
    // two bytes are already zero and changing the lower two gives 0x0802 = 2050, one short of the
    // piece's end at 2051.
    pieceBytes[kNetHeaderBytes] = 0x02; // a whole of 2050 bytes: the piece's end is past it
    pieceBytes[kNetHeaderBytes + 1] = 0x08;
    EXPECT_FALSE(DecodeNetPacket(pieceBytes.data(), pieceBytes.size(), back));
    // Little-endian byte by byte: the session's low byte first, right after the kind.
    EXPECT_EQ(bytes[0], 'T');
    // Bytes 0 to 3 hold the magic, the protocol version and the kind, so the session starts at
    // byte 4. 77 fits in one byte, which leaves the next one zero.
    EXPECT_EQ(bytes[4], 77);
    EXPECT_EQ(bytes[5], 0);
}

TEST(NetProtocol, HostileDatagramsAreRefusedWhole) {
    const std::vector<uint8_t> good = Encoded(FramesPacket());
    ASSERT_FALSE(good.empty());
    // Every cut of a good packet, and one byte more.
    for (size_t n = 0; n < good.size(); ++n) {
        // The length passed is n, not the vector's size, so the decoder is told of a shorter
        // datagram each time, starting with an empty one.
        NetPacket p;
        EXPECT_FALSE(DecodeNetPacket(good.data(), n, p)) << "cut at " << n;
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    NetPacket p;
    EXPECT_FALSE(DecodeNetPacket(longer.data(), longer.size(), p));

    // The NaN's bit pattern as an integer, copied with memcpy because reading a float through an
    // integer pointer is undefined. The case below splits it into bytes, lowest first, as the
    // packet stores it.
    auto nan = [] {
        const float f = std::nanf("");
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }();
    // The first bundle's first steering starts after the header and 21 bytes of the body.
    const size_t firstSteer = kNetHeaderBytes + 21 + 1;
    struct Case {
        const char* what;
        // Counted from the start of the whole packet, header included.
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Offsets follow the Frames body: byte 20 is the frame count, byte 21 the first bundle's van
    // mask, byte 22 its first steering, with the throttle four bytes later. Mask 0x02 still names
    // one van, so the length fits and only the missing bit 0 is wrong; 0x11 sets bit 4, beyond
    // vans 0 to 3. As little-endian floats, 00 00 00 40 is 2.0 and 00 00 80 7F is infinity.
    const Case cases[] = {
        {"not our magic", 0, {'X'}},
        {"another protocol", 2, {kNetProtocolVersion + 1}},
        {"an unknown kind", 3, {99}},
        {"more frames than a packet carries", kNetHeaderBytes + 20, {kNetFramesPerPacket + 1}},
        {"a bundle without the host's van", kNetHeaderBytes + 21, {0x02}},
        {"a bundle with a fifth van", kNetHeaderBytes + 21, {0x11}},
        {"a steering of NaN",
         firstSteer,
         {uint8_t(nan), uint8_t(nan >> 8), uint8_t(nan >> 16), uint8_t(nan >> 24)}},
        {"a steering of 2", firstSteer, {0, 0, 0, 0x40}},
        {"an infinite throttle", firstSteer + 4, {0, 0, 0x80, 0x7F}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one damaged field never hides behind another.
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(DecodeNetPacket(bad.data(), bad.size(), p)) << c.what;
    }

    NetPacket lobby;
    lobby.header.kind = NetKind::Lobby;
    lobby.lobby.yourVan = 1;
    // Vans 0 and 1 are taken, so van 1 is a valid choice for the guest while van 2 exists but is
    // not in the mask. The names stay empty, which puts the first name's length at body byte 19.
    lobby.lobby.vansTaken = 0x03;
    const std::vector<uint8_t> lobbyBytes = Encoded(lobby);
    ASSERT_TRUE(DecodeNetPacket(lobbyBytes.data(), lobbyBytes.size(), p));
    const Case lobbyCases[] = {
        {"the guest given the host's van", kNetHeaderBytes, {0}},
        {"the guest given no van", kNetHeaderBytes, {4}},
        {"a van not taken given", kNetHeaderBytes, {2}},
        {"started neither 0 nor 1", kNetHeaderBytes + 2, {2}},
        {"a name too long", kNetHeaderBytes + 19, {kNetNameBytes + 1}},
        {"a name with a control character", kNetHeaderBytes + 19, {1, '\n'}},
    };
    for (const Case& c : lobbyCases) {
        std::vector<uint8_t> bad = lobbyBytes;
        // An empty name is only its zero length, so a name of one character needs a packet one
        // byte longer. Without the extra byte the length alone could cause the refusal. The case
        // is found by its text, so changing the label means changing it here too.
        if (std::strcmp(c.what, "a name with a control character") == 0) {
            bad.push_back(0); // the name's byte, inside the packet
        }
        std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(DecodeNetPacket(bad.data(), bad.size(), p)) << c.what;
    }
}

// Each kind's fields hold only what its sender writes: a byte outside that range refuses the
// packet, though it is whole and of the right length.
TEST(NetProtocol, FieldsOutsideTheirRangeAreRefused) {
    NetPacket join;
    join.header.kind = NetKind::Join;
    // The name is left empty on purpose: its length is body byte 6, and the token and proof then
    // fill the bytes up to 23, where this flag lies. A longer name would move the flag away from
    // the offset used in the cases.
    join.join.hasMap = 1;
    NetPacket refuse;
    refuse.header.kind = NetKind::Refuse;
    // The last of the accepted reasons: a case below adds one to it and expects a refusal, so a
    // reason added after it means updating both places.
    refuse.refusal = NetRefusal::Code;
    NetPacket lobby;
    lobby.header.kind = NetKind::Lobby;
    lobby.lobby.yourVan = 1;
    lobby.lobby.vansTaken = 0x03;
    NetPacket here;
    here.header.kind = NetKind::Here;
    here.here = {2, 1, 1, {}};
    NetPacket piece;
    piece.header.kind = NetKind::MapPiece;
    // The piece covers the whole map exactly, 0 + 10 = 10, so moving its offset to 1 makes it end
    // at 11, past the total. The other case sets the total to 0x00010001 = 65537, where the piece
    // still fits and only the map's size is too large.
    piece.mapPiece.total = 10;
    piece.mapPiece.count = 10;
    NetPacket seek;
    seek.header.kind = NetKind::Seek;
    struct Case {
        const char* what;
        // A reference, so several cases can share one packet; the packets must be declared before
        // the table and outlive it.
        const NetPacket& packet;
        size_t at; // into the body
        std::vector<uint8_t> bytes;
    };
    // A Join's body: game version, simulation, an empty name's length, token, proof, has map.
    const Case cases[] = {
        {"has map neither 0 nor 1", join, 23, {2}},
        {"a refusal of no reason", refuse, 0, {0}},
        {"a refusal beyond the reasons", refuse, 0, {static_cast<uint8_t>(NetRefusal::Code) + 1}},
        {"a lobby without the host's van", lobby, 1, {0x02}},
        {"a race of no players", here, 0, {0}},
        {"a race of five players", here, 0, {kVehicleCount + 1}},
        {"a code neither 0 nor 1", here, 1, {2}},
        {"started neither 0 nor 1", here, 2, {2}},
        {"a piece past the map's end", piece, 4, {1}},
        {"a map longer than any kept", piece, 0, {0x01, 0x00, 0x01, 0x00}},
        {"a seek that is not all zeros", seek, kNetSeekPadding - 1, {1}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> good = Encoded(c.packet);
        NetPacket p;
        // The untouched packet must decode first, otherwise the refusal after the change would
        // prove nothing about the changed byte.
        ASSERT_TRUE(DecodeNetPacket(good.data(), good.size(), p)) << c.what;
        std::vector<uint8_t> bad = good;
        // Keeps the copy below inside the vector if a body ever becomes shorter than a case's
        // offset. The packet's length stays the same, so the refusal must come from the values.
        ASSERT_LE(kNetHeaderBytes + c.at + c.bytes.size(), bad.size()) << c.what;
        std::memcpy(bad.data() + kNetHeaderBytes + c.at, c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(DecodeNetPacket(bad.data(), bad.size(), p)) << c.what;
    }
}

TEST(NetProtocol, ANameComesWithItsEndOrNotAtAll) {
    NetPacket join;
    join.header.kind = NetKind::Join;
    SetNetName(join.join.name, "abcdefghijklmno"); // the most a name holds
    std::vector<uint8_t> bytes = Encoded(join);
    NetPacket back;
    ASSERT_TRUE(DecodeNetPacket(bytes.data(), bytes.size(), back));
    EXPECT_EQ(std::strlen(back.join.name.text), static_cast<size_t>(kNetNameBytes));
    // One byte more, well formed otherwise: no room is left for the name's end.
    const size_t lengthAt = kNetHeaderBytes + 6;
    // Makes sure the offset really points at the name's length. If the fields before it change
    // size, the test stops here instead of altering some other byte.
    ASSERT_EQ(bytes[lengthAt], kNetNameBytes);
    // The stated length goes from 15 to 16, and the byte appended next keeps the packet's size in
    // step with it.
    bytes[lengthAt] = kNetNameBytes + 1;
    bytes.push_back('p');
    EXPECT_FALSE(DecodeNetPacket(bytes.data(), bytes.size(), back))
        << "a name of " << kNetNameBytes + 1 << " bytes taken into a field of "
        << sizeof back.join.name.text << " with no end";
}

// The challenge's keyed hash is SipHash-2-4: its authors' vectors, key 00 .. 0f.
TEST(NetProtocol, TheKeyedHashIsSipHash) {
    // The hash reads its message in blocks of eight bytes, so lengths 0, 8 and 15 cover no data at
    // all, exactly one block, and a block followed by the longest possible tail of seven bytes.
    uint8_t key[16], data[15];
    for (int i = 0; i < 16; ++i) {
        key[i] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 15; ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(NetKeyedHash(key, data, 0), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ(NetKeyedHash(key, data, 8), 0x93f5f5799a932462ull);
    EXPECT_EQ(NetKeyedHash(key, data, 15), 0xa129ca6149be45e5ull);
}

TEST(NetProtocol, NamesAreCutBetweenCharacters) {
    // One name is reused throughout, so text left over from a longer name would show up in the
    // next comparison.
    NetName n;
    SetNetName(n, "Ana");
    EXPECT_STREQ(n.text, "Ana");
    SetNetName(n, "abcdefghijklmnopqrst");
    EXPECT_EQ(n.length, kNetNameBytes);
    // Fourteen bytes, then a two-byte character that would end at the sixteenth.
    SetNetName(n, "abcdefghijklmn\xC3\xA9");
    // The limit of 15 bytes would split the two-byte character, so both its bytes are dropped and
    // the name ends at 14, one short of the limit.
    EXPECT_STREQ(n.text, "abcdefghijklmn");
    // A control character is replaced, not removed, so the length stays the same. The decoder
    // refuses names holding a newline, so names have to be cleaned before they are sent.
    SetNetName(n, "tab\there");
    EXPECT_STREQ(n.text, "tab?here");
}

TEST(NetAddresses, HostAndPortSplitTheSameEverywhere) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // 25252 is the default port passed in the loop, used when the text gives none. Several colons
    // without brackets are read as a bare IPv6 host, so brackets are needed to give such a host a
    // port. A colon that introduces a port must be followed by a whole number from 1 to 65535: an
    // empty port, 0, 65536 and trailing letters all fail.
    const Case cases[] = {
        {"127.0.0.1:4000", true, "127.0.0.1", 4000},
        {"[::1]:4001", true, "::1", 4001},
        {"::1", true, "::1", 25252},
        {"localhost", true, "localhost", 25252},
        {"[fe80::1%2]:9", true, "fe80::1%2", 9},
        {"host:", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12a", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
        {":4000", false, "", 0},
        {"host:0", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        char host[64] = {};
        uint16_t port = 0;
        EXPECT_EQ(plat::SplitHostPort(c.text, host, sizeof host, 25252, port), c.ok) << c.text;
        // Host and port are compared only on success, so the table's empty host and zero port are
        // mere fillers in the refused rows.
        if (c.ok) {
            EXPECT_STREQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(NetAddresses, AreWrittenAsFriendsTypeThem) {
    struct Case {
        uint8_t family;
        uint8_t bytes[16];
        const char* text;
    };
    // The longest run of zero groups becomes a double colon. In the fourth row two runs of three
    // tie and the first is shortened; in the last row the run of two wins and the lone zero is
    // written out. Leading zeros within a group are dropped, so 0d b8 reads db8.
    const Case cases[] = {
        {4, {192, 168, 1, 20}, "192.168.1.20:25252"},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "[::1]:25252"},
        {6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "[2001:db8::1]:25252"},
        {6,
         {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0, 0, 0, 0, 0, 0},
         "[fe80::211:0:0:0]:25252"},
        {6, {0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 4, 0, 5}, "[1:0:2::3:4:5]:25252"},
    };
    for (const Case& c : cases) {
        plat::NetAddress a;
        a.family = c.family;
        // All 16 bytes are copied for either family; an IPv4 row lists four and the rest are zero.
        std::memcpy(a.bytes, c.bytes, 16);
        a.port = 25252;
        char text[plat::kNetAddressText];
        FormatNetAddress(a, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(NetAddresses, OnlyThoseAFriendCanUseAreListed) {
    struct Case {
        uint8_t family;
        uint8_t bytes[16];
        bool usable;
    };
    // Private ranges such as 192.168, 10 and fd00 count as usable; loopback, all-zero, multicast
    // and IPv6 link-local addresses do not. Link-local is the whole fe80::/10 block, whose second
    // byte runs from 0x80 to 0xbf, so the rows test near both ends of it. Family 0 is no address
    // at all.
    const Case cases[] = {
        {4, {192, 168, 1, 20}, true},
        {4, {10, 0, 0, 1}, true},
        {4, {127, 0, 0, 1}, false},
        {4, {0, 0, 0, 0}, false},
        {4, {239, 1, 2, 3}, false},
        {6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {6, {0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, true},
        {6, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0, 0, 0, 0, 0, 1}, false},
        {6, {0xfe, 0xbf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {6, {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {0, {}, false},
    };
    for (const Case& c : cases) {
        plat::NetAddress a;
        a.family = c.family;
        std::memcpy(a.bytes, c.bytes, 16);
        // The casts make the failure message print numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(plat::FriendCanUse(a), c.usable) << int(c.family) << " " << int(c.bytes[0]);
    }
}

// Holds only while the test program is linked with the null back end. Even a numeric address,
// which needs no name lookup, is not resolved there, while splitting, formatting and filtering
// addresses work as the tests above expect.
TEST(NetAddresses, TheNullBackEndHasNoSockets) {
    EXPECT_EQ(plat::OpenUdpSocket(0, 4), nullptr);
    plat::NetAddress a;
    EXPECT_FALSE(plat::ResolveAddress("127.0.0.1:5", 5, a));
}

} // namespace
