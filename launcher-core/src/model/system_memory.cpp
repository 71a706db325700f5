/*
 * Asks the platform for the physical memory in bytes and turns it into whole MiB, refusing
 * implausibly small answers.
 */
#include "model/system_memory.hpp"

#include "platform/memory.hpp"
#include "support/error.hpp"

namespace orvane_core::system_memory {

namespace {
constexpr std::uint64_t mebibyte = 1'048'576;
constexpr std::uint64_t lowest_plausible = 256 * mebibyte;
} // namespace

std::uint64_t total_mib() {
    return mib_of(orvane::with_context("System memory query failed",
                                       [] { return orvane::platform::physical_memory_bytes(); }));
}

std::uint64_t mib_of(std::uint64_t bytes) {
    // Exactly 268,435,456 bytes passes and gives 256; one byte less throws.
    if (bytes < lowest_plausible) throw orvane::Error("Could not determine system memory");
    return bytes / mebibyte;
}

} // namespace orvane_core::system_memory
