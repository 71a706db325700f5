#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane_core::store {

/// The whole content of the file at `path`; the system error when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// The whole content of the file at `path`, or nothing when it does not exist. Any other
/// failure (access denied, a folder in its place, an I/O error) is the system error: only
/// "not found" means absent.
std::optional<std::string> read_if_exists(const std::filesystem::path& path);

} // namespace orvane_core::store
