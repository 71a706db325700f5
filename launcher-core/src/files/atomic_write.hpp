#pragma once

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

/// Replaces `target` with `bytes` in one step: readers see the old or the new content, never
/// a mix. The bytes go to a new temporary file ".tmp" and six random letters beside the target
/// (mode 0600, which the target then has), are synced to storage and renamed over the target.
/// A `document`'s folder is synced after the rename; the rename commits, so a failure of that
/// sync is printed and the write still counts as done. Missing parent folders are created.
/// On failure the target is unchanged and the temporary file removed.
void atomic_write(const std::filesystem::path& target, std::string_view bytes,
                  Durability durability = Durability::document);

/// Renames `from` to `to` only when nothing exists at `to`; the system error otherwise (EEXIST
/// when something does).
void rename_new(const std::filesystem::path& from, const std::filesystem::path& to);

/// Syncs the entry list of `folder`, printing a failure instead of reporting it: it runs after
/// the change that commits.
void sync_folder_after_commit(const std::filesystem::path& folder);

} // namespace orvane_core::store
