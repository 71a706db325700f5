#include "content/linking.hpp"
#include "launcher-core/tests/packs/pack_world.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "providers/curseforge.hpp"
#include "support/http.hpp"
#include "tests/standins/catalogues.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <future>

namespace orvane_core::testing {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::file_entry;
namespace cf = orvane::standins::curseforge_catalogue;

constexpr auto key_variable = "ORVANE_CURSEFORGE_API_KEY";
constexpr auto api_key = "stand-in-curseforge-key";

/// A launcher over the stand-in CurseForge, its API, website and file host.
struct CurseForgeWorld : PackWorld {
    // Keeps the API key in the environment for as long as the world lives. The base class is
    // constructed before this member, so its constructor runs before the key is set. Worlds must
    // not overlap, because the first one destroyed removes the variable for both.
    struct Key {
        Key() { ::setenv(key_variable, api_key, 1); }
        ~Key() { ::unsetenv(key_variable); }
    } key;
    // Host and base path are kept apart because a route is registered by host and path.
    std::string curseforge_host = test_services::host_of(net::addresses().curseforge_api);
    std::string api = test_services::base_path(net::addresses().curseforge_api);

    CurseForgeWorld() {
        const auto& addresses = net::addresses();
        orvane::standins::serve_curseforge(services,
                                           {.api_base = addresses.curseforge_api,
                                            .website_host = addresses.curseforge_website_host,
                                            .file_host = addresses.curseforge_file_hosts.front(),
                                            .image_host = addresses.curseforge_image_hosts.front(),
                                            .api_key = api_key});
    }

    // `files` holds comma-joined results of entry() and `loader` one raw JSON object; both are
    // pasted into the manifest unescaped. Doubled braces are literal ones for fmt. The archive has
    // the same path on each call, so use one pack before making the next.
    fs::path pack(const std::string& files,
                  const std::string& loader = R"({"id":"forge-47.2.0"})") {
        const auto path = dir / "pack.zip";
        orvane::testing::write_zip(
            path,
            {file_entry("manifest.json",
                        fmt::format(R"({{"manifestType":"minecraftModpack","manifestVersion":1,
                "name":"Hearth Pack","version":"3.0","minecraft":{{"version":"1.20.1",
                "modLoaders":[{}],"recommendedRam":8192}},"files":[{}]}})",
                                    loader, files)),
             file_entry("overrides/config/hearth.toml", "warm = true\n")});
        return path;
    }
};

// For example, entry(5, 7) gives {"projectID":5,"fileID":7,"required":true}.
std::string entry(std::uint64_t project, std::uint64_t file, bool required = true) {
    return fmt::format(R"({{"projectID":{},"fileID":{},"required":{}}})", project, file, required);
}

TEST(CurseForgePack, ADownloadDroppedIntoTheDownloadsFolderCompletesTheInstall) {
    CurseForgeWorld world;
    const auto pack = world.pack(entry(cf::ember, cf::ember_release) + "," +
                                 entry(cf::hearth, cf::hearth_manual));
    EXPECT_THAT([&] { world.launcher->import_pack(pack, {true}); },
                FailsWith("hearth-tools-0.9.jar requires a manual download from CurseForge"));
    // The failed import must not leave an instance behind, not even one with the files it could
    // download.
    EXPECT_TRUE(world.launcher->list().empty());

    const auto downloads = world.dir / "Downloads";
    fs::create_directories(downloads);
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    const pack_journal::Request request{.id = orvane::random_uuid(),
                                        .update = std::nullopt,
                                        .title = "Hearth",
                                        .source = pack_install::LocalSource{pack},
                                        .version = std::nullopt,
                                        .icon = std::nullopt};
    // Runs on its own thread because the call blocks until the missing file arrives, and this test
    // is what delivers it. The future is declared after the locals the lambda refers to, so on an
    // early return its destructor waits for the run before they go away.
    auto run = std::async(std::launch::async, [&] {
        return world.launcher->run_pending_pack(request, downloads,
                                                [&](const pack_install::Progress& p) {
                                                    if (!p.waiting_for_files) return;
                                                    // The flag changes under the mutex, so the
                                                    // notification cannot slip in between the waiter's
                                                    // check and its sleep.
                                                    std::lock_guard lock(mutex);
                                                    waiting = true;
                                                    changed.notify_all();
                                                });
    });
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a report that came before this wait began. The file is dropped
        // only afterwards, which proves that the run notices one that arrives while it waits.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting; }));
    }
    // The browser saved a second copy under a numbered name; a partial download comes first.
    const auto bytes = orvane::standins::catalogue_file("hearth-tools-0.9.jar");
    write_bytes(downloads / "hearth-tools-0.9.jar.part", bytes.substr(0, 3));
    write_bytes(downloads / "hearth-tools-0.9 (1).jar", bytes);
    const auto outcome = run.get();
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(outcome));
    const auto instance = std::get<pack_install::Installed>(outcome).instance;

    // The installed file has the catalogue name, without the (1) of the download.
    EXPECT_EQ(read_bytes(instance.directory / "mods/hearth-tools-0.9.jar"), bytes);
    EXPECT_TRUE(fs::exists(instance.directory / "mods/ember-core-1.0.jar"));
    EXPECT_TRUE(fs::exists(downloads / "hearth-tools-0.9 (1).jar")) << "imported, not moved";
    EXPECT_EQ(read_bytes(instance.directory / "config/hearth.toml"), "warm = true\n");
    // The manifest's forge-47.2.0 and its Minecraft version 1.20.1 combine into 1.20.1-47.2.0.
    EXPECT_EQ(instance.loader, model::Loader(model::Forge{"1.20.1-47.2.0"}));
    EXPECT_EQ(instance.recommended_memory_mb, 8192u);
    EXPECT_GE(instance.memory_max_mb, 8192u);
    EXPECT_EQ(instance.pack->version, "3.0");
    for (const auto& managed : modpack::shared_files(instance)) {
        // Stops the test here, as the next lines dereference the version.
        ASSERT_TRUE(managed.version) << managed.path;
        EXPECT_EQ(managed.version->game_versions, std::vector<std::string>{"1.20.1"});
        EXPECT_EQ(managed.version->loaders, std::vector<std::string>{"forge"});
    }
}

TEST(CurseForgePack, RefusesPlansThatCannotBecomeAnInstance) {
    CurseForgeWorld world;
    // The first case lists one project twice with different files. The second has project ID 0 and
    // is refused although the entry is optional. The third names a file that belongs to another
    // project.
    const std::vector<std::pair<std::string, std::string>> cases{
        {entry(cf::ember, cf::ember_release) + "," + entry(cf::ember, cf::ember_beta),
         "Pack contains invalid or duplicate project IDs"},
        {entry(0, cf::ember_release, false), "Pack contains invalid or duplicate project IDs"},
        {entry(cf::hearth, cf::ember_release), "Pack file/project mismatch"},
    };
    for (const auto& [files, message] : cases) {
        EXPECT_THAT([&] { world.launcher->import_pack(world.pack(files), {true}); },
                    FailsWith(message))
            << files;
    }
    // An optional duplicate that is not chosen is no conflict.
    const auto pack = world.pack(entry(cf::ember, cf::ember_release) + "," +
                                 entry(cf::ember, cf::ember_beta, false));
    EXPECT_NO_THROW(world.launcher->import_pack(pack, {false}));
    // Covers the three refusals as well as the successful import, since all ran in this world.
    EXPECT_TRUE(world.staging_folders().empty());
}

TEST(CurseForgePack, ListsTheBrowserDownloadsOfTheChosenFiles) {
    CurseForgeWorld world;
    const auto pack = world.pack(entry(cf::ember, cf::ember_release) + "," +
                                 entry(cf::hearth, cf::hearth_manual, false));
    const auto preview = world.launcher->preview_pack(std::nullopt, pack, false);
    // Only the optional entry is listed, under its file ID and not its project ID.
    EXPECT_EQ(preview.files, (std::vector<modpack::OptionalPackFile>{
                                 {std::to_string(cf::hearth_manual), "hearth-tools-0.9.jar"}}));
    EXPECT_TRUE(preview.missing.empty());

    // The choice is JSON: false takes no optional file, an array takes the files with those IDs.
    const auto needed = [&](const char* choice) {
        return world.launcher->curseforge_requirements(
            std::nullopt, std::nullopt, pack, orvane::json::parse<modpack::OptionalFiles>(choice));
    };
    EXPECT_TRUE(needed("false").empty());
    const auto chosen = needed(fmt::format(R"(["{}"])", cf::hearth_manual).c_str());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, fmt::format("cf:{}", cf::hearth_manual));
    EXPECT_FALSE(chosen[0].verified);
    // Each file's project is looked up on its own and must be the file's, for Minecraft.
    world.services.route(
        "GET", world.curseforge_host, world.api + "/mods/" + std::to_string(cf::hearth),
        orvane::standins::Reply::json(fmt::format(
            R"({{"data":{{"id":{},"gameId":1,"name":"n","summary":"s","authors":[],)"
            R"("categories":[],"downloadCount":1,"dateModified":"d","links":{{"websiteUrl":"w"}}}}}})",
            cf::hearth)));
    EXPECT_THAT([&] { needed(fmt::format(R"(["{}"])", cf::hearth_manual).c_str()); },
                FailsWith("Unexpected CurseForge project"));
    // A version ID and an archive together are refused, as the two are alternatives.
    EXPECT_THAT([&] { world.launcher->preview_pack("1", pack, false); },
                FailsWith("Choose a pack version or a .mrpack or CurseForge .zip archive"));
    // The extension is matched by case, so .ZIP is turned down with the message about the choice.
    EXPECT_THAT([&] { world.launcher->preview_pack(std::nullopt, world.dir / "pack.ZIP", false); },
                FailsWith("Choose a pack version or a .mrpack or CurseForge .zip archive"));
}

} // namespace
} // namespace orvane_core::testing
