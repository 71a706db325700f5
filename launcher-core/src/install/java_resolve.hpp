#pragma once

// Choosing the Java runtime that starts a game, and provisioning one when none fits.

#include "install/java.hpp"
#include "net/network.hpp"
#include "support/archive.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::java {

/// The runtime that starts a game requiring Java `major`: the explicit choice, else the managed
/// runtime of that major version, else an installed one, else a newly provisioned Temurin JRE.
/// Inspections come from `cache` unless the client's verifier re-checks (or it has none); a
/// new runtime is fetched from the Adoptium API through `network`, reporting to its status sink.
Java resolve(const std::optional<std::filesystem::path>& explicit_java, std::uint32_t major,
             const std::filesystem::path& runtimes_folder, const net::Network& network,
             Cache& cache);

/// The most that one runtime or native archive unpacks to. A runtime takes a few hundred MB in
/// a few thousand entries; the rest is room.
inline constexpr orvane::archive::UnpackLimits unpack_limits{.entries = 20000, .bytes = 2ULL << 30};

/// Unpacks a runtime archive into `folder` (a zip when `name` ends with ".zip", else a
/// gzip-compressed tar) within `unpack_limits`, and finds its executable: the first regular
/// file "java" in a folder "bin", depth first in listing order, relative to `folder`. Fails
/// with "Java archive has no executable" when there is none.
std::filesystem::path unpack_runtime(const std::filesystem::path& archive, std::string_view name,
                                     const std::filesystem::path& folder);

/// Writes every entry of a zip archive whose name does not start with one of `excluded` into
/// `destination`, within `unpack_limits`. Refuses entry names that could leave it, symbolic-link
/// entries ("Archive contains a symlink") and entries holding more than their declared size;
/// what was written before a failure stays.
void extract_zip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                 const std::vector<std::string>& excluded);

} // namespace orvane_core::java
