#include "platform/trash.hpp"

#include "platform/user_folders.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"
#include "support/url.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

// The trash as the freedesktop.org trash specification lays it out on disk, which every desktop's
// file manager reads: a trash folder holds `files/` with the trashed entries and `info/` with one
// `<name>.trashinfo` per entry, saying where it came from and when. Only file-system calls are
// made: no bus, no portal and no state kept between calls, so a trash can neither wait on another
// process nor be spoiled for later calls by an earlier one that failed.

namespace orvane::platform {

namespace {

namespace fs = std::filesystem;

/// A trash folder that can take an entry, and the folder that the paths of its records are
/// relative to: a mount's top for a mount's trash, none for the home trash, whose records hold
/// absolute paths.
struct TrashFolder {
    fs::path folder;
    std::optional<fs::path> records_relative_to;
};

/// How a folder of the trash is read. A mount's `.Trash` folders must not be links: whoever can
/// write the mount's top could point them at another user's folder. The home trash is the user's
/// own and may be reached through links, as the desktop's file manager reaches it.
enum class Links { refused, followed };

std::optional<struct stat> entry_status(const fs::path& path, Links links = Links::refused) {
    struct stat status {};
    const auto read = links == Links::followed ? ::stat : ::lstat;
    if (read(system_path(path), &status) != 0) return std::nullopt;
    return status;
}

/// True when `folder` is a folder owned by this user, created 0700 when missing.
bool own_folder(const fs::path& folder, Links links) {
    if (::mkdir(system_path(folder), 0700) != 0 && errno != EEXIST) return false;
    const auto status = entry_status(folder, links);
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid();
}

/// Prepares the `files` and `info` folders of the trash folder `trash`.
void prepare_parts(const fs::path& trash, Links links) {
    for (const auto* part : {"files", "info"}) {
        if (!own_folder(trash / part, links))
            throw Error(fmt::format("Could not prepare the trash folder {}", trash.string()));
    }
}

/// The highest folder above `path` on the same device: the top of its mount.
fs::path mount_top(const fs::path& path, dev_t device) {
    auto top = path.parent_path();
    while (top.has_relative_path()) {
        const auto above = entry_status(top.parent_path());
        if (!above || above->st_dev != device) break;
        top = top.parent_path();
    }
    return top;
}

/// The trash on the mount whose top is `top`, for an entry outside the home trash's device:
/// `.Trash/<uid>` below a shared, sticky `.Trash` folder, or else the user's own `.Trash-<uid>`.
std::optional<fs::path> mount_trash(const fs::path& top) {
    const auto uid = std::to_string(::geteuid());
    const auto shared = entry_status(top / ".Trash");
    if (shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0 &&
        own_folder(top / ".Trash" / uid, Links::refused))
        return top / ".Trash" / uid;
    if (own_folder(top / (".Trash-" + uid), Links::refused)) return top / (".Trash-" + uid);
    return std::nullopt;
}

/// The home trash, `$XDG_DATA_HOME/Trash`, with its parts in place, when the folder that its
/// `files` resolves to lies on `device`.
std::optional<fs::path> home_trash(dev_t device) {
    std::error_code code;
    fs::create_directories(data_home(), code);
    if (code) throw system_error(code);
    const auto trash = data_home() / "Trash";
    const auto on_device = [&](const fs::path& folder) {
        const auto status = entry_status(folder, Links::followed);
        return status && status->st_dev == device;
    };
    // Its device is known before its parts are made, so that a trash on another disk is left as
    // it was found.
    if (!own_folder(trash, Links::followed) || !on_device(trash)) return std::nullopt;
    prepare_parts(trash, Links::followed);
    if (!on_device(trash / "files")) return std::nullopt;
    return trash;
}

/// The trash folder on the device of `path`'s folder, with its `files` and `info` folders in
/// place: an entry is only ever renamed into the trash, never copied across devices. The folder's
/// device rather than the entry's: on an overlay a file reports the device beneath it.
TrashFolder trash_for(const fs::path& path) {
    if (!entry_status(path)) throw errno_error();
    struct stat folder {};
    if (::stat(system_path(path.parent_path()), &folder) != 0) throw errno_error();
    if (const auto home = home_trash(folder.st_dev)) return {*home, std::nullopt};
    const auto top = mount_top(path, folder.st_dev);
    const auto found = mount_trash(top);
    if (!found)
        throw Error(fmt::format("Could not find or create a trash folder on {}", top.string()));
    prepare_parts(*found, Links::refused);
    return {*found, top};
}

/// The path of `path` as the trash's record stores it: each component percent-encoded, the
/// slashes kept.
std::string recorded_path(const TrashFolder& trash, const fs::path& path) {
    const auto stored =
        trash.records_relative_to ? path.lexically_relative(*trash.records_relative_to) : path;
    std::string text;
    for (const auto& component : stored.relative_path()) {
        if (!text.empty() || stored.is_absolute()) text += '/';
        text += percent_encode(component.string());
    }
    return text;
}

std::string local_time_now() {
    const auto now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

fs::path record_of(const TrashFolder& trash, const std::string& name) {
    return trash.folder / "info" / (name + ".trashinfo");
}

/// Creates the record of `path` under a name that no record and no trashed entry has yet, and
/// returns that name. The record's exclusive creation is what reserves the name.
std::string write_record(const TrashFolder& trash, const fs::path& path) {
    const auto base = path.filename().string();
    for (int attempt = 1;; ++attempt) {
        const auto name = attempt == 1 ? base : fmt::format("{}.{}", base, attempt);
        const auto record = record_of(trash, name);
        const int fd = ::open(system_path(record), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw errno_error();
        UniqueFd file(fd);
        if (entry_status(trash.folder / "files" / name)) {
            ::unlink(system_path(record));
            continue;
        }
        try {
            write_all(file.get(), fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n",
                                              recorded_path(trash, path), local_time_now()));
        } catch (...) {
            ::unlink(system_path(record));
            throw;
        }
        return name;
    }
}

/// Renames `from` to `to`, never over an entry that stands at `to` (where the file system can
/// refuse that; the name was checked free just before).
bool rename_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, system_path(from), AT_FDCWD, system_path(to), RENAME_NOREPLACE) == 0)
        return true;
    return errno == EINVAL && ::rename(system_path(from), system_path(to)) == 0;
}

} // namespace

void move_to_trash(const fs::path& path) {
    const auto trash = trash_for(path);
    const auto name = write_record(trash, path);
    if (rename_without_replacing(path, trash.folder / "files" / name)) return;
    const auto failure = errno_error();
    ::unlink(system_path(record_of(trash, name)));
    throw failure;
}

} // namespace orvane::platform
