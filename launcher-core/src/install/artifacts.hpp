#pragma once

#include "net/network.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane_core::install {

/// What a profile's artifact object asks to download: {url, sha1, size}.
struct ArtifactDownload {
    std::string url;
    std::optional<std::string> sha1;   // when `sha1` is text
    std::optional<std::uint64_t> size; // when `size` is a non-negative integer
};

/// Reads an artifact object; fails with "Artifact URL missing" without a text `url`.
ArtifactDownload artifact_download(const orvane::json::Value& artifact);

/// Makes the artifact present and verified at `target` (`Network::download` with its `url`,
/// `sha1` and `size`).
void download_artifact(const net::Network& network, const orvane::json::Value& artifact,
                       const std::filesystem::path& target);

} // namespace orvane_core::install
