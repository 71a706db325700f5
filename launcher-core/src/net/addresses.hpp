/*
 * Declares a plain record of addresses and the accessor that returns the one filled instance. The
 * record is filled by the JSON parser, which learns its members from the Boost.Describe list below
 * the struct, so the struct, that list and the JSON data have to change together. Callers get a
 * constant reference to a shared object and so cannot alter the table for one another.
 */
#pragma once

// The one table of outside addresses, compiled in from addresses.json: every host and base
// address the core contacts or recognises is taken from here.

#include <boost/describe.hpp>

#include <string>
#include <vector>

namespace orvane_core::net {

// A plain string takes exactly one value and a vector takes several. One more host for a vector
// field is therefore a change of data alone, while a new field also needs a declaration here and
// an entry in the member list.
struct Addresses {
    std::string version_manifest;
    std::string library_repository;
    std::string asset_store;
    std::string fabric_meta;
    std::string forge_maven;
    std::string forge_promotions;
    std::string neoforge_maven;
    std::string adoptium_api;
    std::string microsoft_login;
    std::string xbox_device_auth;
    std::string xbox_sisu;
    std::string xbox_xsts;
    std::string minecraft_services;
    std::string session_server;
    std::string texture_host;
    std::string log_paste_api;
    std::string log_paste_host;
    std::string modrinth_api;
    std::string modrinth_website;
    std::string modrinth_cdn_host;
    std::vector<std::string> modrinth_cdn_alias_hosts;
    // These hosts are where a download starts; the list after it is separate, so a host that may
    // only be redirected to does not have to be listed here.
    std::vector<std::string> download_hosts;
    /// Where a download from one of `download_hosts` may be redirected: the code host's
    /// release assets, archives of a revision and large files kept outside the repository.
    std::vector<std::string> download_redirect_hosts;
    std::string curseforge_api;
    std::string curseforge_website_host;
    std::vector<std::string> curseforge_file_hosts;
    std::vector<std::string> curseforge_image_hosts;
    std::string image_proxy_host;
    std::string image_proxy_alias_host;
    std::string image_site_host;
    std::string image_site_direct_host;
    std::string badge_host;
    std::string github_raw_host;
    std::string github_user_images_host;
    std::vector<std::string> github_avatar_hosts;
    std::string streaming_image_host;
    std::string avatar_service_host;
    std::string video_embed_host;
    std::vector<std::string> video_hosts;
    std::string video_watch;
    std::string chat_host;
    std::string chat_old_host;
    std::string patreon_host;
    std::string kofi_host;
    std::string github_host;
    std::string gitlab_host;
    std::vector<std::string> two_level_code_hosts;
};
// Boost.Describe knows only the names given here. A field declared above but left out still
// compiles, yet code that walks the described members passes it by and it stays empty. A name
// listed here without a matching field does not compile.
BOOST_DESCRIBE_STRUCT(Addresses, (),
                      (version_manifest, library_repository, asset_store, fabric_meta, forge_maven,
                       forge_promotions, neoforge_maven, adoptium_api, microsoft_login,
                       xbox_device_auth, xbox_sisu, xbox_xsts, minecraft_services, session_server,
                       texture_host, log_paste_api, log_paste_host, modrinth_api, modrinth_website,
                       modrinth_cdn_host, modrinth_cdn_alias_hosts, download_hosts,
                       download_redirect_hosts, curseforge_api, curseforge_website_host,
                       curseforge_file_hosts, curseforge_image_hosts, image_proxy_host,
                       image_proxy_alias_host, image_site_host, image_site_direct_host, badge_host,
                       github_raw_host, github_user_images_host, github_avatar_hosts,
                       streaming_image_host, avatar_service_host, video_embed_host, video_hosts,
                       video_watch, chat_host, chat_old_host, patreon_host, kofi_host, github_host,
                       gitlab_host, two_level_code_hosts))

/// The table, read once.
const Addresses& addresses();

} // namespace orvane_core::net
