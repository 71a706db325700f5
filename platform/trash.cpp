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

/// A trash folder that can take an entry: its `files` and `info` folders, held open so that what
/// was checked of them is what receives the entry and its record, and the folder that the paths
/// of its records are relative to: a mount's top for a mount's trash, none for the home trash,
/// whose records hold absolute paths.
struct TrashFolder {
    UniqueFd files;
    UniqueFd info;
    std::optional<fs::path> records_relative_to;
};

/// How a folder of the trash is reached. A mount's `.Trash` folders must not be links: whoever
/// can write the mount's top could point them at another user's folder. The home trash is the
/// user's own and may be reached through links, as the desktop's file manager reaches it.
enum class Links { refused, followed };

std::optional<struct stat> entry_status(const fs::path& path) {
    struct stat status {};
    if (::lstat(system_path(path), &status) != 0) return std::nullopt;
    return status;
}

/// The folder `name` below the open folder `at`, held only to reach what lies below it; an
/// empty handle when it is no folder or cannot be reached.
UniqueFd open_folder(int at, const fs::path& name, Links links) {
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (links == Links::refused ? O_NOFOLLOW : 0);
    return UniqueFd(::openat(at, system_path(name), flags));
}

std::optional<struct stat> folder_status(const UniqueFd& folder) {
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return std::nullopt;
    return status;
}

bool on_device(const UniqueFd& folder, dev_t device) {
    const auto status = folder_status(folder);
    return status && status->st_dev == device;
}

/// `folder` when it is a folder owned by this user; an empty handle otherwise.
UniqueFd if_own(UniqueFd folder) {
    const auto status = folder ? folder_status(folder) : std::nullopt;
    if (!status || status->st_uid != ::geteuid()) return {};
    return folder;
}

/// The folder `name` below `at`, created 0700 when missing, when it is a folder owned by this
/// user; an empty handle otherwise.
UniqueFd own_folder(int at, const fs::path& name, Links links) {
    if (::mkdirat(at, system_path(name), 0700) != 0 && errno != EEXIST) return {};
    return if_own(open_folder(at, name, links));
}

/// A part (`files` or `info`) of the trash folder found at `shown`, which must be the user's own.
UniqueFd prepared(UniqueFd part, const fs::path& shown) {
    if (!part) throw Error(fmt::format("Could not prepare the trash folder {}", shown.string()));
    return part;
}

/// The part `part` of the open trash folder `trash`, found at `shown`, created when missing.
UniqueFd own_part(const UniqueFd& trash, const char* part, Links links, const fs::path& shown) {
    return prepared(own_folder(trash.get(), part, links), shown);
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

/// The open trash folder `trash` of the mount whose top is `top`, found at `shown`, with its
/// parts in place.
TrashFolder mount_trash_parts(const UniqueFd& trash, const fs::path& shown, const fs::path& top) {
    auto files = own_part(trash, "files", Links::refused, shown);
    return {std::move(files), own_part(trash, "info", Links::refused, shown), top};
}

/// The trash on the mount whose top is `top`, for an entry outside the home trash's device:
/// `.Trash/<uid>` below a shared, sticky `.Trash` folder, or else the user's own `.Trash-<uid>`.
std::optional<TrashFolder> mount_trash(const fs::path& top) {
    const auto uid = std::to_string(::geteuid());
    const auto top_folder = open_folder(AT_FDCWD, top, Links::followed);
    if (!top_folder) return std::nullopt;
    const auto shared = open_folder(top_folder.get(), ".Trash", Links::refused);
    const auto shared_status = shared ? folder_status(shared) : std::nullopt;
    if (shared_status && (shared_status->st_mode & S_ISVTX) != 0) {
        if (const auto own = own_folder(shared.get(), uid, Links::refused))
            return mount_trash_parts(own, top / ".Trash" / uid, top);
    }
    if (const auto own = own_folder(top_folder.get(), ".Trash-" + uid, Links::refused))
        return mount_trash_parts(own, top / (".Trash-" + uid), top);
    return std::nullopt;
}

/// The home trash, `$XDG_DATA_HOME/Trash`, with its parts in place, when the folder that its
/// `files` resolves to lies on `device`.
std::optional<TrashFolder> home_trash(dev_t device) {
    std::error_code code;
    fs::create_directories(data_home(), code);
    if (code) throw system_error(code);
    const auto shown = data_home() / "Trash";
    const auto trash = own_folder(AT_FDCWD, shown, Links::followed);
    if (!trash) return std::nullopt;
    auto files = open_folder(trash.get(), "files", Links::followed);
    if (!files) {
        // Made here, it lies on the trash's own device: a trash on another disk is left as it
        // was found.
        if (!on_device(trash, device)) return std::nullopt;
        files = own_folder(trash.get(), "files", Links::followed);
    }
    files = prepared(if_own(std::move(files)), shown);
    if (!on_device(files, device)) return std::nullopt;
    return TrashFolder{std::move(files), own_part(trash, "info", Links::followed, shown),
                       std::nullopt};
}

/// The folder that holds `path`, which the entry leaves from.
UniqueFd entry_folder(const fs::path& path) {
    if (!entry_status(path)) throw errno_error();
    auto folder = open_folder(AT_FDCWD, path.parent_path(), Links::followed);
    if (!folder) throw errno_error();
    return folder;
}

/// The trash folder on the device of `path`'s folder `folder`, with its `files` and `info`
/// folders in place: an entry is only ever renamed into the trash, never copied across devices.
/// The folder's device rather than the entry's: on an overlay a file reports the device beneath
/// it.
TrashFolder trash_for(const fs::path& path, const UniqueFd& folder) {
    const auto status = folder_status(folder);
    if (!status) throw errno_error();
    if (auto home = home_trash(status->st_dev)) return std::move(*home);
    const auto top = mount_top(path, status->st_dev);
    auto found = mount_trash(top);
    if (!found)
        throw Error(fmt::format("Could not find or create a trash folder on {}", top.string()));
    return std::move(*found);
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

std::string record_of(const std::string& name) {
    return name + ".trashinfo";
}

/// Creates the record of `path` under a name that no record and no trashed entry has yet, and
/// returns that name. The record's exclusive creation is what reserves the name.
std::string write_record(const TrashFolder& trash, const fs::path& path) {
    const auto base = path.filename().string();
    for (int attempt = 1;; ++attempt) {
        const auto name = attempt == 1 ? base : fmt::format("{}.{}", base, attempt);
        const auto record = record_of(name);
        const int fd = ::openat(trash.info.get(), system_path(record),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw errno_error();
        UniqueFd file(fd);
        struct stat taken {};
        if (::fstatat(trash.files.get(), system_path(name), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(trash.info.get(), record.c_str(), 0);
            continue;
        }
        try {
            write_all(file.get(), fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n",
                                              recorded_path(trash, path), local_time_now()));
        } catch (...) {
            ::unlinkat(trash.info.get(), record.c_str(), 0);
            throw;
        }
        return name;
    }
}

/// Renames the entry `from` of the folder `from_folder` to `to` in the folder `to_folder`, never
/// over an entry that stands there (where the file system can refuse that; the name was checked
/// free just before).
bool rename_without_replacing(const UniqueFd& from_folder, const fs::path& from,
                              const UniqueFd& to_folder, const std::string& to) {
    if (::renameat2(from_folder.get(), system_path(from), to_folder.get(), to.c_str(),
                    RENAME_NOREPLACE) == 0)
        return true;
    return errno == EINVAL &&
           ::renameat(from_folder.get(), system_path(from), to_folder.get(), to.c_str()) == 0;
}

} // namespace

void move_to_trash(const fs::path& path) {
    const auto folder = entry_folder(path);
    const auto trash = trash_for(path, folder);
    const auto name = write_record(trash, path);
    if (rename_without_replacing(folder, path.filename(), trash.files, name)) return;
    const auto failure = errno_error();
    ::unlinkat(trash.info.get(), record_of(name).c_str(), 0);
    throw failure;
}

} // namespace orvane::platform
