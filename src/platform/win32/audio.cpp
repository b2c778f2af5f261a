// The sound output on Windows: wave-out with two blocks the game fills. The device's callback
// may call almost nothing of the system (no waveOut function above all), so it only counts
// played blocks and wakes a worker; the worker has the game fill each one again and queues it.
#include <windows.h>

#include <mmsystem.h>

#include <atomic>

#include "platform/audio.h"

namespace {

HWAVEOUT device = nullptr;
WAVEHDR headers[plat::kAudioBlocksAhead] = {};
int16_t blocks[plat::kAudioBlocksAhead][plat::kAudioBlockSamples] = {};
plat::AudioFillFn fill = nullptr;
bool started = false;
HANDLE wake = nullptr;
HANDLE worker = nullptr;
std::atomic<long> playedBlocks{0};
std::atomic<bool> stopping{false};

void CALLBACK DeviceCallback(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WOM_DONE) {
        playedBlocks.fetch_add(1);
        SetEvent(wake);
    }
}

DWORD WINAPI WorkerMain(LPVOID) {
    int next = 0; // blocks come back in the order they were queued
    for (;;) {
        WaitForSingleObject(wake, INFINITE);
        if (stopping.load()) {
            return 0;
        }
        // One fill per played block, even when two were played before we woke.
        while (playedBlocks.load() > 0 && !stopping.load()) {
            playedBlocks.fetch_sub(1);
            fill(blocks[next]);
            waveOutWrite(device, &headers[next], sizeof(WAVEHDR));
            next = (next + 1) % plat::kAudioBlocksAhead;
        }
    }
}

void StopWorker() {
    if (worker) {
        stopping.store(true);
        SetEvent(wake);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
}

void CloseDevice() {
    for (WAVEHDR& header : headers) {
        if (header.dwFlags & WHDR_PREPARED) {
            waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
        }
        header = {};
    }
    waveOutClose(device);
    device = nullptr;
}

} // namespace

namespace plat {

bool AudioOpen(AudioFillFn fillBlock) {
    if (device || !fillBlock) {
        return false;
    }
    fill = fillBlock;
    started = false;
    playedBlocks.store(0);
    stopping.store(false);
    wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake) {
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kAudioChannels;
    format.nSamplesPerSec = kAudioRate;
    format.nBlockAlign = kAudioChannels * sizeof(int16_t);
    format.nAvgBytesPerSec = kAudioRate * format.nBlockAlign;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    bool ok =
        waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(DeviceCallback), 0,
                    CALLBACK_FUNCTION | WAVE_ALLOWSYNC) == MMSYSERR_NOERROR;
    if (!ok) {
        device = nullptr;
    }
    for (int b = 0; ok && b < kAudioBlocksAhead; ++b) {
        headers[b] = {};
        headers[b].lpData = reinterpret_cast<LPSTR>(blocks[b]);
        headers[b].dwBufferLength = sizeof blocks[b];
        ok = waveOutPrepareHeader(device, &headers[b], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }
    if (ok) {
        worker = CreateThread(nullptr, 0, WorkerMain, nullptr, 0, nullptr);
        ok = worker != nullptr;
    }
    if (!ok) {
        if (device) {
            CloseDevice();
        }
        CloseHandle(wake);
        wake = nullptr;
        fill = nullptr;
    }
    return ok;
}

bool AudioStart() {
    if (!device || started) {
        return false;
    }
    started = true;
    for (int b = 0; b < kAudioBlocksAhead; ++b) {
        fill(blocks[b]);
    }
    bool ok = true;
    for (WAVEHDR& header : headers) {
        ok = waveOutWrite(device, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR && ok;
    }
    return ok;
}

void AudioClose() {
    if (!device) {
        return;
    }
    // No fill after this: the blocks the reset hands back are only counted.
    StopWorker();
    waveOutReset(device);
    CloseDevice();
    CloseHandle(wake);
    wake = nullptr;
    fill = nullptr;
    started = false;
}

} // namespace plat
