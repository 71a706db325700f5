#pragma once

#include <cstdint>

namespace orvane_core::system_memory {

/// The computer's physical memory in MiB, rounded down. Fails with "System memory query
/// failed: {reason}" when the system cannot be asked, and with "Could not determine system
/// memory" when it reports less than 256 MiB.
std::uint64_t total_mib();

/// `bytes` of physical memory in MiB, rounded down; fails with "Could not determine system
/// memory" below 256 MiB, which no computer that runs the game reports.
std::uint64_t mib_of(std::uint64_t bytes);

} // namespace orvane_core::system_memory
