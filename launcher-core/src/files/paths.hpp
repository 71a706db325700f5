#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Every path built from stored or downloaded data goes through these: a relative text from a
// version record, a modpack or a receipt never leaves the folder it is joined to, and no
// symbolic link on a managed path redirects a write.
namespace orvane_core::store {

/// `base` followed by `relative`, unchanged, when `relative` is a plain relative path of normal
/// names. Fails with "Unsafe artifact path" for an empty text or one holding ":", "\" or NUL,
/// and with "Unsafe artifact path: {relative}" for a rooted text, a leading "." or any "..".
/// Touches no file.
std::filesystem::path lexical_join(const std::filesystem::path& base, std::string_view relative);

/// Fails with "Symlinks are not allowed in managed paths: {link}" when `path` or any of its
/// ancestors is a symbolic link. Entries that cannot be examined (missing ones among them) are
/// passed over, so a path that does not exist yet is fine.
void reject_symlinks(const std::filesystem::path& path);

/// `lexical_join`, then `reject_symlinks` on the result.
std::filesystem::path safe_join(const std::filesystem::path& base, std::string_view relative);

/// True when anything is at `path`, a symbolic link itself counted; a path that cannot be
/// examined counts as nothing there.
bool entry_exists(const std::filesystem::path& path);

/// What is at `path`, a final link not followed: nothing only when the system answers "not
/// found"; any other failure to examine it is the system error.
std::optional<std::filesystem::file_status> entry_status(const std::filesystem::path& path);

/// True when `inner` is `outer` or lies below it, comparing whole path components.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

} // namespace orvane_core::store
