#pragma once

// The readers of outside data, each as one function over arbitrary bytes: what the fuzz targets
// run, and what the native suite replays every input that ever crashed one through.

#include <span>
#include <string_view>

namespace orvane::fuzz {

struct Target {
    std::string_view name;
    /// Reads the input as the launcher reads that kind of outside data. A refusal (an
    /// exception) is a fine answer; only a crash, a sanitizer report or a hang is a finding.
    void (*run)(std::string_view input);
};

std::span<const Target> targets();
/// The target called `name`; null when there is none.
const Target* find_target(std::string_view name);

} // namespace orvane::fuzz
