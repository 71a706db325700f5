/*
 * Picks the way to a launch profile by the kind of loader held in the variant. The vanilla game
 * keeps its base profile, Fabric's is fetched and merged over that base here, and the rest is
 * handed to official_installer.
 */
#include "install/loader_install.hpp"

#include "install/inheritance.hpp"
#include "net/addresses.hpp"

#include <fmt/format.h>

namespace orvane_core::loaders {
namespace {

namespace json = orvane::json;
using orvane::Error;

std::string game_version_of(const json::Value& base) {
    const auto* id = json::find_string(base, {"id"});
    if (!id) throw Error("Missing game version");
    return std::string(id->get_string());
}

json::Value fabric(const net::Network& network, std::string_view version, json::Value base,
                   const std::filesystem::path& game_root) {
    const auto game = game_version_of(base);
    // Checked before the version becomes part of the address and the status text.
    model::identifier(version);
    network.status(fmt::format("Installing Fabric {}", version));
    const auto url = fmt::format("{}/v2/versions/loader/{}/{}/profile/json",
                                 net::addresses().fabric_meta, game, version);
    const auto profile = json::parse_value(network.metadata_text(game_root, url, false));
    // The answer must name the same game as the base: a profile inheriting from "1.20.4" is
    // refused when the base is "1.20.1", before anything is merged.
    const auto* inherits = json::find_string(profile, {"inheritsFrom"});
    if (!inherits || inherits->get_string() != game)
        throw Error("Fabric profile targets another game");
    return metadata::inherit(std::move(base), profile);
}

} // namespace

json::Value install(const net::Network& network, const model::Loader& loader, json::Value base,
                    const std::filesystem::path& game_root, const java::Java& java,
                    process::Processes& processes, const orvane::Uuid& instance) {
    return std::visit(
        [&]<class Kind>(const Kind& chosen) -> json::Value {
            if constexpr (std::is_same_v<Kind, model::Vanilla>) {
                return base;
            } else if constexpr (std::is_same_v<Kind, model::Fabric>) {
                return fabric(network, chosen.version, std::move(base), game_root);
            } else {
                // This branch takes every kind not handled above, and whatever is not Forge is
                // passed on as "neoforge". A new loader type in the variant therefore needs its
                // own branch before this one.
                const auto* kind = std::is_same_v<Kind, model::Forge> ? "forge" : "neoforge";
                return official_installer(network, kind, chosen.version, std::move(base), game_root,
                                          java, processes, instance);
            }
        },
        loader);
}

} // namespace orvane_core::loaders
