#pragma once

// Choosing the Java runtime that starts a game, and provisioning one when none fits.

#include "install/java.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane_core::java {

/// What resolution uses of the network client.
struct Provisioning {
    /// The process's inspection cache.
    Cache& cache;
    /// The verifier's re-check mode; nothing when the client carries no verifier.
    std::optional<bool> verifier_recheck;
    /// The client's status sink.
    std::function<void(std::string_view)> status;
    /// The JSON document at an Adoptium API path with its query, keys in the order given.
    std::function<orvane::json::Value(
        std::string_view path, const std::vector<std::pair<std::string, std::string>>& query)>
        fetch_json;
    /// Downloads `url` to `file` unless the file already has the checksum (and size).
    std::function<void(std::string_view url, const std::filesystem::path& file,
                       std::string_view checksum, std::optional<std::uint64_t> size)>
        download;
};

/// The runtime that starts a game requiring Java `major`: the explicit choice, else the managed
/// runtime of that major version, else an installed one, else a newly provisioned Temurin JRE.
Java resolve(const std::optional<std::filesystem::path>& explicit_java, std::uint32_t major,
             const std::filesystem::path& runtimes_folder, const Provisioning& network);

/// Writes every entry of a zip archive whose name does not start with one of `excluded` into
/// `destination`. Refuses entry names that could leave it and symbolic-link entries ("Archive
/// contains a symlink"); what was written before a failure stays.
void extract_zip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                 const std::vector<std::string>& excluded);

} // namespace orvane_core::java
