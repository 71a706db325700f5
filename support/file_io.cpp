/*
 * Reads whole files into memory, and manages a temporary folder that either takes a target's place
 * or is deleted with its owner.
 */
#include "support/file_io.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>

namespace fs = std::filesystem;

namespace orvane {

std::string read_file(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw errno_error();
    std::string text;
    std::array<char, 64 * 1024> buffer;
    while (true) {
        const auto count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // Saved before close, which may overwrite errno.
            const int code = errno;
            ::close(descriptor);
            throw errno_error(code);
        }
        if (count == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return text;
}

StagingFolder::StagingFolder(const fs::path& parent) {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer.
    auto pattern = (parent / ".tmpXXXXXX").native();
    if (!::mkdtemp(pattern.data())) throw errno_error();
    path_ = pattern;
}

void StagingFolder::replace(const fs::path& target) {
    std::error_code code;
    // symlink_status looks at a link itself, so even a dangling one is found and removed.
    const auto present = fs::exists(fs::symlink_status(target, code)); // absent sets `code`
    if (present && fs::remove_all(target, code) == static_cast<std::uintmax_t>(-1))
        throw system_error(code);
    // The old target has to be gone by now, because a folder cannot be renamed over a non-empty
    // one.
    fs::rename(path_, target, code);
    if (code) throw system_error(code);
    // An empty path tells the destructor that the folder has moved; after a throw it is still set,
    // and the folder is deleted.
    path_.clear();
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

} // namespace orvane
