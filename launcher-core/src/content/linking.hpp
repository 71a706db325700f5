#pragma once

// Putting stored objects where the game sees them, telling whether a placed link still points
// at its own object, and bringing local files into the store. CurseForge files, which carry a
// SHA-1 and no SHA-512, are found through the SHA-1 index "cache/content/sha1/{sha1}", whose
// text is the object's SHA-512.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_core::content {

/// Places the object at `destination` as a symbolic link (unless `no_symlink`), else a hard
/// link, else a synced copy moved into place without replacing anything, and says which:
/// "symlink", "hardlink" or "copy". Fails with "Destination already exists" when anything is
/// there, "Missing link parent" without a folder, and refuses a destination under a link.
std::string link(const std::filesystem::path& object, const std::filesystem::path& destination,
                 bool no_symlink);

/// Passes a plain file or folder; a symbolic link's target must be named by a SHA-512 ("Invalid
/// SHA-512 checksum"), be exactly the stored object of that name ("Mod link points outside shared
/// content storage") and exist ("Shared mod content is missing; reinstall this mod"), checked in
/// that order. A missing path fails with the system error.
void check_mod_path(const std::filesystem::path& root, const std::filesystem::path& path);

/// Whether the path is a symbolic link whose target is gone, wherever it pointed. Such a link
/// holds no bytes of its own: it can be listed, moved and replaced like any file, but nothing is
/// read through it. A link to something that is there is never broken. Fails as
/// `check_mod_path` does for the path itself: a parent under a link, an entry that cannot be read.
bool is_broken_link(const std::filesystem::path& path);

/// `check_mod_path`, save that a broken link passes; says whether the path was one. A link to
/// something that is there must still point at its own stored object.
bool check_mod_path_unless_broken(const std::filesystem::path& root,
                                  const std::filesystem::path& path);

/// Copies a local file into the store under its SHA-512 (nothing is copied when the object is
/// already there) and returns the object's path; the file stays where it is. Fails with "Local
/// mod changed during import" when the file changes meanwhile.
std::filesystem::path import(const std::filesystem::path& root, const std::filesystem::path& file);

/// The path of the SHA-1 index entry; "Invalid SHA-1 checksum" unless 40 hexadecimal digits.
std::filesystem::path sha1_index_path(const std::filesystem::path& root, std::string_view sha1);

/// The stored object of a CurseForge file, when the index names one that is still a regular
/// file of `size` bytes with the indexed SHA-512 and the requested SHA-1; nothing otherwise.
std::optional<std::filesystem::path> cached_sha1(const std::filesystem::path& root,
                                                 std::string_view sha1, std::uint64_t size);

/// Stores a file the player downloaded in a browser and indexes it by SHA-1. Fails with
/// "Selected file does not match the required CurseForge download" for another size or SHA-1.
void import_sha1(const std::filesystem::path& root, const std::filesystem::path& file,
                 std::string_view sha1, std::uint64_t size);

} // namespace orvane_core::content
