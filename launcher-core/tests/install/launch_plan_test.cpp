/*
 * Tests how a profile and an instance's settings become the command that starts the game. The
 * fixture fills PlanInputs with everything but the profile; each test sets one and calls build for
 * the plan alone, or write_plan to store it on disk too. Account variables stay as ${...} in the
 * returned plan, while the stored file shows <account> in their place. Logging configurations are
 * fetched from local services.
 */
#include "install/launch_plan.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

struct LaunchPlan : testing::Test {
    TempDir data;
    standins::StandIn services;
    // `services` must be declared before `network`, because members are initialized in that order
    // and the connection takes its certificate and proxy from it.
    net::Network network{[](const std::string&) {},
                         net::Connection{services.authority_pem(), services.proxy()}};
    PlanInputs inputs;

    LaunchPlan() {
        inputs.java = {.path = "/usr/lib/jvm/java-21/bin/java",
                       .major = 21,
                       .platform = {"linux", "x86_64", "6.1.0"}};
        inputs.classpath = {data / "cache/libraries/a.jar",
                            data / "cache/versions/1.8.9/1.8.9.jar"};
        inputs.natives_directory = data / "natives/n/current";
        // The same path as the last classpath entry, which cp() relies on when it builds the
        // expected text.
        inputs.client_jar = data / "cache/versions/1.8.9/1.8.9.jar";
        inputs.game_root = data / "cache";
        inputs.asset_index = "1.8";
        inputs.instance = model::Instance("One", data / "games/one");
        // A fixed id, because the plan file is named after it.
        inputs.instance.id = *orvane::parse_uuid("7d4c7f7e-3b1a-4f51-9a41-2f7de0f43c11");
        inputs.instance.game_version = "1.8.9";
        inputs.instance.memory_min_mb = 512;
        inputs.instance.memory_max_mb = 4096;
        inputs.instance.preset_jvm_args = {"-XX:+UseG1GC"};
    }

    Prepared build() { return build_plan(inputs, network); }
    Prepared write_plan() { return launch_plan(data.path(), inputs, network); }
    std::string cp() const {
        return (data / "cache/libraries/a.jar").string() + ":" + inputs.client_jar.string();
    }
};

TEST_F(LaunchPlan, LegacyVersionsGetTheLibraryPathClasspathAndSplitArguments) {
    // The profile has no JVM list, so the library path and classpath options are supplied for it.
    // The game arguments are split as a shell would: the single quotes group the title into one
    // argument and the double quotes inside it remain. With no type in the profile,
    // ${version_type} becomes "release".
    inputs.profile =
        json::parse_value(R"({"id":"1.8.9","mainClass":"net.minecraft.client.main.Main",
        "minecraftArguments":"--username ${auth_player_name} --title 'A \"quoted\" title' --type ${version_type} --assets ${game_assets}"})");
    inputs.instance.window = model::WindowConfig{1280, 720, true};
    const auto plan = build();
    // The order is fixed: JVM arguments, presets, memory limits, main class, game arguments, and
    // the window options last.
    EXPECT_THAT(plan.args,
                ElementsAre("-Djava.library.path=" + inputs.natives_directory.string(), "-cp", cp(),
                            "-XX:+UseG1GC", "-Xms512M", "-Xmx4096M",
                            "net.minecraft.client.main.Main", "--username", "${auth_player_name}",
                            "--title", "A \"quoted\" title", "--type", "release", "--assets",
                            (data / "cache/assets/virtual/1.8").string(), "--width", "1280",
                            "--height", "720", "--fullscreen"));
    EXPECT_EQ(plan.main_class, "net.minecraft.client.main.Main");
    EXPECT_EQ(plan.directory, inputs.instance.directory);
    // The folder is made only when an argument asks for ${quickPlayPath}.
    EXPECT_FALSE(fs::exists(inputs.instance.directory / "quickPlay"));
}

TEST_F(LaunchPlan, CurrentVersionsTakeTheirListsLoggingAndQuickPlayFolder) {
    // The rule allows -XstartOnFirstThread on osx only, so it is left out for the linux platform.
    // ${version_name} becomes the profile's id, 1.21-loader, and not the game version 1.8.9.
    inputs.profile = json::parse_value(R"({"id":"1.21-loader","mainClass":"Main",
        "arguments":{"jvm":["-Djava.library.path=${natives_directory}","-cp","${classpath}",
                            "-DignoreList=a.jar,${version_name}.jar","-Dsep=${classpath_separator}",
                            {"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"-XstartOnFirstThread"}],
                     "game":["--accessToken","${auth_access_token}","--quickPlayPath","${quickPlayPath}"]},
        "logging":{"client":{"argument":"-Dlog4j.configurationFile=${path}",
                             "file":{"id":"client-1.12.xml","sha1":"a9993e364706816aba3e25717850c26c9cd0d89d","size":3,"url":"https://piston-data.mojang.com/c.xml"}}}})");
    // The served body is three bytes long, as the profile's size demands; the sha1 has to match as
    // well.
    standins::serve(services, "https://piston-data.mojang.com/c.xml",
                    standins::Reply::bytes("abc"));
    // The client jar is added to the profile's ignoreList but not to this one, so presets must
    // join the list after that step. They also come after the logging argument.
    inputs.instance.preset_jvm_args = {"-DignoreList=mine"};
    const auto plan = build();
    const auto log_config = data / "cache/assets/log_configs/client-1.12.xml";
    EXPECT_THAT(plan.args,
                ElementsAre("-Djava.library.path=" + inputs.natives_directory.string(), "-cp", cp(),
                            "-DignoreList=a.jar,1.21-loader.jar,1.8.9.jar",
                            "-Dsep=:", "-Dlog4j.configurationFile=" + log_config.string(),
                            "-DignoreList=mine", "-Xms512M", "-Xmx4096M", "Main", "--accessToken",
                            "${auth_access_token}", "--quickPlayPath",
                            "quickPlay/orvane/1.8.9.json"));
    EXPECT_EQ(read_file(log_config), "abc");
    // The argument is a path relative to the instance folder, where the directory for it has to
    // exist before the game starts.
    EXPECT_TRUE(fs::is_directory(inputs.instance.directory / "quickPlay/orvane"));
}

TEST_F(LaunchPlan, QuickPlayNeedsTheCurrentArgumentForm) {
    inputs.profile = json::parse_value(R"({"id":"a","mainClass":"M","minecraftArguments":"--x"})");
    // A destination makes an old-style profile an error; it is not silently ignored.
    inputs.destination = quick_play::Destination{quick_play::Kind::multiplayer, "host"};
    EXPECT_THAT([&] { build(); }, FailsWith("This loader does not support Mojang Quick Play"));
}

TEST_F(LaunchPlan, RefusesIncompleteProfiles) {
    // Each profile has a single obstacle, named by the message. An unclosed quote and an unknown
    // variable are refused and not passed on to the game. The path ../c is refused although its
    // URL "u" could not be fetched either.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"mainClass":"M"})", "Missing profile ID"},
        {R"({"id":"a"})", "No game main class"},
        {R"({"id":"a","mainClass":"M","minecraftArguments":"--x 'open"})",
         "Invalid legacy arguments"},
        {R"({"id":"a","mainClass":"M","minecraftArguments":"${nope}"})",
         "Unsupported launch variable: nope"},
        {R"({"id":"a","mainClass":"M","logging":{"client":{"argument":"x","file":{}}}})",
         "No logging config ID"},
        {R"({"id":"a","mainClass":"M","logging":{"client":{"argument":"x","file":{"id":"c.xml"}}}})",
         "Artifact URL missing"},
        {R"({"id":"a","mainClass":"M","logging":{"client":{"file":{"id":"c.xml","url":"https://piston-data.mojang.com/c.xml"}}}})",
         "Missing logging argument"},
        {R"({"id":"a","mainClass":"M","logging":{"client":{"argument":"x","file":{"id":"../c","url":"u"}}}})",
         "Unsafe artifact path"},
    };
    // Lets the profile without a logging argument get its file, so that the missing argument is
    // what fails.
    standins::serve(services, "https://piston-data.mojang.com/c.xml",
                    standins::Reply::bytes("abc"));
    for (const auto& [profile, message] : cases) {
        inputs.profile = json::parse_value(profile);
        EXPECT_THAT([&] { build(); }, FailsWith(message)) << profile;
    }
    inputs.profile = json::parse_value(R"({"id":"a","mainClass":"M"})");
    // The byte 0xff never occurs in UTF-8, so this file name cannot be turned into argument text.
    // The profile itself is complete.
    inputs.client_jar = data / "cache/versions/x/\xff.jar";
    EXPECT_THAT([&] { build(); }, FailsWith("Invalid Minecraft client filename"));
}

TEST(ExcludeVanilla, AddsTheClientJarToEveryIgnoreList) {
    // Entries are compared whole: x1.20.1.jar does not count as 1.20.1.jar, so the jar is still
    // added, while a list that already has it stays as it is. An empty list gains a leading comma,
    // and other options are left alone.
    std::vector<std::string> args{"-DignoreList=a.jar,b.jar", "-DignoreList=a.jar,1.20.1.jar",
                                  "-DignoreList=", "-DignoreList=x1.20.1.jar", "-Dother=a"};
    exclude_vanilla_from_bootstrap(args, "/cache/versions/1.20.1/1.20.1.jar");
    EXPECT_THAT(args, ElementsAre("-DignoreList=a.jar,b.jar,1.20.1.jar",
                                  "-DignoreList=a.jar,1.20.1.jar", "-DignoreList=,1.20.1.jar",
                                  "-DignoreList=x1.20.1.jar,1.20.1.jar", "-Dother=a"));
}

TEST_F(LaunchPlan, PlanFileHidesTheAccountAndIsWrittenOnlyWhenItChanges) {
    // Account variables appear both as whole arguments and inside a longer one, where two of them
    // share token:...:... and each must be replaced on its own.
    inputs.profile = json::parse_value(R"({"id":"a","mainClass":"M",
        "minecraftArguments":"--token ${auth_access_token} --session token:${auth_session}:${auth_uuid} --name ${auth_player_name} ${clientid} ${auth_xuid}"})");
    const auto plan = write_plan();
    // The plan handed back keeps its variables, since the real values must still be filled in at
    // launch.
    EXPECT_THAT(plan.args, testing::Contains("token:${auth_session}:${auth_uuid}"));

    const auto file = data / "plans/7d4c7f7e-3b1a-4f51-9a41-2f7de0f43c11.json";
    const auto text = read_file(file);
    EXPECT_THAT(text, Not(HasSubstr("${")));
    EXPECT_THAT(text, HasSubstr(R"("token:<account>:<account>")"));
    // The layout is fixed: two spaces of indentation and no newline at the end.
    EXPECT_TRUE(
        text.starts_with("{\n  \"java\": {\n    \"path\": \"/usr/lib/jvm/java-21/bin/java\""));
    EXPECT_FALSE(text.ends_with("\n"));
    // Reading the file and writing it again must give the same text, so no member is lost on the
    // way.
    EXPECT_EQ(json::pretty(json::parse<Prepared>(text)), text);
    // Putting a newly written file in place of the old one changes the inode number, which tells a
    // rewrite apart from an untouched file even when the text is equal.
    const auto inode = [](const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    };
    const auto first = inode(file);

    write_plan();
    EXPECT_EQ(inode(file), first) << "an unchanged plan is not written again";
    // One more user argument is enough to make the plan differ, and it must reach the stored file.
    inputs.instance.user_jvm_args.push_back("-Dchanged");
    write_plan();
    EXPECT_NE(inode(file), first);
    EXPECT_THAT(read_file(file), HasSubstr("-Dchanged"));
}

} // namespace
} // namespace orvane_core::install
