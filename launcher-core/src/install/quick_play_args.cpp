/*
 * Decides from a version profile whether Quick Play can open a world or server, and builds the
 * game arguments accordingly. Support is read from the conditional arguments the profile itself
 * declares, not from a list of versions. The same test serves the early check in the pipeline and
 * game_arguments(), which then switches on one destination feature and supplies its variable for
 * the rule evaluation.
 */
#include "install/quick_play_args.hpp"

#include "support/error.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace orvane_core::quick_play {
namespace {

using orvane::Error;
using orvane::json::find;
using orvane::json::Value;

constexpr std::string_view support_feature = "has_quick_plays_support";

// Ties together the feature name a rule asks for, the option it unlocks and the variable that
// carries the target.
struct Offer {
    std::string_view feature;
    std::string_view argument;
    std::string_view variable;
};

constexpr Offer path_offer{support_feature, "--quickPlayPath", "quickPlayPath"};
constexpr Offer singleplayer_offer{"is_quick_play_singleplayer", "--quickPlaySingleplayer",
                                   "quickPlaySingleplayer"};
constexpr Offer multiplayer_offer{"is_quick_play_multiplayer", "--quickPlayMultiplayer",
                                  "quickPlayMultiplayer"};

// Every kind other than singleplayer is treated as multiplayer.
const Offer& offer_of(Kind kind) {
    return kind == Kind::singleplayer ? singleplayer_offer : multiplayer_offer;
}

bool has_legacy_arguments(const Value& profile) {
    return orvane::json::find_string(profile, {"minecraftArguments"}) != nullptr;
}

// The rule must say "allow" and want the feature as true; a missing action or a "disallow" rule
// doesn't count.
bool enables(const Value& rule, std::string_view feature) {
    const auto* action = find(rule, {"action"});
    const auto* wanted = find(rule, {"features", feature});
    return action && action->is_string() && action->get_string() == "allow" && wanted &&
           wanted->is_bool() && wanted->get_bool();
}

// Only a list is searched. A `value` given as a single string answers false.
bool holds(const Value* values, std::string_view argument) {
    if (!values || !values->is_array()) return false;
    for (const auto& value : values->get_array()) {
        if (value.is_string() && value.get_string() == argument) return true;
    }
    return false;
}

/// Some element of `arguments.game` allows itself for the feature in its `rules` and lists the
/// argument in its `value` list.
bool advertises(const Value& profile, const Offer& offer) {
    const auto* game = find(profile, {"arguments", "game"});
    if (!game || !game->is_array()) return false;
    for (const auto& element : game->get_array()) {
        const auto* rules = find(element, {"rules"});
        if (!rules || !rules->is_array()) continue;
        const bool enabled =
            std::any_of(rules->get_array().begin(), rules->get_array().end(),
                        [&](const Value& rule) { return enables(rule, offer.feature); });
        if (enabled && holds(find(element, {"value"}), offer.argument)) return true;
    }
    return false;
}

} // namespace

// Three conditions must hold: no old-style argument string, the path option, and the option for
// this kind of destination.
bool supports_target(const Value& version, Kind kind) {
    return !has_legacy_arguments(version) && advertises(version, path_offer) &&
           advertises(version, offer_of(kind));
}

std::vector<std::string> game_arguments(const Value& profile, const metadata::Platform& platform,
                                        const metadata::Variables& variables,
                                        const std::optional<Destination>& destination) {
    // The path feature follows the profile even without a destination, while the two destination
    // features start as off.
    metadata::Features features{
        {std::string(support_feature), advertises(profile, path_offer)},
        {std::string(singleplayer_offer.feature), false},
        {std::string(multiplayer_offer.feature), false},
    };
    auto with_target = variables;
    if (destination) {
        if (!supports_target(profile, destination->kind)) {
            throw Error("This Minecraft version does not support this Quick Play destination");
        }
        if (!valid_target(*destination)) throw Error("Invalid Quick Play destination");
        const auto& offer = offer_of(destination->kind);
        // For a world named "World1", quickPlaySingleplayer becomes "World1" and
        // is_quick_play_singleplayer turns true, while the multiplayer feature stays false.
        with_target.insert_or_assign(std::string(offer.variable), destination->target);
        features[std::string(offer.feature)] = true;
    }
    // Stands in for a missing `arguments.game`; being static, it can be bound by reference without
    // a temporary.
    static const Value no_list;
    const auto* game = find(profile, {"arguments", "game"});
    return metadata::arguments_with_features(game ? *game : no_list, platform, with_target,
                                             features);
}

} // namespace orvane_core::quick_play
