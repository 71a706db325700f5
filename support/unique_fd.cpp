/*
 * Owns descriptors and wraps open, read, write and sync so that a call interrupted by a signal is
 * repeated and other failures are thrown.
 */
#include "support/unique_fd.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace orvane {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this check, assigning an object to itself would close its descriptor and leave it
    // holding -1.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    reset();
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // A later call, or the destructor, then closes nothing, even if the system has given the
    // number to another file.
    fd_ = -1;
}

// The pointer belongs to `path` and is valid only while that lives unchanged.
const char* system_path(const std::filesystem::path& path) {
    if (path.native().find('\0') != std::string::npos) throw Error("Path contains a NUL byte");
    return path.c_str();
}

UniqueFd open_file(const std::filesystem::path& path, int flags, unsigned mode) {
    const auto* name = system_path(path);
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw errno_error();
    return UniqueFd(fd);
}

void write_all(int fd, std::string_view bytes) {
    // With 10 bytes and a write that takes 4, the next pass sends the other 6; an error can leave
    // the first part written.
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw errno_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

namespace {

template <class Sync>
void retry_sync(Sync sync, int fd) {
    int result;
    do {
        result = sync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) throw errno_error();
}

} // namespace

void sync_data(int fd) {
    retry_sync(::fdatasync, fd);
}

void sync_all(int fd) {
    retry_sync(::fsync, fd);
}

std::string read_all(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw errno_error();
        }
        // Only 0 marks the end; a read shorter than the buffer just loops again.
        if (count == 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace orvane
