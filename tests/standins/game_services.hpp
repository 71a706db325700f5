#pragma once

// The game's services on the stand-in server: Mojang's version manifest, version documents,
// library repository and asset store, the Fabric meta service and the Forge and NeoForge Maven
// repositories. Each helper takes the real address it answers for, so a suite passes the
// addresses its code uses.

#include "tests/standins/standin.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvane::standins {

/// Answers GET requests for the whole HTTPS address `url` (its host and path; any query).
void serve(StandIn& services, std::string_view url, Reply reply);
void serve(StandIn& services, std::string_view url, Handler handler);
/// The requests made so far for the whole address.
std::vector<Recorded> requests_for(const StandIn& services, std::string_view url);

/// The lower-case SHA-1 of `bytes`, as Mojang's documents and Maven's ".sha1" files give it.
std::string sha1_of(std::string_view bytes);

/// A version document as the manifest lists it.
struct ServedVersion {
    std::string id;
    std::string url;
    std::string document;
};

/// Mojang's version manifest at `manifest_url`, listing each version with the SHA-1 of its
/// document, and each document at its own address. Returns the manifest text.
std::string serve_versions(StandIn& services, std::string_view manifest_url,
                           const std::vector<ServedVersion>& versions);

/// A file and the ".sha1" text beside it, as the Maven repositories publish them.
void serve_maven_file(StandIn& services, std::string_view url, std::string body);

/// An asset object under the store's "/{hh}/{hash}"; returns its hash.
std::string serve_asset(StandIn& services, std::string_view asset_store, std::string body);

/// The Fabric meta service's launch profile of one loader version for one game version.
void serve_fabric_profile(StandIn& services, std::string_view fabric_meta, std::string_view game,
                          std::string_view loader, std::string profile);

} // namespace orvane::standins
