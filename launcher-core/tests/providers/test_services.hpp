#pragma once

// The stand-in catalogues at the program's own addresses, and a network client that reaches them.

#include "net/addresses.hpp"
#include "net/network.hpp"
#include "support/url.hpp"
#include "tests/standins/catalogues.hpp"

#include <cstdlib>
#include <string>

namespace orvane_core::test_services {

inline std::string host_of(const std::string& address) {
    return orvane::parse_url(address)->host;
}

/// The path of an API's base address: "/v2".
inline std::string base_path(const std::string& address) {
    return orvane::parse_url(address)->path;
}

/// Sets the CurseForge key variable for one test and removes it afterwards.
struct KeyVariable {
    explicit KeyVariable(const char* value) { ::setenv("ORVANE_CURSEFORGE_API_KEY", value, 1); }
    ~KeyVariable() { ::unsetenv("ORVANE_CURSEFORGE_API_KEY"); }
};

struct Catalogues {
    static constexpr auto curseforge_key = "stand-in-curseforge-key";

    orvane::standins::StandIn services;
    net::Network network{[](const std::string&) {},
                         net::Connection{services.authority_pem(), services.proxy()}};
    const net::Addresses& addresses = net::addresses();
    std::string modrinth_host = host_of(addresses.modrinth_api);
    std::string curseforge_host = host_of(addresses.curseforge_api);

    Catalogues() {
        orvane::standins::serve_modrinth(services, {.api_base = addresses.modrinth_api,
                                                    .cdn_host = addresses.modrinth_cdn_host});
        orvane::standins::serve_curseforge(services,
                                           {.api_base = addresses.curseforge_api,
                                            .website_host = addresses.curseforge_website_host,
                                            .file_host = addresses.curseforge_file_hosts.front(),
                                            .image_host = addresses.curseforge_image_hosts.front(),
                                            .api_key = curseforge_key});
    }

    /// The requests to one path below the Modrinth API's base.
    std::vector<orvane::standins::Recorded> modrinth(const std::string& path) const {
        return services.requests(modrinth_host, base_path(addresses.modrinth_api) + path);
    }
    std::vector<orvane::standins::Recorded> curseforge(const std::string& path) const {
        return services.requests(curseforge_host, base_path(addresses.curseforge_api) + path);
    }
};

} // namespace orvane_core::test_services
