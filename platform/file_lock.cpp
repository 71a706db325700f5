/*
 * Takes advisory flock locks through a descriptor that the lock object owns.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace orvane::platform {

FileLock FileLock::open(const std::filesystem::path& path) {
    return FileLock(open_file(path, O_RDWR | O_CREAT, 0666));
}

std::error_code FileLock::try_lock_exclusive() {
    int result;
    // A signal's EINTR is retried; a lock held elsewhere ends the loop with EWOULDBLOCK.
    do {
        result = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {};
    return {errno, std::generic_category()};
}

} // namespace orvane::platform
