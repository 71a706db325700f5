/*
 * Turns a profile's artifact object into a typed request and passes it to the network layer. Only
 * the address is required: a checksum or size of an unusable type counts as absent.
 */
#include "install/artifacts.hpp"

#include "support/error.hpp"

namespace orvane_core::install {

ArtifactDownload artifact_download(const orvane::json::Value& artifact) {
    const auto* object = artifact.if_object();
    // For a value that is not an object every lookup gives null, so it fails with the same error
    // as a missing address.
    const auto member = [&](const char* name) -> const orvane::json::Value* {
        return object ? object->if_contains(name) : nullptr;
    };
    const auto* url = member("url");
    if (!url || !url->is_string()) throw orvane::Error("Artifact URL missing");
    ArtifactDownload download{.url = std::string(url->get_string())};
    if (const auto* sha1 = member("sha1"); sha1 && sha1->is_string()) {
        download.sha1 = std::string(sha1->get_string());
    }
    if (const auto* size = member("size")) {
        // The number may be held as signed or unsigned, so both forms are tried.
        if (size->is_uint64()) download.size = size->get_uint64();
        if (size->is_int64() && size->get_int64() >= 0) {
            download.size = static_cast<std::uint64_t>(size->get_int64());
        }
    }
    return download;
}

void download_artifact(const net::Network& network, const orvane::json::Value& artifact,
                       const std::filesystem::path& target) {
    const auto download = artifact_download(artifact);
    network.download(download.url, target, download.sha1, download.size);
}

} // namespace orvane_core::install
