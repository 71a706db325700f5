// The launcher's content side: instance changes keep the content index current, start-up ends
// the mod removals the last run left open, and the content indexer never keeps the launcher
// alive.

#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "fixture.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <thread>

namespace orvane_core::testing {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::testing::FailsWith;
using orvane::testing::write_file;
using Names = std::vector<std::string>;

/// Only CurseForge projects: an index scope decides them without any hash lookup.
const Names curseforge_only{"cf:1"};

/// A managed mod with a Modrinth release, placed from the content store as installs do.
void place_known_mod(const fs::path& root, const model::Instance& instance,
                     const std::string& name) {
    // The hash is taken from the stored object, not computed separately, and goes into both the
    // release's file entry and the record below. The two therefore agree on which bytes belong to
    // the release.
    const auto source = root / "sources" / name;
    write_file(source, "bytes of " + name);
    const auto object = content::import(root, source);
    const auto sha512 = content::object_hash(object);
    modrinth::Version version;
    version.id = "version1";
    version.project_id = "project1";
    version.files = {{.filename = name,
                      .url = "https://cdn.modrinth.com/data/project1/versions/version1/" + name,
                      .hashes = {{"sha512", sha512}},
                      .size = 1,
                      .primary = true}};
    // The link into the mods folder is made while this argument is built, so the file is already
    // in place when the record that describes it is written.
    modpack::record_shared(
        instance, {.path = "mods/" + name,
                   .sha512 = sha512,
                   .storage = content::link(object, instance.directory / "mods" / name, false),
                   .version = version});
}

// Bases are constructed before members, so the launcher already exists when create runs here. mods
// is derived from instance and has to stay declared after it.
struct LauncherContent : ::testing::Test, LauncherFixture {
    model::Instance instance = create("Game");
    fs::path mods = instance.directory / "mods";

    // Tests whether the index is current, not whether a project was found. The result has a key
    // only for an instance whose scope is up to date, and the value behind the key says whether
    // cf:1 is installed. A stale instance has no key at all.
    bool indexed() {
        return launcher->indexed_project_matches(Kind::Mod, curseforge_only).contains(instance.id);
    }
};

TEST_F(LauncherContent, AnInstanceChangeReindexesWhatItChangedEvenWhenItFails) {
    EXPECT_EQ(launcher->indexed_project_matches(Kind::Mod, curseforge_only),
              (std::map<orvane::Uuid, bool>{{instance.id, false}}))
        << "a new instance is indexed as it is created";
    write_file(mods / "a.jar", "a");
    EXPECT_FALSE(indexed()) << "a file written behind the launcher's back leaves the scope stale";

    // Disabling goes through mutate, which reindexes afterwards, so the key returns. Its value is
    // false because a.jar is not the project asked for.
    launcher->mutate(instance.id, [&](store::Store& store) {
        store.change_mod(instance.id, "a.jar", "disable");
    });
    EXPECT_EQ(launcher->indexed_project_matches(Kind::Mod, curseforge_only),
              (std::map<orvane::Uuid, bool>{{instance.id, false}}));

    write_file(mods / "b.jar", "b"); // behind the launcher's back: the scope is stale
    EXPECT_FALSE(indexed());
    EXPECT_THAT(
        [&] {
            // c.jar is written before the throw, so the folder has really changed although the
            // change as a whole fails. Reindexing only after success would leave the scope stale
            // here.
            launcher->mutate(instance.id, [&](store::Store&) {
                write_file(mods / "c.jar", "c");
                throw orvane::Error("The change stopped half way");
            });
        },
        FailsWith("The change stopped half way"));
    EXPECT_TRUE(indexed());
    expect_locks_free();
}

// Of the three files only a.jar and b.jar.disabled are content: a disabled mod still counts, the
// text file does not, which gives 2.
TEST_F(LauncherContent, ListingsCountAndIconsAnswerThroughTheFacade) {
    write_file(mods / "a.jar", "a");
    write_file(mods / "b.jar.disabled", "b");
    write_file(mods / "notes.txt", "not content");
    EXPECT_EQ(launcher->content_count(instance.id), 2u);
    Names names;
    for (const auto& row : launcher->mods(instance.id)) names.push_back(row.filename);
    EXPECT_EQ(names, (Names{"a.jar", "b.jar.disabled"}));
    const auto listing = launcher->content_listing(instance.id, Kind::Mod, std::nullopt);
    EXPECT_EQ(listing.details.size(), 2u);
    // A file without a readable icon still gets an entry, with an empty value, so a caller can
    // tell "no icon" from "not asked for".
    EXPECT_EQ(launcher->mod_icons(instance.id, {"a.jar"}),
              (std::map<std::string, std::optional<std::string>>{{"a.jar", std::nullopt}}));
    // An unknown instance is an error, not a count of zero.
    EXPECT_THAT([&] { launcher->content_count(orvane::random_uuid()); },
                FailsWith("Instance not found"));
}

// The inner block plays the last run: it works on a bare store, takes a mod out and ends with that
// removal still open. Opening a launcher on the same directory then has to finish it.
TEST(LauncherStartUp, FinishesTheModRemovalsTheLastRunLeftOpen) {
    orvane::testing::TempDir data;
    fs::path moved;
    {
        auto store = store::Store::open(data.path());
        const auto instance = store.create_version("Game", "1.21", [](model::Instance&) {});
        place_known_mod(store.data_dir(), instance, "known.jar");
        const auto removed =
            store.remove_content(instance.id, Kind::Mod, "known.jar", false, {}, {});
        // A removed file is first moved aside under its batch id, as in
        // mods/.removed/<batch>-known.jar.
        moved = instance.directory / "mods/.removed" /
                (orvane::to_string(removed.batch) + "-known.jar");
        // Without this check a wrongly built path would let the later "does not exist" expectation
        // pass for no reason.
        ASSERT_TRUE(fs::exists(moved));
    }
    const auto launcher = Launcher::open(data.path());
    EXPECT_FALSE(fs::exists(moved));
    // Only the file goes. The .removed folder must remain, because is_empty throws on a missing
    // path.
    EXPECT_TRUE(fs::is_empty(moved.parent_path()));
}

TEST(LauncherStartUp, TheContentIndexerIndexesAndLetsTheLauncherGo) {
    orvane::testing::TempDir data;
    auto launcher = Launcher::open(data.path());
    const auto instance = launcher->mutate(std::nullopt, [](store::Store& store) {
        return store.create_version("Game", "1.21", [](model::Instance&) {});
    });
    write_file(instance.directory / "mods/a.jar", "a"); // only a pass of the indexer sees it
    // The scope must be stale before the indexer starts, or the loop below would end at once and
    // prove nothing about a pass.
    ASSERT_FALSE(
        launcher->indexed_project_matches(Kind::Mod, curseforge_only).contains(instance.id));
    Launcher::start_content_indexer(launcher);
    // One deadline covers both loops: the first pass and the release of the directory share the 60
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!launcher->indexed_project_matches(Kind::Mod, curseforge_only).contains(instance.id)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first pass never came";
        std::this_thread::sleep_for(10ms);
    }
    // The indexer sleeps between passes without a handle: the data directory's lock goes with
    // the last one, so a new launcher can open it.
    launcher.reset();
    // A pass may hold a handle for a moment after the reset, so a refused open is tried again
    // until the deadline. The launcher opened here is a temporary and is gone at the end of its
    // statement.
    for (;;) {
        try {
            Launcher::open(data.path());
            break;
        } catch (const orvane::Error& error) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << error.text();
            std::this_thread::sleep_for(10ms);
        }
    }
}

} // namespace
} // namespace orvane_core::testing
