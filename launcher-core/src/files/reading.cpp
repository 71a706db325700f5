/*
 * Reads whole files into strings through descriptors that close themselves; one variant fails on a
 * missing file, the other returns nothing for it.
 */
#include "files/reading.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>

#include <cerrno>

namespace orvane_core::store {

std::string read_file(const std::filesystem::path& path) {
    return orvane::read_all(orvane::open_file(path, O_RDONLY).get());
}

std::optional<std::string> read_if_exists(const std::filesystem::path& path) {
    const int fd = ::open(orvane::system_path(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing parent folder gives ENOENT as well, so it also counts as absent.
        if (errno == ENOENT) return std::nullopt;
        throw orvane::errno_error();
    }
    return orvane::read_all(orvane::UniqueFd(fd).get());
}

} // namespace orvane_core::store
