/*
 * Reads the process's own CPU time and resident memory afresh from the kernel on each call,
 * keeping no state.
 */
#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "platform/system.h"

namespace plat {

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

size_t ProcessResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        return 0;
    }
    // The second number counts resident pages: 2560 pages of 4096 bytes give 10485760. Failure
    // gives 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
        resident = 0;
    }
    std::fclose(f);
    long pageSize = sysconf(_SC_PAGESIZE);
    return resident > 0 && pageSize > 0 ? static_cast<size_t>(resident) * pageSize : 0;
}

} // namespace plat
