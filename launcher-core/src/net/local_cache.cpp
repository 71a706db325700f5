/*
 * Supplies files from the official game folder in place of a download. copy maps the destination
 * to the same relative path below the source, turns down paths outside the permitted folders and
 * files of the wrong size, then copies into a temporary file and hashes that copy before
 * committing it. A source that is absent, unreadable or different gives false, and the caller can
 * go on to download; failing to create the destination folder throws.
 */
#include "net/local_cache.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane_core::local_cache {

using orvane::Error;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t piece_size = 64 * 1024;

/// The path of `destination` below `root`, by whole components; nothing when it is not below.
std::optional<fs::path> relative_below(const fs::path& destination, const fs::path& root) {
    // With root /game/, the destination /game/libraries/a.jar gives libraries/a.jar, while
    // /game2/a.jar gives nothing because "game2" and "game" are compared whole.
    auto it = destination.begin();
    for (const auto& part : root) {
        if (part.empty()) continue; // a trailing separator
        if (it == destination.end() || *it != part) return std::nullopt;
        ++it;
    }
    fs::path rest;
    for (; it != destination.end(); ++it) {
        if (it->empty() || *it == ".") continue;
        rest /= *it;
    }
    return rest;
}

bool eligible(const fs::path& rest) {
    if (rest.empty()) return false;
    const auto first = *rest.begin();
    if (first != "libraries" && first != "versions" && first != "assets") return false;
    for (const auto& part : rest) {
        // Checking the first part alone is not enough: assets/../../x starts with a permitted
        // folder but leads out of the source folder.
        if (part == ".." || part == "." || part.empty() || part.has_root_directory()) return false;
    }
    return true;
}

// Closes the descriptor on every way out of copy, early returns and exceptions included. A copy of
// this object would close the same descriptor twice.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

LocalCache::LocalCache(fs::path source, fs::path target)
    : source_(std::move(source)), target_(std::move(target)),
      files_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      bytes_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

std::optional<LocalCache> LocalCache::minecraft(const fs::path& target) {
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    auto source = fs::path(home) / ".minecraft";
    // An empty HOME ends here too, since it leaves the relative path ".minecraft".
    if (!source.is_absolute()) return std::nullopt;
    return LocalCache(std::move(source), target);
}

bool LocalCache::copy(const fs::path& destination, std::string_view checksum,
                      std::optional<std::uint64_t> size) const {
    const auto rest = relative_below(destination, target_);
    if (!rest || !eligible(*rest)) return false;
    const auto source = source_ / *rest;
    std::error_code error;
    const auto status = fs::status(source, error);
    if (error || !fs::is_regular_file(status)) return false;
    const auto length = fs::file_size(source, error);
    if (error || (size && length != *size)) return false;

    const Descriptor input{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (input.fd < 0) return false;

    const auto parent = destination.parent_path();
    if (parent.empty()) throw Error("Cache destination has no parent");
    fs::create_directories(parent, error);
    if (error) throw orvane::system_error(error);
    store::TemporaryFile file(parent);

    // Reads at most one byte past the expected length, so a file that grew is noticed.
    const std::uint64_t limit = size.value_or(length);
    std::uint64_t count = 0;
    std::vector<char> piece(piece_size);
    for (;;) {
        // For a limit of 100 the first read asks for 101 bytes; an unchanged file gives 100, and
        // the next read asks for 1 and gets 0. The request never falls to zero, because count is
        // at most limit here, so a result of 0 means the end of the file.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, limit + 1 - count));
        const auto got = ::read(input.fd, piece.data(), want);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        count += static_cast<std::uint64_t>(got);
        if (count > limit) return false;
        file.write(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    }
    // Catches a file that ended before the expected length.
    if (count != limit) return false;
    // The copy is hashed, not the source, so the bytes checked are the ones committed even if the
    // source changes meanwhile.
    if (!orvane::same_hex(net::hash_file(file.path(), checksum.size() == 40), checksum))
        return false;
    file.sync();
    file.commit(destination);
    // Counted only after the commit, so rejected files do not show. The counters sit behind
    // pointers, which lets this const method raise them for all copies of the object.
    ++*files_;
    const auto copied = fs::file_size(destination, error);
    if (error) throw orvane::system_error(error);
    *bytes_ += copied;
    return true;
}

} // namespace orvane_core::local_cache
