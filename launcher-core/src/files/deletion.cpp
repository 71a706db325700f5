/*
 * Decides whether a folder belongs to an instance and deletes it for good, or moves a path to the
 * trash. `delete_permanently` makes no ownership check of its own, so `owned_directory_exists` has
 * to return true for the same folder and identifier first. Both rest on the marker: while it is in
 * place, a deletion that stopped part way still passes that check and can be repeated.
 */
#include "files/deletion.hpp"

#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "platform/trash.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane_core::store::deletion {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

Error ownership_changed(const fs::path& folder) {
    return Error(
        fmt::format("Cannot delete {}: instance directory ownership changed", folder.string()));
}

/// Removes every entry of `folder` except its marker, in listing order.
void remove_contents(const fs::path& folder) {
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    for (; !code && entries != fs::directory_iterator(); entries.increment(code)) {
        const auto& entry = *entries;
        if (entry.path().filename() == marker_name) continue;
        const auto type = entry.symlink_status(code).type();
        if (code) break;
        if (type == fs::file_type::directory) {
            fs::remove_all(entry.path(), code);
        } else {
            fs::remove(entry.path(), code);
        }
        // Leaves before the loop's increment, which would reset `code` and lose the failure.
        if (code) break;
    }
    if (code) throw orvane::system_error(code);
}

} // namespace

void move_to_trash(const fs::path& path) {
    std::error_code code;
    auto absolute = fs::absolute(path, code).lexically_normal();
    if (code) throw orvane::system_error(code);
    // A path such as /data/x/ has an empty last component; its parent, /data/x, supplies the name
    // x.
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const auto name = absolute.filename();
    // Only the parent is resolved; resolving the whole path would send a link's target to the
    // trash instead of the link.
    const auto parent = fs::canonical(absolute.parent_path(), code);
    if (code) throw orvane::system_error(code);
    orvane::platform::move_to_trash(parent / name);
}

bool owned_directory_exists(const fs::path& folder, const orvane::Uuid& id) {
    const auto marker = folder / marker_name;
    reject_symlinks(marker);
    struct stat status {};
    if (::lstat(orvane::system_path(folder), &status) != 0) {
        if (errno == ENOENT) return false;
        throw orvane::errno_error();
    }
    if (!S_ISDIR(status.st_mode)) throw Error("Instance path is no longer a directory");
    if (::lstat(marker.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw ownership_changed(folder);
    // The whole content is compared, so even an added line end counts as changed ownership.
    if (read_file(marker) != orvane::to_string(id)) throw ownership_changed(folder);
    return true;
}

void delete_permanently(const fs::path& folder, const orvane::Uuid& id) {
    remove_contents(folder);
    if (::unlink(orvane::system_path(folder / marker_name)) != 0) throw orvane::errno_error();
    if (::rmdir(folder.c_str()) == 0 || errno == ENOENT) return;
    // Taken before `write_marker`, whose own system calls may overwrite errno.
    const auto removal = orvane::errno_error();
    write_marker(folder, id);
    throw removal;
}

} // namespace orvane_core::store::deletion
