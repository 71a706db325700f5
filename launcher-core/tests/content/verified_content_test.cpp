#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/verified_content.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>

namespace orvane_core::modrinth {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using modpack::SharedFile;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

struct CommitTest : ::testing::Test {
    TempDir dir;
    // The store and the instance both lie below `dir`, which is declared first because the members
    // after it take their paths from it.
    fs::path root = dir / "data";
    model::Instance instance{"Game", dir / "game"};
    std::shared_ptr<verification::Cache> receipts = std::make_shared<verification::Cache>();

    // The mods folder has to exist from the start: `folder` iterates over it, and that throws for
    // a missing directory.
    CommitTest() { fs::create_directories(instance.directory / "mods"); }

    /// A stored object holding `bytes`, as the download of version `v-{name}` of `p-{name}`.
    DownloadedMod download(const std::string& name, const std::string& bytes = {}) {
        // Written outside the store and then imported, so the object comes about the way a real
        // one does. Empty `bytes` stand for content derived from the name.
        write_file(dir / "source" / name, bytes.empty() ? "bytes of " + name : bytes);
        const auto object = content::import(root, dir / "source" / name);
        // The hash is read back from the object's file name, so record and object cannot disagree.
        Artifact file{.filename = name, .hashes = {{"sha512", content::object_hash(object)}}};
        return {{.id = "v-" + name, .project_id = "p-" + name, .files = {file}}, file, object};
    }
    // The result counts the files newly placed; a file that was already there and is merely
    // adopted adds nothing.
    std::size_t commit(const std::vector<DownloadedMod>& downloads, Kind kind = Kind::Mod,
                       std::optional<std::string> selected = std::nullopt) {
        return commit_verified_content(instance, root, downloads, kind, selected, receipts);
    }
    std::vector<std::string> folder(std::string_view name = "mods") const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(instance.directory / name))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting makes two listings comparable.
        std::ranges::sort(names);
        return names;
    }
    // The reference points into `list`. For a temporary list it is good only until the end of the
    // expression that made it.
    const SharedFile& entry(const std::vector<SharedFile>& list, std::string_view path) {
        const auto found = std::ranges::find(list, path, &SharedFile::path);
        EXPECT_NE(found, list.end()) << path;
        return *found;
    }
};

TEST_F(CommitTest, PlacesLinksAndRecordsWhichVersionThePlayerChose) {
    // An earlier record holds the same version as a dependency. Choosing that version below must
    // clear the mark on this record too, though its path differs.
    modpack::write_shared_files(
        instance,
        {{.dependency = true, .path = "mods/old.jar", .version = Version{.id = "v-app.jar"}}});
    EXPECT_EQ(commit({download("app.jar"), download("lib.jar")}, Kind::Mod, "v-app.jar"), 2u);
    const auto list = modpack::shared_files(instance);
    EXPECT_FALSE(entry(list, "mods/old.jar").dependency) << "the chosen version is no dependency";
    EXPECT_FALSE(entry(list, "mods/app.jar").dependency);
    // Only the chosen version counts as the player's own; what came along with it is marked as a
    // dependency.
    EXPECT_TRUE(entry(list, "mods/lib.jar").dependency);
    EXPECT_EQ(entry(list, "mods/lib.jar").storage, "symlink");
    EXPECT_EQ(read_file(instance.directory / "mods/lib.jar"), "bytes of lib.jar");

    EXPECT_EQ(commit({download("pack.zip")}, Kind::ResourcePack), 1u);
    // Mods are placed as symlinks, resource packs are not, and the record has to say the same as
    // the disk.
    EXPECT_NE(entry(modpack::shared_files(instance), "resourcepacks/pack.zip").storage, "symlink");
    EXPECT_FALSE(fs::is_symlink(instance.directory / "resourcepacks/pack.zip"));

    EXPECT_EQ(commit({}), 0u);
    // The old record, the two mods and the resource pack; the empty commit added none.
    EXPECT_EQ(modpack::shared_files(instance).size(), 4u);
}

TEST_F(CommitTest, NameClashesFailBeforeAnythingIsPlaced) {
    // Differs from off.jar in case as well as in the suffix, so the clash is found only if names
    // are compared without regard to case.
    write_file(instance.directory / "mods/Off.JAR.disabled", "disabled by the player");
    // Makes the instance one that came from a modpack, with a list of the files belonging to it.
    instance.pack = model::PackOrigin{};
    write_file(instance.directory / ".orvane-pack-base.json", R"(["mods/bundled.jar"])");
    struct Case {
        std::string name;
        std::string message;
    };
    // The last name is a reserved device name on Windows. Its message is left open, and the test
    // asks only that the commit fails.
    for (const auto& [name, message] :
         {Case{"APP.jar", "Selected mods use the same filename: APP.jar"},
          Case{"off.jar", "off.jar is disabled; enable or remove it first"},
          Case{"Bundled.jar", "This filename belongs to the modpack"}, Case{"con.jar", ""}}) {
        const auto before = folder();
        const auto error = orvane::testing::error_of([&] {
            // app.jar comes first and, except in the first case, is not what the commit objects
            // to. If names were checked one by one while placing, it would already be in the
            // folder when the second name fails.
            commit({download("app.jar"), download(name)});
        });
        if (!message.empty()) {
            EXPECT_EQ(error, message);
        }
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(folder(), before) << name;
        // The record file must be missing as well, or the instance would list files that were
        // never placed.
        EXPECT_FALSE(fs::exists(instance.directory / ".orvane-content.json")) << name;
    }
}

TEST_F(CommitTest, AFileOfTheSameContentIsAdoptedUnderItsOwnNameAndAnotherIsRefused) {
    auto lib = download("lib.jar");
    // The same object is already in place under a name that differs only in case.
    content::link(lib.object, instance.directory / "mods/Lib.JAR", true);
    modpack::write_shared_files(
        instance, {{.dependency = true, .path = "mods/Lib.JAR", .storage = "hardlink"}});
    // Nothing is placed. The existing record gains the version but keeps its path, its kind of
    // storage and its dependency mark, as the checks below show.
    EXPECT_EQ(commit({lib}), 0u);
    const auto list = modpack::shared_files(instance);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "mods/Lib.JAR");
    EXPECT_EQ(list[0].storage, "hardlink");
    EXPECT_TRUE(list[0].dependency);
    EXPECT_EQ(list[0].version->id, "v-lib.jar");

    // The same name with other content is not adopted, and the records stay as they were.
    EXPECT_THAT([&] { commit({download("lib.jar", "other bytes")}); },
                FailsWith("A different lib.jar already exists; remove it before installing"));
    EXPECT_EQ(modpack::shared_files(instance), list);
}

TEST_F(CommitTest, ActiveRecordsLeaveOutDeletedModsAndReportChangedOnes) {
    commit({download("app.jar"), download("lib.jar")});
    // The file goes but its record stays, as when a player deletes a mod by hand.
    fs::remove(instance.directory / "mods/lib.jar");
    auto verification = verification::Cache::open(receipts, root, false);
    const auto active = verified_active_records(instance, root, *verification);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].file_name, "app.jar");
    EXPECT_EQ(active[0].version.id, "v-app.jar");

    auto list = modpack::shared_files(instance);
    // One digit short of the 128 of a SHA-512, so no content can match it. The untouched app.jar
    // is therefore reported as modified.
    list[0].sha512.resize(127);
    modpack::write_shared_files(instance, list);
    EXPECT_THAT([&] { verified_active_records(instance, root, *verification); },
                FailsWith("app.jar was modified; remove and reinstall it"));
}

TEST(DownloadMods, TwentyFilesArriveWithAtMostSixTransfersAtOnce) {
    StandIn services;
    TempDir root;
    net::Network network{[](const std::string&) {},
                         net::Connection{services.authority_pem(), services.proxy()}};
    // `running` counts the handlers at work and `peak` keeps the highest count seen; both are
    // atomic because transfers overlap.
    std::atomic<int> running = 0;
    std::atomic<int> peak = 0;
    std::vector<Version> versions;
    for (int n = 0; n < 20; ++n) {
        const auto name = fmt::format("mod-{}.jar", n);
        const auto bytes = "bytes of " + name;
        Version version{.id = fmt::format("v{}", n)};
        version.files.push_back(
            {.filename = name,
             .url = "https://cdn.modrinth.com/data/p/versions/v/" + name,
             .hashes = {{"sha512", orvane::digest_hex(orvane::DigestKind::sha512, bytes)}},
             .size = bytes.size(),
             .primary = true});
        versions.push_back(std::move(version));
        // The handler outlives this round of the loop, so it takes `bytes` by copy; the two
        // counters live until the end of the test and are taken by reference.
        services.route("GET", "cdn.modrinth.com", "/data/p/versions/v/" + name,
                       [&, bytes](const Recorded&) {
                           peak = std::max(peak.load(), ++running);
                           // Keeps each transfer open for a while, so that those running side by
                           // side really overlap and are counted together.
                           std::this_thread::sleep_for(std::chrono::milliseconds(30));
                           --running;
                           return Reply::bytes(bytes);
                       });
    }
    content::ContentStore store;
    const auto downloads = download_mods(Modrinth(network), store, root.path(), versions);
    EXPECT_EQ(downloads.size(), 20u);
    // Six is the store's limit. The lower bound shows that transfers do run in parallel, without
    // demanding that all six slots are ever busy at the same moment.
    EXPECT_LE(peak.load(), 6);
    EXPECT_GE(peak.load(), 2);
    // Each result has to pair a file with its own object, however the transfers finished.
    for (const auto& download : downloads)
        EXPECT_EQ(read_file(download.object), "bytes of " + download.file.filename);
}

} // namespace
} // namespace orvane_core::modrinth
