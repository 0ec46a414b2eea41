#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace orbisk::bench {

// A quick run, asked for with ORBISK_BENCH_QUICK=1: scripts/check-benches
// runs every benchmark of every bench program once this way, to see that
// each still runs and reports no error. Fixed minimum times and counts give
// way to one short run, and long fixed work to a small part of it; the
// figures then mean nothing.
inline bool QuickRun() {
    static const bool quick = [] {
        const char* value = std::getenv("ORBISK_BENCH_QUICK");
        return value != nullptr && *value != '\0' && std::string_view(value) != "0";
    }();
    return quick;
}

// A benchmark's own minimum time, in seconds: a hundredth in a quick run.
inline double MinTime(double seconds) { return QuickRun() ? 0.01 : seconds; }

// A fixed count (iterations, repetitions, rounds): one in a quick run.
inline int64_t Count(int64_t count) { return QuickRun() ? 1 : count; }

// An amount of fixed work (frames, pages, seconds): `quick` in a quick run.
template <typename T>
T FullOrQuick(T full, T quick) {
    return QuickRun() ? quick : full;
}

}  // namespace orbisk::bench
