#pragma once

#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

namespace ostra::bench {

// The process's peak resident memory so far, in megabytes.
inline double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.;
}

// Makes the peak that window_peak_memory_mb() reports start again from the
// memory in use now (Linux; the process-wide peak_memory_mb() is unchanged).
inline void reset_window_peak_memory() {
    std::ofstream{"/proc/self/clear_refs"} << "5";
}

// The peak resident memory since the last reset_window_peak_memory(), in
// megabytes (0 where /proc does not say).
inline double window_peak_memory_mb() {
    std::ifstream status{"/proc/self/status"};
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields{line.substr(6)};
        double kilobytes = 0;
        fields >> kilobytes;
        return kilobytes / 1024.;
    }
    return 0;
}

}  // namespace ostra::bench
