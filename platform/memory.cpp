/*
 * Multiplies the system's page count by its page size.
 */
#include "platform/memory.hpp"

#include "support/error.hpp"

#include <unistd.h>

namespace orvane::platform {

std::uint64_t physical_memory_bytes() {
    // sysconf can return -1 without setting errno; clearing it first keeps a stale error from
    // being thrown, and EINVAL stands in.
    errno = 0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pages < 0) throw errno_error(errno != 0 ? errno : EINVAL);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0) throw errno_error(errno != 0 ? errno : EINVAL);
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

} // namespace orvane::platform
