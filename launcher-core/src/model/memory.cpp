/*
 * Works out heap limits in MiB from the system's total memory, an optional recommendation and
 * whether a mod loader is used. The total gives a ceiling and a lower comfortable limit; the
 * requested amount is rounded up to a 256 MiB step and then capped by the comfortable limit. For
 * instances in automatic mode the result is written into the record.
 */
#include "model/memory.hpp"

#include <algorithm>

namespace orvane_core::memory {

namespace {

constexpr std::uint64_t granularity = 256;
/// The bounds of any heap, the same as those of an instance's memory limits.
constexpr std::uint64_t lowest_heap = 256;
constexpr std::uint64_t highest_heap = 262'144;
/// The system keeps 256 MiB for every 1,280 MiB it has, started, and never less than 2 GiB.
constexpr std::uint64_t reserve_step = 256;
constexpr std::uint64_t reserve_per = 1'280;
constexpr std::uint64_t lowest_reserve = 2'048;
constexpr std::uint32_t vanilla_request = 2'048;
constexpr std::uint32_t modded_request = 4'096;
constexpr std::uint64_t highest_auto_minimum = 512;

std::uint64_t round_down(std::uint64_t amount) {
    return amount / granularity * granularity;
}
std::uint64_t round_up(std::uint64_t amount) {
    return (amount + granularity - 1) / granularity * granularity;
}

std::uint64_t ceiling_of(std::uint64_t total) {
    // Rounding down would give 0 here, so the lowest heap is returned even when the system has
    // less.
    if (total < lowest_heap) return lowest_heap;
    return std::min(round_down(total), highest_heap);
}

std::uint64_t comfortable_limit_of(std::uint64_t total, std::uint64_t ceiling) {
    // The division rounds up, so a started step counts in full. A total of 16384 gives 13 steps, a
    // reserve of 3328 and a limit of 13056; 8192 gives 7 steps, or 1792, which is raised to 2048
    // and leaves 6144.
    const auto reserve =
        std::max(reserve_step * ((total + reserve_per - 1) / reserve_per), lowest_reserve);
    // The amounts are unsigned, so subtracting a larger reserve would wrap to a huge value.
    const auto spare = total > reserve ? total - reserve : 0;
    if (spare < lowest_heap) return lowest_heap;
    return std::min(round_down(spare), ceiling);
}

bool usable(std::optional<std::uint32_t> recommendation) {
    // A recommendation outside the bounds is ignored rather than clamped, and the default request
    // takes its place.
    return recommendation && *recommendation >= lowest_heap && *recommendation <= highest_heap;
}

} // namespace

Advice advise(std::uint64_t total, std::optional<std::uint32_t> recommendation, bool modded) {
    const auto ceiling = ceiling_of(total);
    const auto comfortable = comfortable_limit_of(total, ceiling);
    const bool from_pack = usable(recommendation);
    const auto requested = from_pack ? *recommendation : modded ? modded_request : vanilla_request;
    // With a total of 8192, a recommendation of 5000 becomes 5120 and fits under 6144; one of 8000
    // is cut to 6144. The advice still reports the request unrounded.
    const auto maximum = std::min(round_up(requested), comfortable);
    // Taking the smaller value keeps the minimum from exceeding the maximum when the latter is
    // 256, as the instance's memory check requires.
    const auto minimum = std::min(maximum, highest_auto_minimum);
    // Every amount but the total is at most `highest_heap`, so it fits 32 bits.
    return {.total = total,
            .ceiling = static_cast<std::uint32_t>(ceiling),
            .minimum = static_cast<std::uint32_t>(minimum),
            .maximum = static_cast<std::uint32_t>(maximum),
            .requested = requested,
            .comfortable_limit = static_cast<std::uint32_t>(comfortable),
            .pack_recommendation = from_pack};
}

void apply_auto(model::Instance& instance, std::uint64_t total) {
    // Custom limits belong to the player and stay untouched.
    if (instance.memory_mode != model::MemoryMode::auto_) return;
    const bool modded = !std::holds_alternative<model::Vanilla>(instance.loader);
    const auto advice = advise(total, instance.recommended_memory_mb, modded);
    instance.memory_min_mb = advice.minimum;
    instance.memory_max_mb = advice.maximum;
}

} // namespace orvane_core::memory
