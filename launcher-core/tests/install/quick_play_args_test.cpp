/*
 * Checks how a launch is sent straight into a world or onto a server through the game arguments of
 * a version profile. supports_target looks at the rules of the profile, and game_arguments checks
 * the destination, switches on the matching feature and fills in the placeholders. The target
 * becomes part of the command line, so the refusals matter as much as the arguments produced.
 */
#include "install/quick_play_args.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::quick_play {
namespace {

using orvane::testing::FailsWith;
using testing::ElementsAre;
namespace json = orvane::json;

const metadata::Platform linux_host{"linux", "x86_64", ""};

// The shape of the game arguments of current versions.
const auto quick_play_profile = json::parse_value(R"({"arguments":{"game":[
    "--version", "${version_name}",
    {"rules":[{"action":"allow","features":{"has_quick_plays_support":true}}],
     "value":["--quickPlayPath","${quickPlayPath}"]},
    {"rules":[{"action":"allow","features":{"is_quick_play_singleplayer":true}}],
     "value":["--quickPlaySingleplayer","${quickPlaySingleplayer}"]},
    {"rules":[{"action":"allow","features":{"is_quick_play_multiplayer":true}}],
     "value":["--quickPlayMultiplayer","${quickPlayMultiplayer}"]}
]}})");

// The target of a destination is absent here: game_arguments has to supply the value for
// quickPlaySingleplayer or quickPlayMultiplayer itself.
const metadata::Variables variables{{"version_name", "1.21"}, {"quickPlayPath", "qp.json"}};

TEST(QuickPlay, SupportNeedsThePathAndTheKindsFeature) {
    EXPECT_TRUE(supports_target(quick_play_profile, Kind::singleplayer));
    EXPECT_TRUE(supports_target(quick_play_profile, Kind::multiplayer));

    auto without_path = quick_play_profile;
    // Index 2 is the entry with the path, after --version and its value. The singleplayer entry
    // stays in the list, so the refusal is due to the missing path alone.
    without_path.at("arguments")
        .at("game")
        .as_array()
        .erase(without_path.at("arguments").at("game").as_array().begin() + 2);
    EXPECT_FALSE(supports_target(without_path, Kind::singleplayer));

    auto legacy = quick_play_profile;
    // The older text form of the arguments rules out support, even though the newer list with its
    // rules is still in the profile.
    legacy.as_object()["minecraftArguments"] = "--username x";
    EXPECT_FALSE(supports_target(legacy, Kind::multiplayer));

    const auto single_only = json::parse_value(R"({"arguments":{"game":[
        {"rules":[{"action":"allow","features":{"has_quick_plays_support":true}}],"value":["--quickPlayPath","p"]},
        {"rules":[{"action":"allow","features":{"is_quick_play_singleplayer":true}}],"value":"--quickPlaySingleplayer"},
        {"rules":[{"action":"disallow","features":{"is_quick_play_multiplayer":true}}],"value":["--quickPlayMultiplayer"]}
    ]}})");
    EXPECT_FALSE(supports_target(single_only, Kind::singleplayer)); // a text value is no list
    EXPECT_FALSE(supports_target(single_only, Kind::multiplayer));  // a disallowing rule
}

TEST(QuickPlay, GameArgumentsOpenTheDestination) {
    // Without a destination the path is still passed, but neither of the entries for a world or a
    // server is chosen.
    EXPECT_THAT(game_arguments(quick_play_profile, linux_host, variables, std::nullopt),
                ElementsAre("--version", "1.21", "--quickPlayPath", "qp.json"));
    // The space in the world name does not split it; the name stays one argument.
    EXPECT_THAT(game_arguments(quick_play_profile, linux_host, variables,
                               Destination{Kind::singleplayer, "New World"}),
                ElementsAre("--version", "1.21", "--quickPlayPath", "qp.json",
                            "--quickPlaySingleplayer", "New World"));
    EXPECT_THAT(game_arguments(quick_play_profile, linux_host, variables,
                               Destination{Kind::multiplayer, "play.example.net:25566"}),
                ElementsAre("--version", "1.21", "--quickPlayPath", "qp.json",
                            "--quickPlayMultiplayer", "play.example.net:25566"));
}

TEST(QuickPlay, RefusesDestinationsTheVersionOrTargetCannotTake) {
    const auto old = json::parse_value(R"({"arguments":{"game":["--version","${version_name}"]}})");
    EXPECT_THAT(
        [&] {
            game_arguments(old, linux_host, variables, Destination{Kind::multiplayer, "a"});
        },
        FailsWith("This Minecraft version does not support this Quick Play destination"));
    // Worlds and servers follow different rules: a space is fine in New World but not in a server
    // address. The escaped bytes are UTF-8 or ASCII for characters that are hard to see: 7f is
    // delete, c2 85 a control character and e2 80 83 a wide space.
    const Destination bad[] = {
        {Kind::singleplayer, ""},
        {Kind::singleplayer, ".."},
        {Kind::singleplayer, "-w"},
        {Kind::singleplayer, "a/b"},
        {Kind::singleplayer, "a:b"},
        {Kind::singleplayer, "a\x7f"},
        {Kind::singleplayer, "a\xc2\x85"},
        {Kind::singleplayer, std::string(256, 'w')},
        {Kind::multiplayer, "a b"},
        {Kind::multiplayer, "a\xe2\x80\x83"},
        {Kind::multiplayer, "user@host"},
        {Kind::multiplayer, "host/path"},
        {Kind::multiplayer, "-host"},
        {Kind::multiplayer, "host#1"},
        // A placeholder would be filled with the player's secrets at launch.
        {Kind::singleplayer, "${auth_access_token}"},
        {Kind::multiplayer, "${auth_access_token}.example.net"},
    };
    for (const auto& destination : bad) {
        // The profile supports both kinds, so the error can only come from the target and not from
        // a missing feature.
        EXPECT_THAT([&] { game_arguments(quick_play_profile, linux_host, variables, destination); },
                    FailsWith("Invalid Quick Play destination"))
            << destination.target;
    }
    // 255 characters pass and the 256 in the list above do not, which pins the limit. Letters
    // beyond ASCII are allowed too.
    EXPECT_TRUE(valid_world_folder(std::string(255, 'w')));
    EXPECT_TRUE(valid_world_folder("Welt ü 1"));
}

} // namespace
} // namespace orvane_core::quick_play
