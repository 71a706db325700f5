#include "install/loader_install.hpp"
#include "install/loaders.hpp"
#include "launcher-core/tests/install/game_fixture.hpp"
#include "tests/standins/loader_catalogues.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <future>
#include <thread>

namespace orvane_core::install {
namespace {

using orvane::testing::FailsWith;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;

constexpr auto forge_version = testing::Installer::forge_version;
// A path relative to root / "libraries" that ends in a slash: the tests append bare file names to
// it with +.
const auto& forge_libraries = testing::Installer::forge_libraries;

// Serves the game but no loader profile, so a test has to serve one at profile_url() before
// install() can get past that request.
struct Fabric : testing::GameInstall {
    Fabric() {
        use_java(17);
        serve_versions({version_profile("1.20.1", 17)});
        instance.loader = model::Fabric{"0.16.10"};
    }
    // Repeats the game and loader versions set in the constructor; changing one place alone makes
    // the tests serve and count the wrong address.
    std::string profile_url() const {
        return net::addresses().fabric_meta + "/v2/versions/loader/1.20.1/0.16.10/profile/json";
    }
};

TEST_F(Fabric, MergesTheProfileAndAsksForItOnce) {
    standins::serve_fabric_profile(
        services, net::addresses().fabric_meta, "1.20.1", "0.16.10",
        R"({"id":"fabric-loader-0.16.10-1.20.1","inheritsFrom":"1.20.1","mainClass":"net.fabricmc.Knot",
            "libraries":[{"name":"net.fabricmc:x:1","url":"https://maven.fabricmc.net/",
                          "sha1":")" +
            standins::sha1_of("fabric jar") + R"("}]})");
    // The coordinate net.fabricmc:x:1 turns into net/fabricmc/x/1/x-1.jar below the library's url.
    // The bytes must stay those hashed for the sha1 in the profile above.
    standins::serve(services, "https://maven.fabricmc.net/net/fabricmc/x/1/x-1.jar",
                    standins::Reply::bytes("fabric jar"));
    const auto plan = install();
    EXPECT_EQ(plan.main_class, "net.fabricmc.Knot");
    EXPECT_THAT(statuses, Contains("Installing Fabric 0.16.10"));
    // The second install has to work from what the first one stored, so the count covers both
    // calls and still comes to one.
    install();
    EXPECT_EQ(requests_for(services, profile_url()).size(), 1u);
}

TEST_F(Fabric, RefusesProfilesOfAnotherGameAndBadVersions) {
    // One profile inherits from 1.19.2 and the other names no parent at all; a missing
    // inheritsFrom is refused just like a wrong one.
    for (const auto* profile : {R"({"inheritsFrom":"1.19.2"})", R"({"id":"x"})"}) {
        standins::serve(services, profile_url(), standins::Reply::json(profile));
        fs::remove_all(root / "metadata");
        serve_versions({version_profile("1.20.1", 17)});
        EXPECT_THAT([&] { install(); }, FailsWith("Fabric profile targets another game"));
    }
    // From here loaders::install is called directly, which lets the test choose the base profile
    // by hand.
    const auto java = java::Java{java_home / "bin/java", 17, metadata::Platform::host()};
    EXPECT_THAT(
        [&] {
            // The loader version becomes a segment of the profile address, where the slash in
            // 0.1/x would split it in two.
            loaders::install(network, model::Fabric{"0.1/x"}, json::Object{{"id", "1.20.1"}}, root,
                             java, *processes, instance.id);
        },
        FailsWith("Invalid version identifier"));
    EXPECT_THAT(
        [&] {
            // The loader version is as bad as before, yet the missing id is what gets reported:
            // the base profile is checked first.
            loaders::install(network, model::Fabric{"0.1/x"}, json::Object{}, root, java,
                             *processes, instance.id);
        },
        FailsWith("Missing game version"));
    // With no loader to merge, the base comes back equal to what went in.
    const json::Value base = json::Object{{"id", "1.20.1"}};
    EXPECT_EQ(
        loaders::install(network, model::Vanilla{}, base, root, java, *processes, instance.id),
        base);
}

using testing::Installer;

// Uses a real JVM through ORVANE_JAVA, because the installer jar is executed. Tests change the
// installer member and then call serve_installer(); until that call the services still hand out
// the jar built earlier.
struct Forge : testing::GameInstall {
    Installer installer;

    Forge() {
        instance.java = model::ExplicitJava{ORVANE_JAVA};
        instance.loader = model::Forge{std::string(forge_version)};
        serve_versions({version_profile("1.20.1", 17)});
        serve_installer();
    }
    std::string installer_url() const {
        return fmt::format("{}/net/minecraftforge/forge/{}/forge-{}-installer.jar",
                           net::addresses().forge_maven, forge_version, forge_version);
    }
    void serve_installer() {
        // Builds the jar from the installer's current fields, so each call publishes the edits
        // made since the last one.
        standins::serve_maven_file(services, installer_url(), installer.jar(dir.path()));
        fs::remove_all(root / "metadata"); // a newly published checksum
        serve_versions({version_profile("1.20.1", 17)});
    }
    int runs() const {
        std::ifstream in(root / "installers/standin-runs.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }
    // For 1.20.1-47.2.0 this is installers/1.20.1-47.2.0.complete.json.
    fs::path receipt() const {
        return root / "installers" / (std::string(forge_version) + ".complete.json");
    }
};

TEST_F(Forge, RunsTheOfficialInstallerOnceUnderTheRealJvm) {
    const auto plan = install();
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(plan.main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");
    EXPECT_THAT(plan.args, Contains(HasSubstr("forge-1.20.1-47.2.0-universal.jar")));
    EXPECT_EQ(read_file(root / "launcher_profiles.json"), R"({"profiles":{}})");
    EXPECT_THAT(read_file(root / "installers" / (std::string(forge_version) + ".log")),
                HasSubstr("wrote versions/"));
    // The receipt holds the Java major version and the generated files, with paths relative to the
    // libraries directory. ElementsAre also fixes their order, client before universal.
    const auto recorded = json::parse_value(read_file(receipt()));
    EXPECT_EQ(recorded.at("java_major"), 17);
    std::vector<std::string> paths;
    for (const auto& entry : recorded.at("generated").as_array())
        paths.emplace_back(entry.at("path").as_string());
    EXPECT_THAT(paths, ElementsAre(forge_libraries + "forge-1.20.1-47.2.0-client.jar",
                                   forge_libraries + "forge-1.20.1-47.2.0-universal.jar"));
    EXPECT_THAT(statuses, Contains("Running official Forge 1.20.1-47.2.0 client installer (may "
                                   "take several minutes)"));

    EXPECT_EQ(install(), plan);
    EXPECT_EQ(runs(), 1) << "the receipt still holds";
    // The receipt itself is left alone here. Only the output differs, so the second run shows that
    // the files are compared with the receipt and its presence is not enough.
    write_file(root / "libraries" / forge_libraries / "forge-1.20.1-47.2.0-client.jar", "edited");
    install();
    EXPECT_EQ(runs(), 2) << "a changed output runs it again";
}

TEST_F(Forge, AHungInstallerIsKilledAndLeavesNoReceipt) {
    installer.outputs.insert(installer.outputs.begin(), "hang");
    serve_installer();
    // install() blocks until the installer ends, so it needs its own thread while this one moves
    // the clock. The two waits below make sure the process is registered and its code has started;
    // time advanced before the start would not count towards the limit.
    auto running = std::async(std::launch::async, [&] { install(); });
    while (!processes->running(instance.id)) std::this_thread::yield();
    while (runs() == 0) std::this_thread::yield();
    // One second past the limit on the fixture's clock, so the test does not sit through the real
    // time.
    clock.advance(loaders::installer_limit + std::chrono::seconds(1));
    // get() joins the install and rethrows its error here, so the checks after it see the final
    // state.
    EXPECT_THAT([&] { running.get(); },
                FailsWith("Installer log: " +
                          (root / "installers" / (std::string(forge_version) + ".log")).string()));
    EXPECT_FALSE(fs::exists(receipt()));
    EXPECT_FALSE(processes->running(instance.id));
}

TEST_F(Forge, RefusesInstallersThatCannotBeTrusted) {
    // A checksum file holding only blanks must fail the install, not pass as a checksum that is
    // absent. The jar must not stay under its final name either.
    standins::serve(services, installer_url() + ".sha1", standins::Reply::text("  \n"));
    fs::remove_all(root / "metadata");
    serve_versions({version_profile("1.20.1", 17)});
    EXPECT_THAT([&] { install(); }, FailsWith("Invalid artifact checksum"));
    EXPECT_FALSE(
        fs::exists(root / "installers" / fmt::format("forge-{}-installer.jar", forge_version)));

    // Serving again replaces the blank checksum with a matching one, so the install gets as far as
    // comparing 1.19.2 with the instance's 1.20.1.
    installer.install_profile["minecraft"] = "1.19.2";
    serve_installer();
    EXPECT_THAT([&] { install(); }, FailsWith("Mod loader installer targets another game"));
    // Neither the profiles file nor a run exists, so the refusal comes before any preparation for
    // running the jar.
    EXPECT_FALSE(fs::exists(root / "launcher_profiles.json"));
    EXPECT_EQ(runs(), 0);
}

TEST_F(Forge, NeverWritesItsRunLogThroughALink) {
    const auto log = root / "installers" / (std::string(forge_version) + ".log");
    write_file(dir / "elsewhere.txt", "kept");
    // create_symlink does not make parent directories, and no install has created this one yet.
    fs::create_directories(log.parent_path());
    fs::create_symlink(dir / "elsewhere.txt", log);
    EXPECT_THAT([&] { install(); },
                FailsWith("Symlinks are not allowed in managed paths: " + log.string()));
    // Opening the log for writing through the link would have replaced this text.
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "kept");
    EXPECT_EQ(runs(), 0);
}

TEST_F(Forge, TakesTheLegacy189ProfileFromTheInstallerWithoutRunningIt) {
    constexpr std::string_view version = "1.8.9-11.15.1.2318-1.8.9";
    const std::string coordinate = fmt::format("net.minecraftforge:forge:{}", version);
    use_java(8);
    instance.java = model::AutoJava{};
    instance.game_version = "1.8.9";
    instance.loader = model::Forge{std::string(version)};
    // This older layout keeps two objects in one file: install says which jar to take out and
    // under which coordinate to store it, versionInfo is the profile to merge. The entry name in
    // filePath must match the one added to the jar below.
    installer.install_profile = json::Object{
        {"install", json::Object{{"minecraft", "1.8.9"},
                                 {"path", coordinate},
                                 {"filePath", "forge-universal.jar"}}},
        {"versionInfo",
         json::Object{{"id", "1.8.9-forge"},
                      {"inheritsFrom", "1.8.9"},
                      {"mainClass", "net.minecraft.launchwrapper.Launch"},
                      {"libraries", json::Array{json::Object{{"name", coordinate}}}}}}};
    installer.extra = {orvane::testing::file_entry("forge-universal.jar", "universal forge")};
    standins::serve_maven_file(services,
                               fmt::format("{}/net/minecraftforge/forge/{}/forge-{}-installer.jar",
                                           net::addresses().forge_maven, version, version),
                               installer.jar(dir.path()));
    serve_versions({version_profile("1.8.9", 8)});

    const auto plan = install();
    // The coordinate's version already contains the game twice, so the file is
    // forge-1.8.9-11.15.1.2318-1.8.9.jar in a directory named after the same version.
    const auto jar = root / "libraries/net/minecraftforge/forge" / version /
                     fmt::format("forge-{}.jar", version);
    EXPECT_EQ(read_file(jar), "universal forge");
    EXPECT_THAT(plan.args, Contains(HasSubstr(jar.string())));
    EXPECT_EQ(plan.main_class, "net.minecraft.launchwrapper.Launch");
    EXPECT_THAT(statuses, Contains("Installing Forge 1.8.9 embedded client profile"));
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(fs::exists(root / "launcher_profiles.json"));

    // The installer and the instance both move to 1.7.10, so they agree on the game and the
    // refusal is about the format alone.
    installer.install_profile["install"].as_object()["minecraft"] = "1.7.10";
    instance.game_version = "1.7.10";
    instance.loader = model::Forge{"1.7.10-10.13.4.1614-1.7.10"};
    standins::serve_maven_file(services,
                               net::addresses().forge_maven +
                                   "/net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
                                   "forge-1.7.10-10.13.4.1614-1.7.10-installer.jar",
                               installer.jar(dir.path()));
    serve_versions({version_profile("1.7.10", 8)});
    EXPECT_THAT([&] { install(); },
                FailsWith("This legacy Forge installer format is validated only for Minecraft "
                          "1.8.9"));
}

TEST(GeneratedArtifacts, ListsUnaddressedLibrariesPatchedAndPresentOutputs) {
    orvane::testing::TempDir root;
    const Installer installer;
    // The two Forge jars expected below are not created, so they are listed from the profiles
    // without being on disk.
    write_file(root / "libraries/de/oceanlabs/mcp/mcp/1.20.1/mcp-1.20.1-mappings.txt", "m");
    EXPECT_THAT(loaders::generated_artifacts(root.path(), installer.install_profile,
                                             installer.loader_profile),
                ElementsAre("de/oceanlabs/mcp/mcp/1.20.1/mcp-1.20.1-mappings.txt",
                            forge_libraries + "forge-1.20.1-47.2.0-client.jar",
                            forge_libraries + "forge-1.20.1-47.2.0-universal.jar"));
    // Works on a copy, as installer is const. A library whose artifact has lost its path raises an
    // error and is not skipped.
    auto broken = installer.loader_profile;
    broken["libraries"]
        .as_array()[0]
        .as_object()["downloads"]
        .as_object()["artifact"]
        .as_object()
        .erase("path");
    EXPECT_THAT(
        [&] { loaders::generated_artifacts(root.path(), installer.install_profile, broken); },
        FailsWith("Missing generated artifact path"));
}

/// The loaders that the stand-in services serve for trying the launcher by hand.
struct ServedLoaders : testing::GameInstall {
    ServedLoaders() {
        instance.java = model::ExplicitJava{ORVANE_JAVA};
        serve_versions({version_profile("1.20.1", 17)});
        const auto& hosts = net::addresses();
        // The catalogues are served at the addresses the launcher itself asks, for the same game
        // version as the profile above. The last argument is the main class that the test expects
        // back in each plan.
        standins::serve_loader_catalogues(services,
                                          {.fabric_meta = hosts.fabric_meta,
                                           .forge_maven = hosts.forge_maven,
                                           .forge_promotions = hosts.forge_promotions,
                                           .neoforge_maven = hosts.neoforge_maven},
                                          "1.20.1", "StandInGame");
    }
};

TEST_F(ServedLoaders, EachListsOneVersionThatInstallsAndKeepsTheGivenMainClass) {
    const auto first = [&](std::string_view kind) {
        const auto rows = loaders::version_catalog(network, "1.20.1", kind);
        EXPECT_EQ(rows.size(), 1u) << kind;
        // EXPECT_EQ lets the test go on after a failure, so front() must not be reached with an
        // empty list.
        return rows.empty() ? std::string() : rows.front().version;
    };
    // The versions come from the catalogue and are not written out, so what it lists must also be
    // installable.
    const std::vector<std::pair<std::string, model::Loader>> served{
        {"fabric", model::Fabric{first("fabric")}},
        {"forge", model::Forge{first("forge")}},
        {"neoforge", model::NeoForge{first("neoforge")}}};
    for (const auto& [kind, loader] : served) {
        instance.loader = loader;
        EXPECT_EQ(install().main_class, "StandInGame") << kind;
    }
}

} // namespace
} // namespace orvane_core::install
