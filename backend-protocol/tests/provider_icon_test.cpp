/*
 * Feeds whole addresses to `provider_icon_url`, one list it must accept and one it must refuse,
 * and names the address in a failure.
 */
#include "backend-protocol/provider_icon.hpp"

#include <gtest/gtest.h>

namespace orvane_backend_protocol {
namespace {

TEST(ProviderIconUrl, AcceptsOnlyHttpsAddressesOnTheImageHosts) {
    for (const auto* address :
         {"https://cdn.modrinth.com/data/abc/icon.png", "https://CDN.Modrinth.com/a.png?x=1#f",
          "https://media.forgecdn.net:443/avatars/1/2.png", "https://mediafilez.forgecdn.net/x"})
        EXPECT_TRUE(provider_icon_url(address)) << address;
    // The address with `:secret@` has an empty user, so the password check alone refuses it; a
    // trailing dot makes a different host string.
    for (const auto* address :
         {"http://cdn.modrinth.com/a.png", "https://cdn.modrinth.com:8443/a.png",
          "https://user@cdn.modrinth.com/a.png", "https://:secret@cdn.modrinth.com/a.png",
          "https://x.cdn.modrinth.com/a.png", "https://cdn.modrinth.com./a.png",
          "https://example.com/a.png", "https://151.101.1.1/a.png", "cdn.modrinth.com/a.png",
          "/a.png", "", "not a url"})
        EXPECT_FALSE(provider_icon_url(address)) << address;
}

} // namespace
} // namespace orvane_backend_protocol
