#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_core::session_files {

/// Replaces `path` with `text` atomically: a synced temporary file beside it, renamed over it,
/// then the folder synced. A failed folder sync after the rename is printed, not thrown.
void write_document(const std::filesystem::path& path, std::string_view text);

/// The whole file, or nothing when it does not exist; other failures throw.
std::optional<std::string> read_if_exists(const std::filesystem::path& path);

} // namespace orvane_core::session_files
