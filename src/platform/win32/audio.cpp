// The wave-out device. Its callback may call almost nothing of the system (no waveOut
// function above all), so it only counts finished buffers and wakes a worker; the worker
// hands each one to the game's handler, which mixes and queues the next block.
#include <windows.h>

#include <mmsystem.h>

#include <atomic>

#include "platform/audio.h"

namespace {

// Null while closed; AudioOpen refuses while it is set, and AudioClose clears it only once the
// system has really closed the device.
HWAVEOUT device = nullptr;
WAVEHDR headers[2] = {};
plat::AudioCallbackFn handler = nullptr;
HANDLE wake = nullptr;
HANDLE worker = nullptr;
// A count, because the event cannot hold one: two buffers finishing before the worker runs leave a
// single wake-up but a count of 2, so the handler is still called twice.
std::atomic<long> finishedBuffers{0};
std::atomic<bool> stopping{false};

void CALLBACK DeviceCallback(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WOM_DONE) {
        // Counted before the wake-up, so the woken worker finds the buffer.
        finishedBuffers.fetch_add(1);
        SetEvent(wake);
    }
}

DWORD WINAPI WorkerMain(LPVOID) {
    for (;;) {
        WaitForSingleObject(wake, INFINITE);
        if (stopping.load()) {
            return 0;
        }
        // One call per finished buffer, even when two finished before we woke.
        while (finishedBuffers.load() > 0 && !stopping.load()) {
            finishedBuffers.fetch_sub(1);
            handler(plat::kAudioBufferDone);
        }
    }
}

// Waits for a handler call in progress to return, so it must not be called from the handler
// itself, which would wait for its own thread. The event is closed last because the worker sleeps
// on it. Also serves a half-finished open, where worker is still null.
void StopWorker() {
    if (worker) {
        stopping.store(true);
        SetEvent(wake);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
    if (wake) {
        CloseHandle(wake);
        wake = nullptr;
    }
}

bool ValidBuffer(int buffer) {
    return buffer == 0 || buffer == 1;
}

} // namespace

namespace plat {

int AudioOpen(AudioCallbackFn callback) {
    if (device) {
        return MMSYSERR_ALLOCATED;
    }
    handler = callback;
    finishedBuffers.store(0);
    stopping.store(false);
    // Auto-reset and initially unsignalled; made before the device is opened because the callback
    // signals it.
    wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake) {
        return MMSYSERR_NOMEM;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 11025;
    // 11025 frames a second of 4 bytes each (2 channels of 16 bits).
    format.nAvgBytesPerSec = 44100;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    const MMRESULT result =
        waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(DeviceCallback), 0,
                    CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    if (result != MMSYSERR_NOERROR) {
        device = nullptr;
        StopWorker();
        return static_cast<int>(result);
    }
    worker = CreateThread(nullptr, 0, WorkerMain, nullptr, 0, nullptr);
    if (!worker) {
        waveOutClose(device);
        device = nullptr;
        StopWorker();
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

int AudioPrepareBuffer(int buffer, int16_t* samples, uint32_t bytes) {
    if (!ValidBuffer(buffer)) {
        return MMSYSERR_INVALPARAM;
    }
    // The header keeps the pointer, not a copy: samples must stay valid until the buffer is
    // unprepared.
    WAVEHDR& header = headers[buffer];
    header = {};
    header.lpData = reinterpret_cast<LPSTR>(samples);
    header.dwBufferLength = bytes;
    header.dwFlags = 0;
    return static_cast<int>(waveOutPrepareHeader(device, &header, sizeof(header)));
}

int AudioWriteBuffer(int buffer) {
    if (!ValidBuffer(buffer)) {
        return MMSYSERR_INVALPARAM;
    }
    return static_cast<int>(waveOutWrite(device, &headers[buffer], sizeof(WAVEHDR)));
}

int AudioReset() {
    // Queued buffers come back as done, so the handler may still be called for them.
    return static_cast<int>(waveOutReset(device));
}

int AudioUnprepareBuffer(int buffer) {
    if (!ValidBuffer(buffer)) {
        return MMSYSERR_INVALPARAM;
    }
    return static_cast<int>(waveOutUnprepareHeader(device, &headers[buffer], sizeof(WAVEHDR)));
}

int AudioClose() {
    // Stopped first, so no handler call runs during or after the close. The system refuses to
    // close while buffers are queued, hence AudioReset comes before this.
    StopWorker();
    const MMRESULT result = waveOutClose(device);
    if (result == MMSYSERR_NOERROR) {
        device = nullptr;
    }
    return static_cast<int>(result);
}

} // namespace plat
