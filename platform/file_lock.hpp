#pragma once

#include "support/unique_fd.hpp"

#include <filesystem>
#include <system_error>

namespace orvane::platform {

/// An open lock file. The advisory lock it may hold ends when this object goes, or when the
/// process ends, whichever comes first.
class FileLock {
public:
    /// Opens `path` for reading and writing, creating it empty when missing (never truncating
    /// it). Fails with the system error.
    static FileLock open(const std::filesystem::path& path);

    /// Takes an exclusive lock on the whole file without waiting. Returns the system's reason
    /// when the lock is not granted (another holder among them), and no error when it is.
    std::error_code try_lock_exclusive();

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace orvane::platform
