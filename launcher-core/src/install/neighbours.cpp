/*
 * Holds the file system groundwork for managed folders: replacing a file in one step, joining
 * relative paths without leaving the base, and refusing symbolic links. A checked join first tests
 * the text of the path, then looks at the disk for links along it. Further down, a file's size,
 * times and identity are gathered into a fingerprint, whose identity part is stored in JSON as a
 * plain array of four numbers. Failures are thrown as errors, not returned.
 */
#include "install/neighbours.hpp"

#include "platform/system.hpp"
#include "support/error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace fs = std::filesystem;
using orvane::errno_error;
using orvane::Error;

namespace orvane_core::store {

namespace {

std::string random_name() {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread needs no lock. The name may still be taken; the exclusive open in
    // atomic_write settles that.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name += alphabet[pick(generator)];
    return name;
}

} // namespace

void atomic_write(const fs::path& target, std::string_view bytes) {
    const auto parent = target.parent_path();
    // A bare file name has an empty parent and is refused, as is the root itself.
    if (parent.empty() || target == target.root_path()) throw Error("No parent directory");
    std::error_code code;
    fs::create_directories(parent, code);
    if (code) throw orvane::system_error(code);
    fs::path temporary;
    int descriptor = -1;
    while (descriptor < 0) {
        // The temporary file sits in the target's own folder because a rename cannot cross file
        // systems.
        temporary = parent / random_name();
        // O_EXCL makes the open fail when the name exists, and the loop then draws another. The
        // rename keeps the 0600 mode, so the finished target is readable and writable by its owner
        // only.
        descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) throw errno_error();
    }
    // The error is built before this runs, so a changed errno from unlink or close cannot alter
    // it.
    const auto fail = [&](Error error) {
        ::unlink(temporary.c_str());
        ::close(descriptor);
        throw error;
    };
    for (std::size_t done = 0; done < bytes.size();) {
        // One call may write fewer bytes than asked, so `done` moves by what was written; an
        // interrupted call is simply repeated.
        const auto written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            fail(Error(errno_error().message() + " at path \"" + temporary.string() + "\""));
        }
        done += static_cast<std::size_t>(written);
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (::fdatasync(descriptor) != 0) fail(errno_error());
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno_error());
    ::close(descriptor);
}

fs::path lexical_join(const fs::path& base, std::string_view relative) {
    if (relative.empty() || relative.find_first_of(":\\") != std::string_view::npos)
        throw Error("Unsafe artifact path");
    const fs::path path(relative);
    bool first = true;
    for (const auto& component : path) {
        const bool normal =
            !component.empty() && component != "." && component != ".." && component != "/";
        // "a/./b" and "a/b/" pass, the latter ending in an empty component; "./a", "/a" and
        // "a/../b" are refused.
        if (!normal && !(component == "." && !first) && !component.empty())
            throw Error("Unsafe artifact path: " + std::string(relative));
        first = false;
    }
    auto joined = base.native();
    // A base with or without a closing slash gives the same result: "/x" and "/x/" joined with "a"
    // are both "/x/a".
    if (!joined.ends_with('/')) joined += '/';
    return joined + std::string(relative);
}

void reject_symlinks(const fs::path& path) {
    // Checks the path and then each parent: "/a/b" is followed by "/a" and "/", while a relative
    // "a/b" ends at "a". Status errors are ignored because a path that does not exist yet is no
    // link.
    for (fs::path current = path;; current = current.parent_path()) {
        std::error_code ignored;
        if (fs::is_symlink(fs::symlink_status(current, ignored)))
            throw Error("Symlinks are not allowed in managed paths: " + current.string());
        if (current == current.parent_path() || current.parent_path().empty()) return;
    }
}

fs::path safe_join(const fs::path& base, std::string_view relative) {
    auto joined = lexical_join(base, relative);
    reject_symlinks(joined);
    return joined;
}

} // namespace orvane_core::store

namespace orvane_core::metadata {

Platform Platform::host() {
    return {std::string(orvane::platform::game_os_name()), "x86_64", ""};
}

} // namespace orvane_core::metadata

namespace orvane_core::verification {

Fingerprint Fingerprint::read(const fs::path& path) {
    struct stat info {};
    // stat follows links, so the fingerprint describes the file a link points to.
    if (::stat(path.c_str(), &info) != 0) throw errno_error();
    if (!S_ISREG(info.st_mode)) throw Error("Expected a regular file");
    // A file replaced by another of equal size and modification time still shows in the identity,
    // through its inode or change time.
    return {
        .size = static_cast<std::uint64_t>(info.st_size),
        .modified = {static_cast<std::uint64_t>(info.st_mtim.tv_sec),
                     static_cast<std::uint32_t>(info.st_mtim.tv_nsec)},
        .identity = {info.st_dev, info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec},
    };
}

} // namespace orvane_core::verification

namespace orvane::json {

using orvane_core::verification::FileIdentity;

FileIdentity Codec<FileIdentity>::read(const Value& value) {
    // Read as untyped values first, since the device and inode are unsigned while the change time
    // is signed; the length is checked before any index is used.
    const auto numbers = json::read<std::vector<Value>>(value);
    if (numbers.size() != 4)
        throw Invalid("invalid length " + std::to_string(numbers.size()) +
                      ", expected an array of 4 numbers");
    return {json::read<std::uint64_t>(numbers[0]), json::read<std::uint64_t>(numbers[1]),
            json::read<std::int64_t>(numbers[2]), json::read<std::int64_t>(numbers[3])};
}

Value Codec<FileIdentity>::write(const FileIdentity& identity) {
    // The order has to match the positions that `read` takes its numbers from.
    return Array{identity.device, identity.inode, identity.changed_secs, identity.changed_nanos};
}

} // namespace orvane::json
