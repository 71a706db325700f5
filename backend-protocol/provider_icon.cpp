#include "backend-protocol/provider_icon.hpp"

#include "support/url.hpp"

#include <algorithm>
#include <array>

namespace orvane_backend_protocol {

namespace {

// The catalogues' image hosts, taken from the table of addresses when the program is built.
constexpr std::array<std::string_view, 3> image_hosts{
    ORVANE_MODRINTH_IMAGE_HOST,
    ORVANE_CURSEFORGE_IMAGE_HOST_1,
    ORVANE_CURSEFORGE_IMAGE_HOST_2,
};

constexpr std::uint16_t https_port = 443;

} // namespace

bool provider_icon_url(std::string_view address) {
    const auto url = orvane::parse_url(address);
    if (!url || url->scheme != "https") return false;
    if (!url->user.empty() || !url->password.empty()) return false;
    if (url->port && *url->port != https_port) return false;
    return std::ranges::find(image_hosts, url->host) != image_hosts.end();
}

} // namespace orvane_backend_protocol
