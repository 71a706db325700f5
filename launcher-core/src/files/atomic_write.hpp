#pragma once

#include "support/unique_fd.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orvane_core::store {

/// How much a finished write must survive.
enum class Durability {
    /// A document or journal: after a power cut it is there or the old one is.
    document,
    /// A file that can be fetched or rebuilt again; its folder is not synced.
    refetchable,
};

/// A new file ".tmp" and six random letters in a folder, mode 0600, that nobody else has opened;
/// removed when destroyed unless `commit` renamed it into place. Every atomic replacement of a
/// file goes through one.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& folder);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Appends `bytes`; the error names the temporary file.
    void write(std::string_view bytes);
    /// Flushes the data to storage.
    void sync();
    /// The file's length as the system sees it.
    std::uint64_t size() const;
    /// Renames the file over `target`; afterwards it is no longer removed.
    void commit(const std::filesystem::path& target);
    /// Renames the file to `target` unless something exists there: false then, and the file
    /// stays temporary. Other failures are the system error.
    bool commit_new(const std::filesystem::path& target);
    /// Makes the file read-only for everybody (mode 0444).
    void set_read_only();

private:
    std::filesystem::path path_;
    orvane::UniqueFd fd_;
    bool committed_ = false;
};

/// Replaces `target` with `bytes` in one step: readers see the old or the new content, never
/// a mix. The bytes go to a new temporary file ".tmp" and six random letters beside the target
/// (mode 0600, which the target then has), are synced to storage and renamed over the target.
/// A `document`'s folder is synced after the rename; the rename commits, so a failure of that
/// sync is printed and the write still counts as done. Missing parent folders are created.
/// On failure the target is unchanged and the temporary file removed.
void atomic_write(const std::filesystem::path& target, std::string_view bytes,
                  Durability durability = Durability::document);

/// Copies `source` to `target` the same way: a copy cut short leaves no partial target. The
/// target is refetchable (its folder is not synced) and gets mode 0600.
void atomic_copy(const std::filesystem::path& source, const std::filesystem::path& target);

/// Renames `from` to `to` only when nothing exists at `to`; the system error otherwise (EEXIST
/// when something does).
void rename_new(const std::filesystem::path& from, const std::filesystem::path& to);

/// Syncs the entry list of `folder`, printing a failure instead of reporting it: it runs after
/// the change that commits.
void sync_folder_after_commit(const std::filesystem::path& folder);

/// Syncs the entry list of `folder`: the renames, links and new entries in it survive a power
/// cut. A failure is the system error.
void sync_folder(const std::filesystem::path& folder);

/// Syncs the data of the file at `path`.
void sync_file(const std::filesystem::path& path);

/// Syncs the entry list of `folder` and of every folder below it (links are not followed), so
/// that a commit naming the folder names all it holds.
void sync_tree(const std::filesystem::path& folder);

/// Creates `folder` with its missing parents, syncing the folder that receives each new one,
/// so that what is put in it can be made durable by a sync of `folder` alone.
void create_folders(const std::filesystem::path& folder);

} // namespace orvane_core::store
