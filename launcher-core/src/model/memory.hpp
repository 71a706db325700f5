#pragma once

#include "model/instance.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <optional>

// How much memory a game gets, from the computer's physical memory. All amounts are in MiB.
namespace orvane_core::memory {

/// What the memory slider offers and what automatic mode gives an instance.
struct Advice {
    /// Physical memory, as given.
    std::uint64_t total = 0;
    /// The largest heap offered at all.
    std::uint32_t ceiling = 0;
    /// The initial heap (-Xms) in automatic mode.
    std::uint32_t minimum = 0;
    /// The maximum heap (-Xmx) in automatic mode.
    std::uint32_t maximum = 0;
    /// The amount asked for before fitting: the pack's recommendation or the game's default.
    std::uint32_t requested = 0;
    /// The largest heap that leaves the system its reserve.
    std::uint32_t comfortable_limit = 0;
    /// Whether `requested` is a usable pack recommendation.
    bool pack_recommendation = false;
    bool operator==(const Advice&) const = default;
};
BOOST_DESCRIBE_STRUCT(Advice, (),
                      (total, ceiling, minimum, maximum, requested, comfortable_limit,
                       pack_recommendation))

/// The advice for a computer with `total` MiB, a pack's recommendation (ignored outside the
/// bounds of any heap) and whether the game is modded. Never fails: every input is folded into
/// the bounds.
Advice advise(std::uint64_t total, std::optional<std::uint32_t> recommendation, bool modded);

/// Fits the memory limits of an instance in automatic mode to a computer with `total` MiB,
/// from its pack's recommendation and whether it has a mod loader. An instance in custom mode
/// is left as it is; the caller decides whether the change is stored.
void apply_auto(model::Instance& instance, std::uint64_t total);

} // namespace orvane_core::memory

namespace orvane::json {
template <>
struct Rules<orvane_core::memory::Advice> : CamelCaseRecord {};
} // namespace orvane::json
