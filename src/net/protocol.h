// The network race protocol: how up to four games race one race in lockstep over UDP.
//
// Every machine runs the same race from the same start and the same inputs, so nothing but
// the players' inputs travels. One game hosts, the others join it; all traffic goes between a
// guest and the host (a star), and the host decides everything that must agree.
//
// Lobby
//   A guest sends Join (the game's version, the simulation version, a name) every 200 ms
//   until it hears a Lobby. The host answers a Join without the right token with Challenge: a
//   token made from the guest's address and a secret of the host's, which later Joins carry,
//   so that only an address that hears the host joins, and a Join copied elsewhere is nobody.
//   A Join also carries its proof of the race code (empty when the race has none): a keyed
//   hash of the code under the token, so that the code itself never travels. The host answers
//   a Join it cannot take with Refuse (another game or simulation version, the wrong race
//   code, the race full or started) and every joined guest with a Lobby every 200 ms: the guest's
//   van, the vans taken, their names, the village (by its map digest: the guest must have that
//   map), the seed and the race options. A Lobby that says started is the start: every machine sets
//   the race up from it and steps frame 0 on. A guest that joined sends Join as its keep-alive
//   while the lobby lasts.
// Race
//   The host's van is van 0, the guests' vans 1 to 3 in the order they joined; the computer
//   drives the others. Every frame is stepped with the clock at 1 s + 30 ms per frame, so
//   that every machine simulates the same frames whatever its own frame rate.
//   Each player's controls are given to a frame a few frames ahead (the input delay: two
//   frames, and one more per 30 ms of the measured round trip), and every Inputs packet
//   repeats all the frames the host has not yet acknowledged, so a lost packet costs nothing.
//   The host steps frame F once it has every player's input for F, or once F is 60 ms
//   overdue: a guest's input late beyond its delay is its last one again, so that nobody waits
//   for a lost player. It then sends the frames' bundle (which vans players drive, and their
//   controls) in Frames packets that likewise repeat what the guest has not acknowledged. A guest
//   steps a frame when its bundle is in. A guest silent for 5 s, or one that sends Leave, is taken
//   over by a computer driver from the first frame the host has no input for: the bundles say so,
//   so every machine agrees. A host silent for 5 s, or one that sends Leave, ends the race on its
//   guests.
// Checks
//   Every 33rd frame (about once a second) each machine keeps the race digest; a guest's
//   Inputs and the host's Frames carry their latest. A digest that differs, and the next one
//   too (one alone may be a packet changed on the way), ends the race on both with the first
//   frame named, and the host sends Desync to the guest.
//   Nothing a packet says beyond what the receiver sent is taken: an acknowledgement of frames
//   or inputs never sent, frames after a gap, a round trip from an echo that is not newer than
//   the last or older than the longest input delay.
// Packets
//   Little-endian, written and read byte by byte. Every packet begins with the header below;
//   a packet that is short, long, of an unknown kind or from an address that has not joined
//   is dropped whole, and nothing of it is used.
//     magic "TV" | protocol u8 | kind u8 | session u32 | clock u32 | echo u32 | held u16
//   clock is the sender's milliseconds; echo the latest clock it heard from the receiver,
//   held how long ago it heard it: the receiver's round trip is its clock - echo - held.
//     Join     game version u32 | simulation u16 | name | token u64 | proof u64 | has map u8
//     Refuse   reason u8
//     Lobby    your van u8 | vans taken u8 | started u8 | map digest u64 | seed u32 |
//              options u32 | four names
//     Inputs   acked frames u32 | digest frame u32 | digest u64 | first u32 | count u8 |
//              count x (steer f32 | throttle f32)
//     Frames   acked inputs u32 | digest frame u32 | digest u64 | first u32 | count u8 |
//              count x (vans u8 | per van driven by a player: steer f32 | throttle f32)
//     Leave    (nothing)
//     Desync   frame u32
//     Challenge  token u64
//     Seek     24 zero bytes (never shorter than the answer, so that it multiplies nothing)
//     Here     players u8 | code u8 | started u8 | name
//   Seek asks who hosts on the local network: a host answers any address with Here, its
//   players, whether it wants a race code, whether it has started, and its player's name.
//     MapAsk   offset u32
//     MapPiece total u32 | offset u32 | count u16 | count bytes
//   A guest without the village's map asks the host for it from the offset it has got to;
//   the host answers with the pieces from there (the map file as it is, kNetMapMaxBytes at
//   most), and the guest takes them in order only, checks the whole by its digest and keeps
//   it. A Join says whether its guest has the map: the host starts with guests that have.
//   A name is a length u8 (at most 15) and its UTF-8 bytes. "acked" is the next frame the
//   sender waits for: everything before it has arrived.
#pragma once

#include <cstddef>
#include <cstdint>

#include "race/race.h"

constexpr uint8_t kNetProtocolVersion = 2;
constexpr size_t kNetHeaderBytes = 18;
constexpr size_t kNetMaxPacket = 1200; // fits any path's MTU
constexpr int kNetNameBytes = 15;
constexpr int kNetFramesPerPacket = 24; // the most frames one Inputs or Frames carries
constexpr uint32_t kNetFrameMs = 30;
constexpr uint32_t kNetStartMs = 1000;
constexpr uint32_t kNetDigestEvery = 33;
constexpr uint32_t kNetSilenceMs = 5000;
constexpr uint32_t kNetMapMaxBytes = 64 * 1024; // a 128 x 128 map is 48 kB
constexpr int kNetMapPieceBytes = 1024;

enum class NetKind : uint8_t {
    Join = 1,
    Refuse,
    Lobby,
    Inputs,
    Frames,
    Leave,
    Desync,
    Challenge,
    MapAsk,
    MapPiece,
    Seek,
    Here
};

enum class NetRefusal : uint8_t {
    GameVersion = 1,
    SimulationVersion,
    Full,
    Started,
    Protocol,
    Code
};

struct NetHeader {
    NetKind kind = NetKind::Join;
    uint32_t session = 0;
    uint32_t clock = 0;
    uint32_t echo = 0;
    uint16_t held = 0;
};

struct NetName {
    uint8_t length = 0;
    char text[kNetNameBytes + 1] = {};
};
void SetNetName(NetName& name, const char* text); // cut at 15 bytes, never inside a character

struct NetJoin {
    uint32_t gameVersion = 0;
    uint16_t simulationVersion = 0;
    NetName name;
    uint64_t token = 0; // the host's challenge, 0 before one came
    uint64_t proof = 0; // of the race code, under the token
    uint8_t hasMap = 0;
};

constexpr int kNetSeekPadding = 24;

struct NetHere {
    uint8_t players = 0;
    uint8_t code = 0;
    uint8_t started = 0;
    NetName name;
};

struct NetMapPiece {
    uint32_t total = 0;
    uint32_t offset = 0;
    uint16_t count = 0;
    uint8_t bytes[kNetMapPieceBytes] = {};
};

struct NetLobby {
    uint8_t yourVan = 0;
    uint8_t vansTaken = 0; // bit n: van n has a player
    uint8_t started = 0;
    uint64_t mapDigest = 0;
    uint32_t seed = 0;
    uint32_t options = 0;
    NetName names[kVehicleCount];
};

struct NetControls {
    float steer = 0;
    float throttle = 0;
};

struct NetFrameBundle {
    uint8_t vans = 1; // bit n: van n is driven by a player this frame
    NetControls controls[kVehicleCount];
};

struct NetInputs {
    uint32_t ackedFrames = 0;
    uint32_t digestFrame = 0;
    uint64_t digest = 0;
    uint32_t first = 0;
    uint8_t count = 0;
    NetControls controls[kNetFramesPerPacket];
};

struct NetFrames {
    uint32_t ackedInputs = 0;
    uint32_t digestFrame = 0;
    uint64_t digest = 0;
    uint32_t first = 0;
    uint8_t count = 0;
    NetFrameBundle frames[kNetFramesPerPacket];
};

// One decoded packet: the header and the body its kind names.
struct NetPacket {
    NetHeader header;
    NetJoin join;
    NetRefusal refusal = NetRefusal::Full;
    NetLobby lobby;
    NetInputs inputs;
    NetFrames frames;
    uint32_t desyncFrame = 0;
    uint64_t challenge = 0;
    uint32_t mapAsk = 0;
    NetMapPiece mapPiece;
    NetHere here;
};

// Writes a packet into out (at least kNetMaxPacket bytes); its size, 0 when it would not fit.
size_t EncodeNetPacket(const NetPacket& packet, uint8_t* out, size_t capacity);
// False, with out unusable, unless data is exactly one well-formed packet of this protocol.
bool DecodeNetPacket(const uint8_t* data, size_t size, NetPacket& out);

// SipHash-2-4 of data under a 16-byte key: the keyed hash of the challenge and the race code.
uint64_t NetKeyedHash(const uint8_t key[16], const uint8_t* data, size_t size);

// The game's version as a Join carries it: major << 16 | minor << 8 | patch.
uint32_t NetGameVersion();
