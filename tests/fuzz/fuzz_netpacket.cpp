// The network race's packets on arbitrary bytes: the decoder never reads outside them, a
// packet it takes writes back byte for byte, and a host and a guest that hear it stay sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net/guest.h"
#include "net/host.h"

namespace {

struct NoSender : NetSender {
    void Send(const plat::NetAddress&, const uint8_t* data, size_t size) override {
        NetPacket p;
        if (size == 0 || size > kNetMaxPacket || !DecodeNetPacket(data, size, p)) {
            std::abort(); // what a session sends is always a packet
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetPacket packet;
    if (DecodeNetPacket(data, size, packet)) {
        uint8_t again[kNetMaxPacket];
        const size_t n = EncodeNetPacket(packet, again, sizeof again);
        if (n != size || std::memcmp(again, data, size) != 0) {
            std::abort();
        }
    }
    // The same bytes from a stranger and from the host a guest joined, lobby and race.
    static auto host = std::make_unique<NetHost>();
    static auto guest = std::make_unique<NetGuest>();
    plat::NetAddress from;
    from.family = 4;
    from.bytes[0] = 127;
    from.bytes[3] = 1;
    from.port = 4000;
    NoSender sender;
    static const uint8_t village[3000] = {'B', 'M'};
    host->Host(NetRaceSetup{}, "host", 1, NetSecret{}, "code");
    host->OfferVillage(village, sizeof village);
    guest->Join(from, "guest", 1, "code");
    guest->AskForVillage();
    for (int round = 0; round < 2; ++round) {
        host->Receive(from, data, size, 10);
        guest->Receive(from, data, size, 10);
        host->Update(20, {});
        guest->Update(20, {});
        FrameInputs in;
        for (int k = 0; k < 4 && host->NextFrame(40, in); ++k) {
            host->Stepped(0);
        }
        for (int k = 0; k < 4 && guest->NextFrame(40, in); ++k) {
            if (!(in.steer >= -1 && in.steer <= 1)) {
                std::abort();
            }
            guest->Stepped(0);
        }
        host->Flush(50, sender);
        guest->Flush(50, sender);
        host->Start(60);
    }
    return 0;
}
