/*
 * Connects the loader catalogue to the launcher's network client. Service addresses come from the
 * shared address table, and each request is a closure that owns its copy of the network object.
 */
#include "install/loader_network.hpp"

#include "net/addresses.hpp"

namespace orvane_core::loaders {

LoaderHosts hosts() {
    const auto& table = net::addresses();
    return {.fabric_meta = table.fabric_meta,
            .forge_maven = table.forge_maven,
            .forge_promotions = table.forge_promotions,
            .neoforge_maven = table.neoforge_maven};
}

Fetch fetch_with(const net::Network& network) {
    return {.get =
                [network](const std::string& url) {
                    // The status goes back unjudged, so the caller decides what an error status
                    // means.
                    auto answer = network.client().send({.url = url});
                    return HttpAnswer{.status = answer.status, .body = std::move(answer.body)};
                },
            .text = [network](const std::string& url) { return network.text(url); },
            .json = [network](
                        const std::string& url) { return network.json<orvane::json::Value>(url); }};
}

} // namespace orvane_core::loaders
