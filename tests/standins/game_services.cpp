/*
 * Registers GET replies by whole address and builds the hashed documents that the game's download
 * services publish. The helpers for versions, Maven files, assets and Fabric profiles all go
 * through serve(), which splits the address into the host and path that StandIn routes on. Hashes
 * are computed from the same bytes that are served, so a client that verifies its downloads finds
 * them consistent.
 */
#include "tests/standins/game_services.hpp"

#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/url.hpp"

#include <fmt/format.h>

namespace orvane::standins {

namespace {

Url parsed(std::string_view url) {
    auto parts = parse_url(url);
    // An address that does not parse throws here, before a route is added or looked up.
    if (!parts) throw Error(fmt::format("Not an address: {}", url));
    return *parts;
}

} // namespace

void serve(StandIn& services, std::string_view url, Reply reply) {
    const auto parts = parsed(url);
    services.route("GET", parts.host, parts.path, std::move(reply));
}

void serve(StandIn& services, std::string_view url, Handler handler) {
    const auto parts = parsed(url);
    services.route("GET", parts.host, parts.path, std::move(handler));
}

std::vector<Recorded> requests_for(const StandIn& services, std::string_view url) {
    const auto parts = parsed(url);
    return services.requests(parts.host, parts.path);
}

std::string sha1_of(std::string_view bytes) {
    return digest_hex(DigestKind::sha1, bytes);
}

std::string serve_versions(StandIn& services, std::string_view manifest_url,
                           const std::vector<ServedVersion>& versions) {
    std::string listed;
    for (const auto& version : versions) {
        if (!listed.empty()) listed += ",";
        // Doubled braces are literal JSON braces to fmt. The id and address go in unescaped, so
        // they must not contain quotes or backslashes. With no versions the list stays empty and
        // the manifest holds "versions":[].
        listed += fmt::format(R"({{"id":"{}","type":"release","url":"{}","time":"",)"
                              R"("releaseTime":"","sha1":"{}","complianceLevel":1}})",
                              version.id, version.url, sha1_of(version.document));
        serve(services, version.url, Reply::json(version.document));
    }
    auto manifest = fmt::format(R"({{"latest":{{}},"versions":[{}]}})", listed);
    serve(services, manifest_url, Reply::json(manifest));
    return manifest;
}

void serve_maven_file(StandIn& services, std::string_view url, std::string body) {
    // The hash is taken before the next line moves the body away.
    serve(services, std::string(url) + ".sha1", Reply::text(sha1_of(body)));
    serve(services, url, Reply::bytes(std::move(body)));
}

std::string serve_asset(StandIn& services, std::string_view asset_store, std::string body) {
    auto hash = sha1_of(body);
    // The store address must end in a slash, as none is added: a hash starting "ab12" is served at
    // the store's "ab/ab12...".
    serve(services, fmt::format("{}{}/{}", asset_store, hash.substr(0, 2), hash),
          Reply::bytes(std::move(body)));
    return hash;
}

void serve_fabric_profile(StandIn& services, std::string_view fabric_meta, std::string_view game,
                          std::string_view loader, std::string profile) {
    serve(services,
          fmt::format("{}/v2/versions/loader/{}/{}/profile/json", fabric_meta, game, loader),
          Reply::json(std::move(profile)));
}

} // namespace orvane::standins
