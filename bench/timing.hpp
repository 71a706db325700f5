#pragma once

// What every workload measures with, and how it reports.

#include "support/error.hpp"
#include "support/subprocess.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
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

/// Runs a reference tool to its end, its output discarded; fails when it fails.
inline void run_tool(orvane::Command command) {
    command.environment = orvane::current_environment();
    command.output = orvane::Stream::null();
    command.errors = orvane::Stream::inherit();
    auto child = orvane::Subprocess::spawn(command);
    if (!child.wait().success()) {
        throw orvane::Error(fmt::format("{} failed", command.program.string()));
    }
}

/// The most memory this process has held, in MiB.
inline std::uint64_t peak_resident_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) / 1024;
}

/// The workload's line: "<name> ours=<seconds> reference=<seconds> ratio=<ours/reference>".
inline void print(std::string_view name, double ours, double reference) {
    fmt::print("{} ours={:.3f} reference={:.3f} ratio={:.2f}\n", name, ours, reference,
               ours / reference);
}

} // namespace orvane_bench
