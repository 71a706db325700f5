#pragma once

#include "support/uuid.hpp"

#include <filesystem>

// Deleting an instance folder: only a folder whose ownership marker names the instance is
// deleted, and the marker goes last, so that a deletion stopped part way can be run again.
namespace orvane_core::store::deletion {

/// Moves `path` to the user's trash; a link is moved itself. The parent folder must exist.
/// Fails with the trash facility's error.
void move_to_trash(const std::filesystem::path& path);

/// False when `folder` does not exist; true when it is a folder whose marker holds exactly
/// `id`. Fails with "Instance path is no longer a directory" for anything else at `folder`,
/// and with "Cannot delete {folder}: instance directory ownership changed" when the marker is
/// missing, not a regular file or names anything else.
bool owned_directory_exists(const std::filesystem::path& folder, const orvane::Uuid& id);

/// Deletes everything in `folder` (links are removed, never followed), then its marker, then
/// the folder. When the emptied folder cannot be removed, the marker is written back and the
/// removal's error returned. The first failure stops the deletion with the marker in place.
void delete_permanently(const std::filesystem::path& folder, const orvane::Uuid& id);

} // namespace orvane_core::store::deletion
