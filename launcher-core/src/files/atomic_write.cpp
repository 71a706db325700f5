/*
 * Makes changes to files and folders so that an interruption leaves the old state or the new one.
 * New content goes into a TemporaryFile in the target's own folder, because a rename works only
 * within one file system, and takes the target's name once its data is synced. The order is write,
 * sync, commit; for documents a sync of the folder follows, since the new name lives in the
 * folder's entry list. When a step throws, the destructor removes the uncommitted file.
 */
#include "files/atomic_write.hpp"

#include "files/paths.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace orvane_core::store {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::UniqueFd;

namespace {

constexpr int temporary_name_attempts = 100;
constexpr std::size_t copy_piece = 1 << 20;

// A clash does no harm, because the constructor below opens with O_EXCL and tries another name, so
// a plain generator is enough. Being thread_local, it needs no lock.
std::string random_letters(std::size_t count) {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string letters(count, ' ');
    for (auto& letter : letters) letter = alphabet[pick(random)];
    return letters;
}

} // namespace

// RENAME_NOREPLACE has the kernel check and rename in one step; a separate existence test would
// let another process create `to` in between.
void rename_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, orvane::system_path(from), AT_FDCWD, orvane::system_path(to),
                    RENAME_NOREPLACE) != 0)
        throw orvane::errno_error();
}

void sync_folder_after_commit(const fs::path& folder) {
    try {
        orvane::sync_all(orvane::open_file(folder, O_RDONLY | O_DIRECTORY).get());
    } catch (const Error& error) {
        fmt::print(stderr, "Could not sync folder {}: {}\n", folder.string(), error.text());
    }
}

void sync_folder(const fs::path& folder) {
    orvane::sync_all(orvane::open_file(folder, O_RDONLY | O_DIRECTORY).get());
}

void sync_file(const fs::path& path) {
    orvane::sync_data(orvane::open_file(path, O_RDONLY).get());
}

void sync_tree(const fs::path& folder) {
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end;
         it.increment(code)) {
        // A link to a folder has the type symlink here, so its target is left alone. Only entry
        // lists are synced: the data of the files must have been synced by whoever wrote them.
        if (it->symlink_status().type() == fs::file_type::directory) sync_folder(it->path());
    }
    // An iteration error ends the loop just as the end of the walk does, so the two are told apart
    // here.
    if (code) throw orvane::system_error(code);
    sync_folder(folder);
}

void create_folders(const fs::path& folder) {
    std::vector<fs::path> missing;
    // Collects the missing folders from the deepest up: for a/b/c with only a present, a/b/c and
    // then a/b. The loop below runs backwards, so it makes a/b and syncs a, then makes a/b/c and
    // syncs a/b.
    for (auto path = folder; !entry_status(path); path = path.parent_path()) {
        if (path == path.parent_path() || path.empty()) break;
        missing.push_back(path);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder since the check
        // above; the parent is synced even then.
        if (::mkdir(orvane::system_path(*it), 0777) != 0 && errno != EEXIST)
            throw orvane::errno_error();
        // The top folder of a relative path is named in the working folder.
        const auto parent = it->parent_path();
        sync_folder(parent.empty() ? fs::path(".") : parent);
    }
}

TemporaryFile::TemporaryFile(const fs::path& folder) {
    for (int attempt = 1;; ++attempt) {
        auto path = folder / (".tmp" + random_letters(6));
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path_ = std::move(path);
            fd_ = UniqueFd(fd);
            return;
        }
        // Only a taken name is worth another try; after the 100th attempt the EEXIST itself is
        // reported.
        if (errno != EEXIST || attempt == temporary_name_attempts) throw orvane::errno_error();
    }
}

TemporaryFile::~TemporaryFile() {
    // After a commit the temporary name is free for others, so unlinking it then could remove
    // somebody else's file.
    if (!committed_) ::unlink(path_.c_str());
}

void TemporaryFile::write(std::string_view bytes) {
    try {
        orvane::write_all(fd_.get(), bytes);
    } catch (const Error& error) {
        throw Error(fmt::format("{} at path \"{}\"", error.message(), path_.string()));
    }
}

void TemporaryFile::sync() {
    orvane::sync_data(fd_.get());
}

std::uint64_t TemporaryFile::size() const {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) throw orvane::errno_error();
    return static_cast<std::uint64_t>(status.st_size);
}

// Does not sync by itself: call `sync` first, or a power cut may leave the target's name on
// incomplete data.
void TemporaryFile::commit(const fs::path& target) {
    if (::rename(path_.c_str(), orvane::system_path(target)) != 0) throw orvane::errno_error();
    committed_ = true;
}

bool TemporaryFile::commit_new(const fs::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, orvane::system_path(target),
                    RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        throw orvane::errno_error();
    }
    committed_ = true;
    return true;
}

void TemporaryFile::set_read_only() {
    // Permissions are checked when a file is opened, so this descriptor can still write
    // afterwards.
    if (::fchmod(fd_.get(), 0444) != 0) throw orvane::errno_error();
}

void atomic_write(const fs::path& target, std::string_view bytes, Durability durability) {
    orvane::system_path(target);
    const auto folder = target.parent_path();
    if (folder.empty() || !target.has_filename()) throw Error("No parent directory");
    if (durability == Durability::document) {
        create_folders(folder);
    } else {
        std::error_code code;
        fs::create_directories(folder, code);
        if (code) throw orvane::system_error(code);
    }

    TemporaryFile temporary(folder);
    temporary.write(bytes);
    temporary.sync();
    temporary.commit(target);
    if (durability == Durability::document) sync_folder_after_commit(folder);
}

void atomic_copy(const fs::path& source, const fs::path& target) {
    const auto folder = target.parent_path();
    if (folder.empty() || !target.has_filename()) throw Error("No parent directory");
    const auto input = orvane::open_file(source, O_RDONLY);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) throw orvane::system_error(code);

    TemporaryFile temporary(folder);
    std::vector<char> piece(copy_piece);
    for (;;) {
        const auto got = ::read(input.get(), piece.data(), piece.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw orvane::errno_error();
        }
        if (got == 0) break;
        temporary.write({piece.data(), static_cast<std::size_t>(got)});
    }
    temporary.sync();
    temporary.commit(target);
}

} // namespace orvane_core::store
