/*
 * Reports the processor time and physical memory of the running process, asking Windows afresh on
 * each call and keeping nothing between calls. A failed query gives 0.
 */
#include <windows.h>

#include <psapi.h>

#include "platform/system.h"

namespace plat {

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0.0;
    }
    auto seconds = [](const FILETIME& t) {
        ULARGE_INTEGER v;
        v.LowPart = t.dwLowDateTime;
        v.HighPart = t.dwHighDateTime;
        return static_cast<double>(v.QuadPart) * 1e-7; // 100 ns units
    };
    // Both times are summed over all threads, so two busy threads add about 2.0 per second of
    // clock time.
    return seconds(kernel) + seconds(user);
}

size_t ProcessResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        return 0;
    }
    return counters.WorkingSetSize;
}

} // namespace plat
