// A network race in the game window: the socket, the session, the lobby shown on the HUD's
// panel and the race stepped frame by frame as the session gives the frames.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kNetDefaultPort = 25252;

struct NetPlayOptions {
    bool host = false;
    uint16_t port = kNetDefaultPort; // the host's
    char address[256] = {};          // the guest's host, "ADDRESS:PORT"
    int startWhen = 0;               // the host starts once this many play (0: on Enter)
    bool autopilot = false;          // the player's van is driven by the scripted player
    char name[16] = {};
    char code[33] = {}; // the race code, "" for none
    // Keeps a village received from the host among the player's villages, checked by its
    // digest and by the map checker; false when it cannot be raced.
    bool (*keepVillage)(const uint8_t* map, size_t size, uint64_t digest) = nullptr;
};

struct NetPlay;
// Opens the socket and hosts or joins; nullptr with one line in why.
NetPlay* OpenNetPlay(const NetPlayOptions& options, char* why, size_t whyCapacity);
// The latest news of the network race for the HUD, for a few seconds after it came; nullptr
// after that.
const char* NetPlayNotice(NetPlay& play);
// Tells the others this player leaves, and closes the socket.
void CloseNetPlay(NetPlay* play);
