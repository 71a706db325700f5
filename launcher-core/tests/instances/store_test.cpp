/*
 * Exercises the instance store on temporary folders, from opening and saving to pack links, name
 * choice and removal, and checks both the returned values and what lies on disk. The fixture
 * supplies a data path that does not exist yet and builds instances to save. An open store holds
 * its data directory alone, even against the same process, so a test must let one store go before
 * it opens that directory again. Tests that remove instances first switch to private user folders.
 */
#include "content/managed_list.hpp"
#include "content/mod_cache.hpp"
#include "files/ownership.hpp"
#include "instances/store.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using model::Instance;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

// For instances that need no change before `create_version` stores them.
const auto no_settings = [](Instance&) {};

// `data` is built from `dir`, so `dir` must stay declared first. The data directory itself is not
// created here, which lets the tests see what opening makes.
struct StoreTest : ::testing::Test {
    TempDir dir;
    fs::path data = dir / "data";

    // The result still has to be saved: `save` with true adds it to the library, while false
    // expects an instance that is already there.
    Instance instance_in(const fs::path& folder, std::string name = "Game") {
        Instance instance(std::move(name), folder);
        instance.game_version = "1.20.1";
        return instance;
    }
};

TEST_F(StoreTest, AMissingLibraryOpensEmptyAndIsWrittenByTheFirstCommit) {
    {
        // The block ends this store's hold on the directory; the second open below would otherwise
        // be refused.
        auto store = Store::open(data);
        EXPECT_TRUE(store.instances().empty());
        // Opening creates the lock file but no library, so a library file appears only once there
        // is something to store.
        EXPECT_FALSE(fs::exists(data / "instances.json"));
        EXPECT_TRUE(fs::is_regular_file(data / "launcher.lock"));
        const auto created = store.create_version("Survival", "1.21", no_settings);
        // The store works with the resolved data path, so the expected folder is built from the
        // canonical form too.
        EXPECT_EQ(created.directory, fs::canonical(data) / "games" / orvane::to_string(created.id));
        // The marker in the game folder holds the instance's id; removal later relies on it to
        // tell whose folder it is.
        EXPECT_EQ(read_file(created.directory / marker_name), orvane::to_string(created.id));
    }
    const auto text = read_file(data / "instances.json");
    EXPECT_THAT(text, ::testing::StartsWith("{\n  \"schema\": 1,\n  \"instances\": [\n    {"));
    EXPECT_THAT(text, ::testing::EndsWith("}"));
    const auto reopened = Store::open(data);
    ASSERT_EQ(reopened.instances().size(), 1u);
    EXPECT_EQ(reopened.instances()[0].name, "Survival");
}

TEST_F(StoreTest, ALibraryItCannotReadIsRefusedAndKeptAsItIs) {
    // Pairs a library text with words its error must contain. The schema is judged first: a string
    // "1" counts as unreadable, and format 2 is refused by its number although its entry would not
    // parse as format 1. With the right schema, a missing list and an entry without a name get
    // messages of their own.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"not json", "Could not read the instance library. Restore instances.json from a backup. "
                     "The original file has been preserved"},
        {R"({"instances": []})", "Restore instances.json from a backup"},
        {R"({"schema": "1", "instances": []})", "Restore instances.json from a backup"},
        {R"({"schema": 2, "instances": [{"future": true}]})",
         "This instance library requires a different Project Orvane version (format 2). Install "
         "the latest launcher. Your instance file has been preserved"},
        {R"({"schema": 1})",
         "This launcher cannot read the instance library. If you used a newer build, install the "
         "latest Project Orvane version. Your instance file has been preserved"},
        {R"({"schema": 1, "instances": [{"id": "0f8fad5b-d9cb-469f-a165-70867728950e"}]})",
         "missing field `name` at instances[0]"},
    };
    for (const auto& [text, message] : cases) {
        write_file(data / "instances.json", text);
        // The failed open must also release the directory, or the next case would meet the lock
        // error instead of its own.
        EXPECT_THAT([&] { Store::open(data); }, FailsWith(std::string(message))) << text;
        // Compared byte for byte, since the messages promise that the file is preserved.
        EXPECT_EQ(read_file(data / "instances.json"), text);
    }
}

TEST_F(StoreTest, AnUnreadableLibraryIsNotTakenForAnEmptyOne) {
    // A directory in the library's place makes reading fail even for root, whom file permissions
    // would not stop.
    fs::create_directories(data / "instances.json");
    write_file(data / "instances.json/entry", "kept");
    EXPECT_THAT([&] { Store::open(data); },
                FailsWith("Could not read " + (fs::canonical(data) / "instances.json").string() +
                          ": Is a directory"));
    // Had the failure been taken for a missing library, a later commit could have replaced what is
    // there.
    EXPECT_EQ(read_file(data / "instances.json/entry"), "kept");
}

TEST_F(StoreTest, ASecondOpenerOfTheDataDirectoryIsRefused) {
    // Both openers live in one process here, so the lock has to tell store objects apart, not only
    // processes.
    const auto first = Store::open(data);
    EXPECT_THAT([&] { Store::open(data); },
                FailsWith("Another Project Orvane process is using this data directory: "));
    // The alias is another path to the same directory and must meet the same lock.
    fs::create_directory_symlink(data, dir / "alias");
    EXPECT_THAT([&] { Store::open(dir / "alias"); }, FailsWith("Another Project Orvane process"));
}

TEST_F(StoreTest, SavingMovesAnInstanceToTheEndAndStoresItsCanonicalFolder) {
    auto store = Store::open(data);
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "via-link");
    // The folder `first` does not exist yet, and its parent is reached through a link; the stored
    // path must be the resolved one, under `real`.
    const auto first = store.save(instance_in(dir / "via-link/first", "First"), true);
    EXPECT_EQ(first.directory, fs::canonical(dir / "real/first"));
    const auto second = store.save(instance_in(dir / "second", "Second"), true);
    // Copied from the saved instance, so it keeps the id and `save` with false replaces that
    // record.
    auto renamed = first;
    renamed.name = "First again";
    store.save(renamed, false);
    ASSERT_EQ(store.instances().size(), 2u);
    // The order was First, Second; saving First again moves it behind Second, which is now at
    // index 0.
    EXPECT_EQ(store.instances()[0].id, second.id);
    EXPECT_EQ(store.get(first.id).name, "First again");
    EXPECT_EQ(Store::open(dir / "other-data").instances().size(), 0u);
}

TEST_F(StoreTest, RefusesGameFoldersThatAreNotFreeForTheInstance) {
    auto store = Store::open(data);
    // The folder that the overlap cases below run into: one lies inside it, one around it, and one
    // is the same.
    store.save(instance_in(dir / "x/game"), true);
    // An empty hidden file is enough to make a folder count as not empty.
    write_file(dir / "hidden/.keep", "");
    // The id in this marker belongs to no instance of this test, so the folder counts as
    // another's.
    write_file(dir / "taken" / marker_name, "0f8fad5b-d9cb-469f-a165-70867728950e");
    // The last two cases need the files written above; the others are refused for the path alone.
    // `a/../b` is refused as written, although it would resolve to a harmless sibling.
    const std::pair<fs::path, std::string_view> refused[] = {
        {dir / "x/game/sub", "Instance directories must not overlap"},
        {dir / "x", "Instance directories must not overlap"},
        {dir / "x/game", "Instance directories must not overlap"},
        {dir.path(), "Game directory cannot contain launcher data"},
        {data, "Game directory cannot contain launcher data"},
        {dir / "a/../b", "Directory must not contain .."},
        {"relative/game", "Game directory must be absolute"},
        {dir / "hidden",
         "Choose an empty directory; existing game files will not be adopted or overwritten"},
        {dir / "taken", "Directory belongs to another instance"},
    };
    for (const auto& [folder, message] : refused) {
        EXPECT_THAT([&] { store.save(instance_in(folder), true); }, FailsWith(std::string(message)))
            << folder;
    }
    // `x/game2` begins with the text `x/game` but is a sibling, so overlap must be judged by whole
    // path parts and not by string prefix.
    EXPECT_NO_THROW(store.save(instance_in(dir / "x/game2"), true));
    // The rule runs one way: a game folder may lie inside the data directory, but may not contain
    // it.
    EXPECT_NO_THROW(store.save(instance_in(data / "inside-data"), true));
    // `game`, `game2` and `inside-data`; the nine refused folders left no records behind.
    EXPECT_EQ(store.instances().size(), 3u);
    EXPECT_THAT([&] { store.save(instance_in(dir / "new"), false); },
                FailsWith("Instance not found"));
}

TEST_F(StoreTest, ThePackDecidesVersionsAndItsOriginStays) {
    auto store = Store::open(data);
    auto linked = instance_in(dir / "pack");
    linked.pack = model::PackOrigin{.name = "Pack"};
    linked.loader = model::Fabric{"0.16.0"};
    linked.recommended_memory_mb = 6144;
    // Taken back from `save`, so the later copies carry the stored values, such as the resolved
    // folder.
    linked = store.save(linked, true);

    // Even a step from 0.16.0 to 0.16.1 is refused while the instance is linked to a pack.
    auto other_loader = linked;
    other_loader.loader = model::Fabric{"0.16.1"};
    EXPECT_THAT([&] { store.save(other_loader, false); },
                FailsWith("Minecraft and loader versions are set by the modpack"));
    // A caller that drops the pack from its copy does not unlink it: `save` puts the stored origin
    // back, and `unlink_pack` is the way to remove it.
    auto cleared = linked;
    cleared.pack.reset();
    EXPECT_EQ(store.save(cleared, false).pack, linked.pack);

    const auto plain = store.save(instance_in(dir / "plain"), true);
    EXPECT_THAT([&] { store.unlink_pack(plain.id); },
                FailsWith("Instance is not linked to a modpack"));
    const auto unlinked = store.unlink_pack(linked.id);
    EXPECT_FALSE(unlinked.pack);
    // The memory advice came with the pack and goes with it.
    EXPECT_FALSE(unlinked.recommended_memory_mb);
    // Unlike `save`, unlinking does not move the instance to the end; `plain` was added after it
    // and is still behind it.
    EXPECT_EQ(store.instances()[0].id, linked.id); // kept its place

    // Replacing a pack's profile must not move the instance, so a changed folder is refused.
    auto moved = unlinked;
    moved.directory = dir / "elsewhere";
    EXPECT_THAT([&] { store.replace_pack_profile(moved); },
                FailsWith("Instance directory changed"));
}

TEST_F(StoreTest, UniquePackNamesIgnoreCaseAndFitTheNameLimit) {
    auto store = Store::open(data);
    store.save(instance_in(dir / "a", "my pack"), true);
    // A free name comes back unchanged, without a number.
    EXPECT_EQ(store.unique_pack_name("Other"), "Other");
    EXPECT_EQ(store.unique_pack_name("My Pack"), "My Pack (2)");
    store.save(instance_in(dir / "b", "MY PACK (2)"), true);
    // "My Pack" is taken by "my pack" and "My Pack (2)" by "MY PACK (2)", both in other case, so 3
    // is the first free number.
    EXPECT_EQ(store.unique_pack_name("My Pack"), "My Pack (3)");

    // Cut to 116 bytes before " (2)": never inside a character, never before a blank.
    const std::pair<std::string, std::string> cut[] = {
        {std::string(115, 'a') + "é" + "bcd", std::string(115, 'a') + " (2)"},
        {std::string(115, 'a') + " " + "bcde", std::string(115, 'a') + " (2)"},
        {std::string(113, 'a') + " é" + "bcde", std::string(113, 'a') + " é (2)"},
    };
    // In UTF-8 "é" takes two bytes. In the first name it fills bytes 116 and 117, so the cut falls
    // back to 115. In the second, byte 116 is a blank and is dropped. In the third, 113 + 1 + 2 is
    // exactly 116, so the whole character stays and the result has 120 bytes.
    int folder = 0;
    for (const auto& [name, expected] : cut) {
        // A numbered folder for each name, because two instances may not share one.
        store.save(instance_in(dir / "cut" / std::to_string(++folder), name), true);
        EXPECT_EQ(store.unique_pack_name(name), expected);
    }
}

TEST_F(StoreTest, RemovingAnInstanceTrashesItsFolderAndRecord) {
    // Comes before the first removal, so that trashed folders do not end up in the real user's
    // trash.
    orvane::testing::private_user_folders();
    auto store = Store::open(data);
    const auto kept = store.save(instance_in(dir / "kept"), true);
    const auto trashed = store.save(instance_in(dir / "trashed"), true);
    // The folder holds more than its marker, and removal must take it whole.
    write_file(trashed.directory / "options.txt", "");
    store.remove(trashed.id);
    EXPECT_FALSE(fs::exists(trashed.directory));
    EXPECT_EQ(store.instances().size(), 1u);

    const auto gone = store.save(instance_in(dir / "gone"), true);
    // With the folder already gone there is nothing to trash, yet the record must still be
    // removable.
    fs::remove_all(gone.directory);
    store.remove(gone.id);
    EXPECT_EQ(Store::open(dir / "check").instances().size(), 0u);
    EXPECT_EQ(store.instances().size(), 1u);

    // The marker now names a different instance. Removal must leave the folder alone and keep the
    // record, or files that belong to another instance would be lost.
    write_file(kept.directory / marker_name, orvane::to_string(gone.id));
    EXPECT_THAT([&] { store.remove(kept.id); },
                FailsWith("Cannot delete " + kept.directory.string() +
                          ": instance directory ownership changed"));
    EXPECT_EQ(store.instances().size(), 1u);
    EXPECT_THAT([&] { store.remove(gone.id); }, FailsWith("Instance not found"));
}

// The desktop's libraries would take the process for a sandboxed one here and hand the trash to
// a portal on a session bus that is not there.
TEST_F(StoreTest, RemovedInstancesGoToTheTrashOneAfterAnotherWhereThePortalHasNoBus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Its own process, whose desktop libraries have not looked for a sandbox yet.
    EXPECT_EXIT(
        {
            // How long a removal that waits for good takes to fail this test.
            ::alarm(60);
            ::setenv("GTK_USE_PORTAL", "1", 1);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
            const auto trash = orvane::testing::private_user_folders() / ".local/share/Trash";
            auto store = Store::open(data);
            bool all_trashed = true;
            for (const auto* name : {"first", "second"}) {
                // Two removals in one process: the second runs with whatever state the first left
                // in the desktop libraries.
                store.remove(store.save(instance_in(dir / name), true).id);
                // The trash keeps the folder's own name, so `first` is looked for at
                // `files/first`; finding the marker inside shows that the contents went along.
                all_trashed = all_trashed && fs::exists(trash / "files" / name / marker_name);
            }
            const bool removed = all_trashed && store.instances().empty();
            fs::remove_all(dir.path()); // this process's own folder: it skips destructors
            std::exit(removed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StoreTest, RemovingAnInstanceFirstRemembersWhereItsCatalogueModsCameFrom) {
    orvane::testing::private_user_folders();
    auto store = Store::open(data);
    // 128 hex digits, the length of a SHA-512 in text form.
    const std::string sha512(128, 'a');
    // Saves an instance and records one catalogue mod in its list. The jar itself is not written
    // by the test; the record is what removal has to read.
    const auto with_mod = [&](const std::string& folder) {
        const auto instance = store.save(instance_in(dir / folder), true);
        modrinth::Version version;
        version.id = "version1";
        version.project_id = "project1";
        version.files = {{.filename = "sodium.jar",
                          .url = "https://cdn.modrinth.com/data/project1/versions/version1/s.jar",
                          .hashes = {{"sha512", sha512}},
                          .primary = true}};
        modpack::record_shared(
            instance,
            {.path = "mods/sodium.jar", .sha512 = sha512, .storage = "copy", .version = version});
        return instance;
    };

    // A source that cannot be recorded stops the deletion before anything goes.
    const auto blocked = with_mod("blocked");
    // A regular file where a folder is needed makes recording the source fail.
    write_file(store.data_dir() / "cache/content/mod-sources", "not a folder");
    EXPECT_THROW(store.remove(blocked.id), orvane::Error);
    // The list still being there shows that the sources are recorded before the folder is trashed;
    // in the other order the origin would be lost.
    EXPECT_TRUE(fs::exists(blocked.directory / ".orvane-content.json"));
    EXPECT_EQ(store.instances().size(), 1u);
    // Once the obstacle is gone, the same removal must go through, so the failed attempt must have
    // left the instance usable.
    fs::remove(store.data_dir() / "cache/content/mod-sources");

    store.remove(blocked.id);
    EXPECT_FALSE(fs::exists(blocked.directory));
    // Looked up by checksum alone, since the instance and its list no longer exist.
    const auto source = mod_cache::source(store.data_dir(), sha512);
    ASSERT_TRUE(source);
    EXPECT_EQ(*source, (mod_cache::Source{mod_cache::ModrinthSource{"project1", "version1"}}));

    // A list that cannot be read is passed over.
    const auto unreadable = store.save(instance_in(dir / "unreadable"), true);
    write_file(unreadable.directory / ".orvane-content.json", "{not json");
    // Unlike a source that cannot be recorded, a broken list must not make its instance impossible
    // to delete.
    store.remove(unreadable.id);
    EXPECT_FALSE(fs::exists(unreadable.directory));
    EXPECT_TRUE(store.instances().empty());
}

} // namespace
} // namespace orvane_core::store
