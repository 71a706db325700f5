/*
 * Drives the instance store through listing, enabling, importing, removing and restoring content,
 * on real files in a temporary folder. The fixture opens a store with one instance and places
 * managed files in the order the store's calls rely on: bytes into the content store, a link into
 * the instance's folder, then a record in its shared file list. The tests compare what the store
 * reports with the names on disk, the records and the error texts. A removal moves files into
 * ".removed" beside a receipt named after its batch, and that batch id then leads either to an
 * undo, which restores the files, or to a finish, which gives up those that can be fetched again.
 */
#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/paths.hpp"
#include "instances/store.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using model::Instance;
using modpack::SharedFile;
using orvane::testing::FailsWith;
using orvane::testing::file_entry;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using orvane::testing::write_zip;
using Names = std::vector<std::string>;

/// A store holding one instance, with helpers to place managed content as installs do.
struct ContentFixture : ::testing::Test {
    // The four members are initialised in this order and each needs the one before it: the store
    // opens below the folder, the instance is created by the store, and the mods path comes from
    // the instance. Reordering them would read members that do not exist yet.
    TempDir dir;
    Store store = Store::open(dir / "data");
    Instance instance = store.create_version("Game", "1.20.1", [](Instance&) {});
    fs::path mods = instance.directory / "mods";

    /// Places `name` in the kind's folder from the content store and records it as managed.
    SharedFile place(std::string name, std::optional<modrinth::Version> version = std::nullopt,
                     bool dependency = false, Kind kind = Kind::Mod) {
        // The bytes are derived from the name, so two files with different names get different
        // hashes and become separate objects in the content store.
        write_file(dir / "source" / name, "bytes of " + name);
        const auto object = content::import(store.data_dir(), dir / "source" / name);
        const auto folder = instance.directory / instance_content::folder(kind);
        // The link carries the full name given, while the record below uses its base_name. The
        // storage that link returns goes into the record, so the record states how the file was
        // really placed instead of assuming it.
        const auto storage = content::link(object, folder / name, false);
        SharedFile file{.dependency = dependency,
                        .path = fmt::format("{}/{}", instance_content::folder(kind),
                                            instance_content::base_name(name)),
                        .sha512 = content::object_hash(object),
                        .storage = storage,
                        .version = std::move(version)};
        // Recorded last, when the object and the link exist, so that the entry's hash and storage
        // describe something on disk.
        modpack::record_shared(instance, file);
        return file;
    }

    // Builds the metadata that ties a file to its project. Only the ids, the hash and the
    // dependencies carry meaning for these tests; the address and the size of 1 are filler and do
    // not match the placed bytes.
    static modrinth::Version version(std::string id, std::string project, std::string file_name,
                                     std::string sha512, Names requires_ = {}) {
        modrinth::Version version;
        version.id = std::move(id);
        version.project_id = std::move(project);
        version.name = version.project_id;
        version.files = {{.filename = std::move(file_name),
                          .url = "https://cdn.modrinth.com/x",
                          .hashes = {{"sha512", std::move(sha512)}},
                          .size = 1,
                          .primary = true}};
        // The dependency names a project and not a file. The listing has to match it with the
        // project id of another managed file: "app" requiring "lib" shows up as "app.jar" in the
        // required_by of "lib.jar".
        for (auto& required : requires_)
            version.dependencies.push_back({.project_id = required, .dependency_type = "required"});
        return version;
    }

    /// A managed Modrinth mod whose version requires the projects named.
    SharedFile place_mod(const std::string& project, Names requires_ = {}, bool dependency = false,
                         std::string name = {}) {
        if (name.empty()) name = project + ".jar";
        // Written here already because the version needs the digest before place runs. place
        // writes the same bytes to the same path again, so the hash in the version and the hash of
        // the stored object agree; changing the text in one of the two would break that.
        write_file(dir / "source" / name, "bytes of " + name);
        const auto sha512 = content::digest(dir / "source" / name);
        return place(name,
                     version("v-" + project, project, instance_content::base_name(name).data(),
                             sha512, std::move(requires_)),
                     dependency);
    }

    /// A mod archive a player could choose to import, holding `text`.
    static void write_jar(const fs::path& file, const std::string& text) {
        // Importing a mod checks that it is a readable archive, so plain text as used by place
        // would be refused there. Different text gives different archive bytes.
        write_file(file, orvane::testing::stored_zip({file_entry("notes.txt", text)}));
    }

    // Lists one level only and includes folders such as ".removed", so expectations after a
    // removal must name that folder too.
    Names names_in(const fs::path& folder) const {
        Names names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted by character value: a leading
        // dot comes first, then capitals, then small letters, as in ".removed", "A.jar", "a.jar".
        std::ranges::sort(names);
        return names;
    }
};

// Five files are in the folder but three rows are expected: "A.JAR" fails the case-sensitive match
// on the extension and "notes.txt" is no mod. The rows are ordered by file name, not by the order
// of placing, which put "lib" before "app".
TEST_F(ContentFixture, ListsContentRowsSortedWithTheirManagedState) {
    EXPECT_TRUE(store.content_files(instance.id, Kind::ResourcePack).empty());
    EXPECT_TRUE(fs::is_directory(instance.directory / "resourcepacks"));

    place_mod("lib", {}, true);
    place_mod("app", {"lib"});
    write_file(mods / "own.jar.disabled", "player's");
    write_file(mods / "A.JAR", "not a mod name");
    write_file(mods / "notes.txt", "x");
    const auto rows = store.content_files(instance.id, Kind::Mod);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].filename, "app.jar");
    EXPECT_EQ(rows[0].project_id, "app");
    EXPECT_EQ(rows[0].storage, "symlink");
    EXPECT_EQ(rows[1].filename, "lib.jar");
    EXPECT_TRUE(rows[1].dependency);
    EXPECT_EQ(rows[1].required_by, Names{"app.jar"});
    EXPECT_EQ(rows[1].size, std::string("bytes of lib.jar").size());
    EXPECT_EQ(rows[2].filename, "own.jar.disabled");
    EXPECT_FALSE(rows[2].enabled || rows[2].sha512);

    // A name of 128 hex digits has the form of a SHA-512, so the link points to a well-formed
    // place in the content store where no object lies. The row sorts between "app.jar" and
    // "lib.jar", hence index 1, and has size 0 as there is no target to measure.
    fs::create_symlink(content::object_path(store.data_dir(), std::string(128, 'c')),
                       mods / "dangling.jar");
    const auto with_broken = store.content_files(instance.id, Kind::Mod);
    ASSERT_EQ(with_broken.size(), 4u); // one broken link hides nothing
    EXPECT_EQ(with_broken[1].filename, "dangling.jar");
    EXPECT_EQ(with_broken[1].size, 0u);
}

// Goes through change_mod and change_content one rule at a time, on files that no record mentions,
// which shows that switching and removing do not depend on a file being managed.
TEST_F(ContentFixture, EnablesDisablesAndRemovesSingleFiles) {
    write_file(mods / "a.jar", "a");
    store.change_mod(instance.id, "a.jar", "disable");
    // Disabling a file that is disabled already must change nothing; a second suffix would give
    // "a.jar.disabled.disabled".
    store.change_mod(instance.id, "a.jar.disabled", "disable");
    EXPECT_EQ(names_in(mods), Names{"a.jar.disabled"});
    // Now both forms of the name exist, so enabling would have to overwrite "a.jar". The store
    // refuses instead.
    write_file(mods / "a.jar", "again");
    EXPECT_THAT([&] { store.change_mod(instance.id, "a.jar.disabled", "enable"); },
                FailsWith("Destination mod exists"));
    EXPECT_THAT([&] { store.change_mod(instance.id, "a.jar", "delete"); },
                FailsWith("Unknown mod action"));
    EXPECT_THAT([&] { store.change_mod(instance.id, "../a.jar", "remove"); },
                FailsWith("Invalid mod filename"));
    // The file is on disk, yet it is reported as not found, because a name that the listing would
    // skip cannot be changed either.
    write_file(mods / "B.JAR", "b");
    EXPECT_THAT([&] { store.change_mod(instance.id, "B.JAR", "disable"); },
                FailsWith("Content not found"));

    const auto packs = instance.directory / "resourcepacks";
    // A pack may be a folder instead of an archive. It cannot be disabled, but removing it moves
    // the whole folder aside.
    write_file(packs / "Folder/pack.mcmeta", "{}");
    EXPECT_THAT([&] { store.change_content(instance.id, Kind::ResourcePack, "Folder", "disable"); },
                FailsWith("Pack folders can only be removed"));
    store.change_content(instance.id, Kind::ResourcePack, "Folder", "remove");
    // A single entry means that this way of removing leaves no receipt, unlike remove_content. The
    // entry is named by a UUID, a hyphen and the old name; the text form of a UUID is 36
    // characters long, which is what the substr below cuts out.
    const auto removed = names_in(packs / ".removed");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_THAT(removed[0], ::testing::EndsWith("-Folder"));
    EXPECT_TRUE(orvane::parse_uuid(removed[0].substr(0, 36)));
}

TEST_F(ContentFixture, FilesTheModpackSuppliesCannotBeChanged) {
    Instance pack_instance("Pack", dir / "pack-game");
    pack_instance.game_version = "1.20.1";
    pack_instance.pack = model::PackOrigin{.name = "Pack"};
    // The saved instance replaces the local one, so the id and directory used from here on are
    // those the store knows.
    pack_instance = store.save(pack_instance, true);
    // The list says "mods/supplied.jar" while the file on disk is "Supplied.jar.disabled". The row
    // must still count as bundled, so the comparison has to ignore both letter case and the
    // disabled suffix; otherwise renaming a supplied file would lift its protection.
    write_file(pack_instance.directory / ".orvane-pack-base.json", R"(["mods/supplied.jar"])");
    write_file(pack_instance.directory / "mods/Supplied.jar.disabled", "pack's");
    const auto rows = store.content_files(pack_instance.id, Kind::Mod);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].bundled);
    EXPECT_THAT([&] { store.change_mod(pack_instance.id, "Supplied.jar.disabled", "enable"); },
                FailsWith("This file is supplied by the modpack"));
}

// The two flags exclude each other: marking a file as a dependency clears kept, and taking the
// mark away sets it. The entry is read again after each call, as the local copy does not follow
// the records.
TEST_F(ContentFixture, MarksManagedFilesAsDependenciesOrKept) {
    place_mod("lib");
    store.set_content_managed(instance.id, Kind::Mod, "lib.jar", true);
    auto entry = modpack::shared_files(instance).at(0);
    EXPECT_TRUE(entry.dependency && !entry.kept);
    store.set_content_managed(instance.id, Kind::Mod, "lib.jar", false);
    entry = modpack::shared_files(instance).at(0);
    EXPECT_TRUE(!entry.dependency && entry.kept);
    // Present in the folder but without a record, so there is no entry whose flags could be
    // changed.
    write_file(mods / "own.jar", "x");
    EXPECT_THAT([&] { store.set_content_managed(instance.id, Kind::Mod, "own.jar", true); },
                FailsWith("This content is not managed"));
}

// Follows an import from the checks on the chosen file to the link and the record, for a mod, a
// resource pack and a data pack.
TEST_F(ContentFixture, ImportsAChosenFileAsManagedContentOnce) {
    write_jar(dir / "chosen/tool.jar", "a mod");
    store.import_content(instance.id, Kind::Mod, dir / "chosen/tool.jar");
    EXPECT_TRUE(fs::is_symlink(mods / "tool.jar"));
    const auto files = modpack::shared_files(instance);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "mods/tool.jar");
    EXPECT_EQ(files[0].storage, "symlink");
    // A file chosen by the player has no known source, so its record has no version. The finishing
    // of a removal later depends on this.
    EXPECT_FALSE(files[0].version);
    EXPECT_THAT([&] { store.import_content(instance.id, Kind::Mod, dir / "chosen/tool.jar"); },
                FailsWith("Mod already exists"));
    // Disabling leaves "tool.jar" itself free, but the import is still refused: the enabled and
    // the disabled form count as the same mod.
    store.change_mod(instance.id, "tool.jar", "disable");
    EXPECT_THAT([&] { store.import_content(instance.id, Kind::Mod, dir / "chosen/tool.jar"); },
                FailsWith("Mod already exists"));

    // The archive is sound and would pass as a pack. It fails for mods because of its extension
    // alone.
    write_zip(dir / "chosen/look.zip", {file_entry("pack.mcmeta", "{}")});
    EXPECT_THAT([&] { store.import_content(instance.id, Kind::Mod, dir / "chosen/look.zip"); },
                FailsWith("Choose a .jar file"));
    store.import_content(instance.id, Kind::ResourcePack, dir / "chosen/look.zip");
    // Mods are placed as symbolic links and packs as hard links, so a pack looks like an ordinary
    // file in its folder. The record of the latest import is the last in the list.
    EXPECT_FALSE(fs::is_symlink(instance.directory / "resourcepacks/look.zip"));
    EXPECT_EQ(modpack::shared_files(instance).back().storage, "hardlink");

    // The archive does contain a pack.mcmeta, but one folder down, which does not count. The check
    // comes before placing, so no file is left in the datapacks folder.
    write_zip(dir / "chosen/nested.zip", {file_entry("inner/pack.mcmeta", "{}")});
    EXPECT_THAT(
        [&] { store.import_content(instance.id, Kind::DataPack, dir / "chosen/nested.zip"); },
        FailsWith("Pack is missing pack.mcmeta at its root"));
    EXPECT_FALSE(fs::exists(instance.directory / "datapacks/nested.zip"));
}

// A refused import must leave neither a link nor a record behind, which is checked after each of
// the two bad inputs.
TEST_F(ContentFixture, AModThatIsNoSoundArchiveIsNotImported) {
    write_jar(dir / "whole.jar", "a mod");
    const auto whole = read_file(dir / "whole.jar");
    // The closing record of a zip archive takes at least 22 bytes, so dropping the last 10 cuts
    // into it and the table of contents can no longer be located, although the entry's own bytes
    // are intact.
    for (const auto& [label, bytes] : {
             std::pair("not an archive", std::string("a mod")),
             std::pair("cut short", whole.substr(0, whole.size() - 10)),
         }) {
        SCOPED_TRACE(label);
        write_file(dir / "chosen/tool.jar", bytes);
        EXPECT_THAT([&] { store.import_content(instance.id, Kind::Mod, dir / "chosen/tool.jar"); },
                    FailsWith("Invalid content archive"));
        EXPECT_TRUE(names_in(mods).empty());
        EXPECT_TRUE(modpack::shared_files(instance).empty());
    }
}

TEST_F(ContentFixture, ABrokenLinkIsRemovedUndoneFinishedOrReplacedLikeAnyFile) {
    const auto gone = place_mod("gone");
    // Deleting the object turns the managed link into a dangling one while its record stays. The
    // second link dangles too, but points outside the content store and has no record.
    fs::remove(content::object_path(store.data_dir(), gone.sha512));
    fs::create_symlink(dir / "elsewhere.jar", mods / "outside.jar.disabled");
    const auto rows = store.content_files(instance.id, Kind::Mod);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sha512, gone.sha512);
    EXPECT_EQ(rows[0].size + rows[1].size, 0u);

    // Imported again under its name, the fresh copy takes the link's place and state.
    write_jar(dir / "chosen/outside.jar", "a copy");
    // The chosen name is "outside.jar" but the dangling link is "outside.jar.disabled". The import
    // takes over that name, so the mod stays disabled and no enabled twin appears.
    store.import_content(instance.id, Kind::Mod, dir / "chosen/outside.jar");
    EXPECT_NO_THROW(content::check_mod_path(store.data_dir(), mods / "outside.jar.disabled"));
    EXPECT_FALSE(fs::exists(mods / "outside.jar"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.jar")); // nothing was written through the link

    const auto first = store.remove_content(instance.id, Kind::Mod, "gone.jar", false, {}, {});
    EXPECT_EQ(store.undo_content_removal(instance.id, Kind::Mod, first.batch), Names{"gone.jar"});
    EXPECT_TRUE(fs::is_symlink(mods / "gone.jar"));
    const auto removed = store.remove_content(instance.id, Kind::Mod, "gone.jar", false, {}, {});
    // The record of "gone" has a version, so the link can be dropped even though its bytes are
    // missing. Link, receipt and record all go, and only the imported mod remains recorded.
    store.finish_mod_removal(instance.id, removed.batch); // its source can fetch it again
    EXPECT_TRUE(names_in(mods / ".removed").empty());
    EXPECT_THAT(modpack::shared_files(instance),
                ::testing::ElementsAre(::testing::Field(&SharedFile::path, "mods/outside.jar")));
}

// Crosses two questions, whether the target lies in the content store and whether it exists, and
// runs the same steps for the four combinations. Only a link to an existing file outside the store
// is refused by listing, removal and undo; only the two dangling ones give way to an import.
TEST_F(ContentFixture, OnlyALinkWhoseTargetIsGoneIsListedEmptyAndGivesWayToAnImport) {
    write_file(dir / "stored.jar", "bytes kept in the store");
    const auto stored = content::import(store.data_dir(), dir / "stored.jar");
    write_file(dir / "outside/real.jar", "the player's own mod");
    write_jar(dir / "chosen/real.jar", "a fresh copy");
    const std::string refused = "Invalid SHA-512 checksum"; // the target is named like no object
    struct Case {
        const char* label;
        fs::path target;
        std::optional<std::uintmax_t> listed_size; // nothing: listing, removal and undo refuse it
        bool broken;
    };
    const Case cases[] = {
        {"in the store and there", stored, fs::file_size(stored), false},
        {"in the store and gone", content::object_path(store.data_dir(), std::string(128, 'b')), 0,
         true},
        {"outside and there", dir / "outside/real.jar", std::nullopt, false},
        {"outside and gone", dir / "outside/gone.jar", 0, true},
    };
    // Each case gets an instance of its own, so a link that makes the listing fail cannot disturb
    // the next case.
    for (const auto& [label, target, listed_size, broken] : cases) {
        SCOPED_TRACE(label);
        const auto game = store.create_version(label, "1.20.1", [](Instance&) {});
        const auto link = game.directory / "mods/real.jar";
        const auto undo = [&](const orvane::Uuid& batch) {
            return store.undo_content_removal(game.id, Kind::Mod, batch);
        };
        // A removed file that became the link while its batch waited for an undo.
        write_file(link, "plain");
        // A plain file is removed first to obtain a valid batch and receipt. The moved file is
        // then swapped for the link, so the undo meets an entry that differs from the one that was
        // removed.
        const auto first = store.remove_content(game.id, Kind::Mod, "real.jar", false, {}, {});
        const auto moved =
            game.directory / "mods/.removed" / (orvane::to_string(first.batch) + "-real.jar");
        fs::remove(moved);
        fs::create_symlink(target, moved);
        if (listed_size) {
            EXPECT_EQ(undo(first.batch), Names{"real.jar"});
        } else {
            EXPECT_THAT([&] { undo(first.batch); }, FailsWith(refused));
            // The refused undo left the link in ".removed". It is moved back by hand so that the
            // steps below find it in the mods folder in this case as well; a rename moves the link
            // itself and not its target.
            fs::rename(moved, link);
        }

        if (listed_size) {
            const auto rows = store.content_files(game.id, Kind::Mod);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].size, *listed_size);
            const auto again = store.remove_content(game.id, Kind::Mod, "real.jar", false, {}, {});
            // For the dangling cases fs::exists would follow the link and report false even if the
            // link were still there, so the entry itself has to be looked for.
            EXPECT_FALSE(entry_exists(link));
            EXPECT_EQ(undo(again.batch), Names{"real.jar"});
        } else {
            EXPECT_THAT([&] { store.content_files(game.id, Kind::Mod); }, FailsWith(refused));
            EXPECT_THAT(
                [&] { store.remove_content(game.id, Kind::Mod, "real.jar", false, {}, {}); },
                FailsWith(refused));
        }
        // Whether restored or refused, the link must still point where it did: no step may replace
        // it by a copy or rewrite its target.
        EXPECT_EQ(fs::read_symlink(link), target);

        const auto chosen = dir / "chosen/real.jar";
        if (broken) {
            store.import_content(game.id, Kind::Mod, chosen);
            // Equal bytes show that the import replaced the dangling link. Had it written through
            // the link, the file outside would exist, which the check after the loop rules out.
            EXPECT_EQ(read_file(link), read_file(chosen));
        } else {
            EXPECT_THAT([&] { store.import_content(game.id, Kind::Mod, chosen); },
                        FailsWith("Mod already exists"));
            EXPECT_EQ(fs::read_symlink(link), target);
        }
    }
    EXPECT_EQ(read_file(dir / "outside/real.jar"), "the player's own mod");
    EXPECT_FALSE(fs::exists(dir / "outside/gone.jar"));
}

// ---- Removal with undo ----

TEST_F(ContentFixture, ARemovalActsOnlyOnTheListsThePlayerWasShown) {
    // remove_content is given the mods shown as requiring the file and the dependencies shown as
    // no longer needed, and compares both with the current state. Here "lib.jar" is required by
    // "app.jar", so an empty first list is out of date; removing "app.jar" would leave "lib.jar"
    // unused, so a list naming "other.jar" is wrong too.
    place_mod("lib", {}, true);
    place_mod("app", {"lib"});
    EXPECT_THAT([&] { store.remove_content(instance.id, Kind::Mod, "lib.jar", false, {}, {}); },
                FailsWith("Required mods changed. Review the updated list before removing this "
                          "content."));
    EXPECT_THAT(
        [&] { store.remove_content(instance.id, Kind::Mod, "app.jar", false, {}, {"other.jar"}); },
        FailsWith("Unused dependencies changed. Review the updated list before removing this "
                  "content."));
    EXPECT_THAT([&] { store.remove_content(instance.id, Kind::Mod, "gone.jar", false, {}, {}); },
                FailsWith("Content not found"));
    // Both files are still in place and there is no ".removed" folder, so the lists are compared
    // before anything is moved.
    EXPECT_EQ(names_in(mods), (Names{"app.jar", "lib.jar"}));
}

// Follows one batch there and back: the chosen file and its unused dependency move together, an
// unmanaged file stays, and the undo restores names, disabled state and records.
TEST_F(ContentFixture, ARemovalMovesItsBatchAndAnUndoBringsBackFilesAndEntries) {
    place_mod("lib", {}, true);
    place_mod("app", {"lib"}, false, "app.jar.disabled");
    write_file(mods / "own.jar", "player's");
    const auto managed_before = read_file(instance.directory / ".orvane-content.json");

    const auto removed =
        store.remove_content(instance.id, Kind::Mod, "app.jar.disabled", false, {}, {"lib.jar"});
    EXPECT_EQ(removed.filenames, (Names{"app.jar.disabled", "lib.jar"}));
    EXPECT_EQ(removed.managed_dependencies, Names{"lib.jar"});
    const auto batch = orvane::to_string(removed.batch);
    // The moved files and the receipt share the batch id as a prefix. The receipt sorts last
    // because a hyphen comes before a dot.
    EXPECT_EQ(names_in(mods / ".removed"),
              (Names{batch + "-app.jar.disabled", batch + "-lib.jar", batch + ".json"}));
    EXPECT_EQ(names_in(mods), (Names{".removed", "own.jar"}));
    // A removal leaves the records as they were; they are dropped only when the batch is finished.
    // Until then the receipt holds a copy of them, two in this batch.
    EXPECT_EQ(read_file(instance.directory / ".orvane-content.json"), managed_before);
    const auto receipt = orvane::json::parse<content_removal::RemovalReceipt>(
        read_file(mods / ".removed" / (batch + ".json")));
    EXPECT_TRUE(receipt.expire_with_toast);
    EXPECT_EQ(receipt.records.size(), 2u);
    EXPECT_THAT(orvane::json::write(removed),
                ::testing::StartsWith(R"({"batch":")" + batch + R"(","filenames":[)"));

    modpack::write_shared_files(instance, {}); // entries lost meanwhile come back from the receipt
    EXPECT_EQ(store.undo_content_removal(instance.id, Kind::Mod, removed.batch),
              (Names{"app.jar.disabled", "lib.jar"}));
    EXPECT_EQ(names_in(mods), (Names{".removed", "app.jar.disabled", "lib.jar", "own.jar"}));
    EXPECT_TRUE(names_in(mods / ".removed").empty());
    EXPECT_EQ(modpack::shared_files(instance).size(), 2u);
    // The undo deleted the receipt along with the moves, so the same batch cannot be undone twice.
    EXPECT_THAT([&] { store.undo_content_removal(instance.id, Kind::Mod, removed.batch); },
                FailsWith("This removal can no longer be undone"));
}

TEST_F(ContentFixture, AnUndoRefusesToOverwriteAFileAddedSince) {
    place_mod("app");
    const auto removed = store.remove_content(instance.id, Kind::Mod, "app.jar", false, {}, {});
    // The new file is the disabled form of the removed name. Restoring "app.jar" beside it would
    // leave two forms of one mod, so the undo is refused, and both the moved file and the receipt
    // stay for another try.
    write_file(mods / "app.jar.disabled", "new");
    EXPECT_THAT([&] { store.undo_content_removal(instance.id, Kind::Mod, removed.batch); },
                FailsWith("app.jar already exists. Remove it before undoing this removal."));
    EXPECT_EQ(names_in(mods / ".removed").size(), 2u);
}

// A receipt is a file on disk that can be edited, so an undo checks its names and records before
// using them as paths.
TEST_F(ContentFixture, AReceiptWithForeignNamesOrRecordsIsRefused) {
    place_mod("app");
    const auto removed = store.remove_content(instance.id, Kind::Mod, "app.jar", false, {}, {});
    const auto receipt_path = mods / ".removed" / (orvane::to_string(removed.batch) + ".json");
    const auto original = read_file(receipt_path);
    // The names cover a step out of the folder, the two special folder names, an empty name, a
    // colon and a duplicate. Each round starts from the original receipt, so only the names differ
    // from a valid one.
    for (const auto& names : std::vector<Names>{
             {"../app.jar"}, {".."}, {"."}, {""}, {"a:b.jar"}, {"app.jar", "app.jar"}}) {
        auto receipt = orvane::json::parse<content_removal::RemovalReceipt>(original);
        receipt.filenames = names;
        write_file(receipt_path, orvane::json::write(receipt));
        EXPECT_THAT([&] { store.undo_content_removal(instance.id, Kind::Mod, removed.batch); },
                    FailsWith("Invalid removal receipt"))
            << names.front();
    }
    auto receipt = orvane::json::parse<content_removal::RemovalReceipt>(original);
    // The names are valid again, but the record belongs to a file that is not in the batch. This
    // is caught by a separate check with its own message.
    receipt.records[0].path = "mods/other.jar";
    write_file(receipt_path, orvane::json::write(receipt));
    EXPECT_THAT([&] { store.undo_content_removal(instance.id, Kind::Mod, removed.batch); },
                FailsWith("Invalid recovery metadata"));
    EXPECT_FALSE(fs::exists(mods / "app.jar"));
}

// The names are unusual but legal: two that differ only in letter case, and one with a leading
// dot. The receipt checks must not take the first pair for a duplicate or the dot for a special
// folder name. The test needs a file system that tells "a.jar" from "A.jar".
TEST_F(ContentFixture, AnUndoTakesBackEveryNameARemovalTook) {
    place_mod("a");
    place_mod("A", {"a"});
    place_mod("hidden", {}, false, ".hidden.jar");
    const auto cased = store.remove_content(instance.id, Kind::Mod, "a.jar", true, {"A.jar"}, {});
    const auto hidden = store.remove_content(instance.id, Kind::Mod, ".hidden.jar", false, {}, {});
    // The names come back in the order of the batch, the chosen file before the mod that required
    // it, and not sorted.
    EXPECT_EQ(store.undo_content_removal(instance.id, Kind::Mod, cased.batch),
              (Names{"a.jar", "A.jar"}));
    EXPECT_EQ(store.undo_content_removal(instance.id, Kind::Mod, hidden.batch),
              Names{".hidden.jar"});
    EXPECT_EQ(names_in(mods), (Names{".hidden.jar", ".removed", "A.jar", "a.jar"}));
}

TEST_F(ContentFixture, AnUndoWhoseMovedFileIsGoneSaysWhichAndMovesNothing) {
    place_mod("lib");
    place_mod("app", {"lib"});
    const auto removed =
        store.remove_content(instance.id, Kind::Mod, "lib.jar", true, {"app.jar"}, {});
    const auto batch = orvane::to_string(removed.batch);
    // Only the second file of the batch is deleted. "lib.jar" is still there and comes first, so
    // finding it in ".removed" afterwards proves that the undo looks for all files before it moves
    // one.
    fs::remove(mods / ".removed" / (batch + "-app.jar"));
    EXPECT_THAT([&] { store.undo_content_removal(instance.id, Kind::Mod, removed.batch); },
                FailsWith("Removed file is missing: app.jar"));
    EXPECT_EQ(names_in(mods / ".removed"), (Names{batch + "-lib.jar", batch + ".json"}));
}

// The two mods differ in one point: "known" was placed with a version, "own" was imported without
// one. Finishing deletes the first for good and keeps the second.
TEST_F(ContentFixture, FinishingDeletesOnlyModsThatCanBeFetchedAgain) {
    place_mod("known");
    write_jar(dir / "chosen/own.jar", "imported");
    store.import_content(instance.id, Kind::Mod, dir / "chosen/own.jar");
    const auto removed = store.remove_content(instance.id, Kind::Mod, "known.jar", false, {}, {});
    const auto own = store.remove_content(instance.id, Kind::Mod, "own.jar", false, {}, {});
    const auto batch = orvane::to_string(removed.batch);

    store.finish_mod_removal(instance.id, removed.batch);
    EXPECT_FALSE(fs::exists(mods / ".removed" / (batch + "-known.jar")));
    EXPECT_FALSE(fs::exists(mods / ".removed" / (batch + ".json")));
    const auto files = modpack::shared_files(instance);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "mods/own.jar");
    // The source is looked up by the hash of the bytes. Finishing notes the version there before
    // the record is gone, so the file can still be traced to "v-known" afterwards.
    const auto recorded =
        mod_cache::source(store.data_dir(), content::digest(dir / "source/known.jar"));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(std::get<mod_cache::Source::Modrinth>(recorded->provider).version, "v-known");
    store.finish_mod_removal(instance.id, removed.batch); // twice: nothing left to do

    store.finish_mod_removal(instance.id, own.batch); // no source: stays undoable, no expiry
    // Finishing rewrites this receipt instead of deleting it: the flag turns false, so the batch
    // no longer ends with the notice, and the undo below still works.
    const auto own_receipt = mods / ".removed" / (orvane::to_string(own.batch) + ".json");
    EXPECT_FALSE(orvane::json::parse<content_removal::RemovalReceipt>(read_file(own_receipt))
                     .expire_with_toast);
    EXPECT_EQ(store.undo_content_removal(instance.id, Kind::Mod, own.batch), Names{"own.jar"});
}

TEST_F(ContentFixture, FinishingKeepsAChangedFileAndIgnoresPackBatches) {
    place_mod("known");
    const auto removed = store.remove_content(instance.id, Kind::Mod, "known.jar", false, {}, {});
    const auto moved = mods / ".removed" / (orvane::to_string(removed.batch) + "-known.jar");
    // The moved entry is a symbolic link into the content store. It is removed first so that the
    // new text becomes a plain file of its own and the stored object stays unchanged.
    fs::remove(moved);
    write_file(moved, "changed by hand");
    store.finish_mod_removal(instance.id, removed.batch);
    // The bytes no longer match the recorded hash, so fetching the mod again would not bring them
    // back. The file and its record are kept, although the record has a version.
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_EQ(modpack::shared_files(instance).size(), 1u);

    fs::create_directories(dir / "chosen");
    write_zip(dir / "chosen/look.zip", {file_entry("pack.mcmeta", "{}")});
    store.import_content(instance.id, Kind::ResourcePack, dir / "chosen/look.zip");
    const auto pack =
        store.remove_content(instance.id, Kind::ResourcePack, "look.zip", false, {}, {});
    const auto receipt =
        instance.directory / "resourcepacks/.removed" / (orvane::to_string(pack.batch) + ".json");
    // A resource pack's receipt has the flag off from the moment of removal, whereas a mod's
    // starts with it on.
    EXPECT_THAT(read_file(receipt), ::testing::StartsWith(R"({"expire_with_toast":false,)"));
}

// finish_previous_mod_removals takes no batch and finds the receipts itself. A JSON file whose
// name is no UUID is not a receipt and must survive, while the real batch disappears with its file
// and receipt.
TEST_F(ContentFixture, StartUpFinishesLeftOverModBatchesAndIgnoresOtherFiles) {
    place_mod("known");
    const auto removed = store.remove_content(instance.id, Kind::Mod, "known.jar", false, {}, {});
    write_file(mods / ".removed/not-a-batch.json", "{}");
    store.finish_previous_mod_removals();
    EXPECT_EQ(names_in(mods / ".removed"), Names{"not-a-batch.json"});
}

} // namespace
} // namespace orvane_core::store
