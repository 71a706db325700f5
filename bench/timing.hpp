#pragma once

// What every workload measures with.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace orvane_bench {

/// The wall-clock seconds that `work` takes.
inline double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The middle value of at least one.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace orvane_bench
