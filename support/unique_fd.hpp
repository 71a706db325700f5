#pragma once

#include <filesystem>
#include <utility>

namespace orvane {

/// An open file descriptor, closed when this goes. Open every descriptor with O_CLOEXEC.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    /// Gives up ownership: the caller closes the descriptor.
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset() noexcept;

private:
    int fd_ = -1;
};

/// The path as the system takes it; a path holding a NUL byte, which the system would cut
/// short and so name another file, is refused with "Path contains a NUL byte".
const char* system_path(const std::filesystem::path& path);

/// Opens `path` with `flags` (O_CLOEXEC is added) and `mode`; the system error on failure.
UniqueFd open_file(const std::filesystem::path& path, int flags, unsigned mode = 0);

/// Writes all of `bytes`, retrying short writes and interruptions; the system error on failure.
void write_all(int fd, std::string_view bytes);

/// Forces the file's data to storage (fdatasync); the system error on failure.
void sync_data(int fd);

/// Forces the file's data and metadata to storage (fsync), as a folder's entries need.
void sync_all(int fd);

/// Reads everything from the current position to the end; the system error on failure.
std::string read_all(int fd);

} // namespace orvane
