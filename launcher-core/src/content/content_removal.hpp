#pragma once

// What makes a removal of content reversible: the questions of which files depend on the ones
// removed, the all-or-nothing move of a batch of files followed by one document write, and the
// receipt that a batch leaves in the ".removed" area of its content folder.

#include "content/managed_list.hpp"
#include "model/instance.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::content_removal {

inline constexpr std::string_view removed_folder = ".removed";

/// What one removal batch moved, written beside the moved files as "{batch}.json".
struct RemovalReceipt {
    /// The batch removed mods and ends with the undo notice.
    bool expire_with_toast = false;
    /// The moved names as they were in the content folder, the requested file first.
    std::vector<std::string> filenames;
    /// The managed-content entries of the moved files at the time of removal.
    std::vector<modpack::SharedFile> records;
};
BOOST_DESCRIBE_STRUCT(RemovalReceipt, (), (expire_with_toast, filenames, records))

/// The answer of a removal to the front end.
struct RemovedContent {
    orvane::Uuid batch{};
    std::vector<std::string> filenames;
    /// The clean-up dependencies removed with it, sorted.
    std::vector<std::string> managed_dependencies;
};
BOOST_DESCRIBE_STRUCT(RemovedContent, (), (batch, filenames, managed_dependencies))

/// The installed files that require `file_name`, directly or through others, sorted bytewise;
/// never the file itself. Files are matched by base name.
std::vector<std::string> dependents(const std::vector<model::ModFile>& rows,
                                    std::string_view file_name);

/// The managed dependencies that nothing left requires once `removed` are gone, sorted.
std::vector<std::string> unused_managed_dependencies(const std::vector<model::ModFile>& rows,
                                                     const std::vector<std::string>& removed);

struct Move {
    std::filesystem::path source;
    std::filesystem::path destination;
};

/// Renames every source to its destination in order, then runs `commit` (one document write).
/// On any failure the completed moves are renamed back, last first, and the error is returned
/// with the context "Could not update content; moved files were restored", or as "Content
/// update failed: {}. Could not restore: {}" when some could not be put back.
void move_transaction(const std::vector<Move>& moves, const std::function<void()>& commit);

/// The commit of a removal: the receipt, compact, at `path`.
std::function<void()> write_receipt(std::filesystem::path path, RemovalReceipt receipt);

/// The commit of an undo: the instance's managed-content list, pretty-printed.
std::function<void()> write_managed_list(model::Instance instance,
                                         std::vector<modpack::SharedFile> files);

} // namespace orvane_core::content_removal

namespace orvane::json {

template <>
struct Rules<orvane_core::content_removal::RemovalReceipt> : RecordRules {
    static constexpr std::array defaulted{std::string_view("expire_with_toast")};
};

} // namespace orvane::json
