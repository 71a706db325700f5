#pragma once

#include <cstdint>

namespace orvane::platform {

/// The computer's physical memory in bytes, as the system reports it. Throws the system's
/// error when it cannot be asked; the caller decides what a too small answer means.
std::uint64_t physical_memory_bytes();

} // namespace orvane::platform
