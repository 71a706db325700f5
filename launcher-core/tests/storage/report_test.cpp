/*
 * Checks how the shared object store is measured and cleaned: a scan walks the data directory and
 * the instance folders, works out which objects are still needed, and offers the rest as
 * candidates. Cleanup removes requested candidates, while expiry lists those whose marker under
 * cache/storage/unused is old enough. The Library fixture builds one data directory with objects
 * in many states, and tests then disturb it with links, missing folders, damaged receipts or
 * pending installs. A recurring rule is that a walk which cannot read everything must fail before
 * it marks or removes an object.
 */
#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "instances/store.hpp"
#include "packs/pack_journal.hpp"
#include "storage/report.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/time.h>

#include <functional>

namespace orvane_core::storage {
namespace {

namespace fs = std::filesystem;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// Going through unsigned char matters because std::toupper is undefined for negative char values.
std::string upper(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

/// A data directory with two instances and objects in every state a walk tells apart.
struct Library {
    // The temporary directory is declared first, so it is destroyed last and outlives the members
    // that describe its contents.
    TempDir dir;
    fs::path root;
    std::vector<model::Instance> instances;
    std::string linked, hardlinked, unused_mod, pack, resource, mismatched, undone, pack_file;

    Library() {
        auto store = store::Store::open(dir / "data");
        root = store.data_dir();
        auto game = store.create_version("Big", "1.20.1", [](model::Instance&) {});
        auto small = store.create_version("Small", "1.20.1", [](model::Instance&) {});
        // Taken after both instances exist. Tests rely on the order: index 0 is Big, index 1 is
        // Small.
        instances = store.instances();
        const auto mods = game.directory / "mods";

        linked = object("linked mod");
        // The last argument of link picks the kind: false makes a symlink, true a hard link. This
        // object also gets a content receipt, while the hard-linked one below has none and must be
        // recognised by the link alone.
        content::link(content::object_path(root, linked), mods / "linked.jar", false);
        write_file(game.directory / ".orvane-content.json",
                   R"([{"path":"mods/linked.jar","sha512":")" + linked +
                       R"(","storage":"symlink"}])");
        hardlinked = object("hard-linked mod");
        content::link(content::object_path(root, hardlinked), mods / "hard.jar", true);
        // Unlinked, named by no receipt and with a recorded source: this is the one mod that a
        // scan may offer.
        unused_mod = object("unused mod", true);
        orvane::testing::write_zip(
            dir / "pack.mrpack",
            {orvane::testing::file_entry(
                "modrinth.index.json",
                R"({"formatVersion":1,"game":"minecraft","name":"P","files":[],)"
                R"("dependencies":{"minecraft":"1.20.1"}})")});
        // The pack has no recorded source, yet it is still a candidate because its archive is
        // recognised as a pack.
        pack = content::object_hash(content::import(root, dir / "pack.mrpack"));
        // Nothing uses this object either, but it has no source and is no pack, so removing it
        // could lose the only copy. It must not be offered.
        resource = object("resource pack bytes");
        mismatched = object("will be changed", true);
        const auto changed = content::object_path(root, mismatched);
        // The write permission is added first so that the object can be overwritten in place. Its
        // bytes then no longer match the hash in its name, which keeps it out of the candidates
        // although it has a source and no user.
        fs::permissions(changed, fs::perms::owner_write, fs::perm_options::add);
        write_file(changed, "other bytes");
        undone = object("removed but undoable", true);
        // The receipt names the hash in upper case while the object's own name is left as it was,
        // so matching receipts to objects must ignore case.
        write_file(mods / ".removed" / "6f2c2f1e-2b7e-4c1a-9a55-8f7c7e0e4d11.json",
                   R"({"records":[{"sha512":")" + upper(undone) + R"("}]})");
        pack_file = object("pack file", true);
        // Here the object is named only as a value in the pack file receipt; no link to it exists,
        // so the receipt alone has to protect it.
        write_file(small.directory / ".orvane-pack-files.json",
                   R"({"mods/p.jar":")" + pack_file + R"("})");
        write_file(small.directory / "saves" / "world" / "level.dat", std::string(100, 'w'));
        write_file(root / "runtimes" / "java" / "bin", "java");
    }

    /// Stores `bytes`; with `source`, records a Modrinth source so that it could be fetched again.
    std::string object(const std::string& bytes, bool source = false) {
        // The incoming file is reused by each call. The hash is taken from the path that import
        // returns, so callers identify the object by its name in the store.
        write_file(dir / "incoming", bytes);
        const auto name = content::object_hash(content::import(root, dir / "incoming"));
        if (source) mod_cache::Source{mod_cache::ModrinthSource{"p", "v"}}.remember(root, name);
        return name;
    }

    // An empty keep_going means that the walk is not interrupted.
    Walk walk() const { return {.root = root, .instances = instances, .keep_going = {}}; }
};

TEST(StorageScan, OffersOnlyObjectsThatNothingNeedsAndThatCanBeFetchedOrArePacks) {
    const Library library;
    // The second argument asks for candidates; with false, as in the next test, the lists stay
    // empty.
    const auto report = scan(library.walk(), true, 0);
    EXPECT_THAT(report.mods.candidates, ElementsAre(library.unused_mod));
    EXPECT_EQ(report.mods.bytes, std::string("unused mod").size());
    EXPECT_THAT(report.archives.candidates, ElementsAre(library.pack));
    EXPECT_FALSE(report.cleanup_paused);
}

TEST(StorageScan, CountsEveryFileOnceAndSharedObjectsAsSavings) {
    const Library library;
    const auto report = scan(library.walk(), false, 0);
    const auto linked_size = std::string("linked mod").size();
    const auto hard_size = std::string("hard-linked mod").size();
    // Each object in use by an instance saves one copy: 10 bytes for the symlinked mod plus 15 for
    // the hard-linked one, 25 in all.
    EXPECT_EQ(report.shared_savings_bytes, linked_size + hard_size);
    EXPECT_EQ(report.categories.at("Java runtimes"), 4u);
    EXPECT_GT(report.categories.at("Shared downloads"), 0u);
    EXPECT_GT(report.categories.at("Instances"), 0u);
    ASSERT_EQ(report.instances.size(), 2u);
    EXPECT_EQ(report.instances[0].name, "Big"); // sorted by total, largest first
    EXPECT_EQ(report.instances[0].shared_bytes, linked_size + hard_size);
    std::uint64_t sum = 0;
    for (const auto& [name, bytes] : report.categories) sum += bytes;
    // Equality shows that the categories neither overlap nor leave a file out. A hard link counted
    // under both the store and the instance would break it.
    EXPECT_EQ(sum, report.total_bytes);
    EXPECT_THAT(report.mods.candidates, IsEmpty()); // no candidates asked for
}

TEST(StorageCleanup, RemovesEachRequestedCandidateOnceAndNothingElse) {
    const Library library;
    // The marker is written by hand because no expiry check has run yet; cleanup must remove it
    // along with the object.
    write_file(library.root / "cache/storage/unused" / library.unused_mod, "");
    // The repeated name counts once. The linked and undone mods are in use, the pack belongs to
    // the other kind, and the last name is no object at all; these are skipped without an error.
    const auto removed = cleanup(library.walk(), CleanupKind::mods,
                                 {library.unused_mod, library.unused_mod, library.linked,
                                  library.pack, library.undone, "not-an-object"});
    EXPECT_EQ(removed, (Cleanup{std::string("unused mod").size(), 1}));
    EXPECT_FALSE(fs::exists(content::object_path(library.root, library.unused_mod)));
    EXPECT_FALSE(fs::exists(library.root / "cache/storage/unused" / library.unused_mod));
    for (const auto& kept : {library.linked, library.pack, library.undone, library.pack_file,
                             library.hardlinked, library.resource})
        EXPECT_TRUE(fs::exists(content::object_path(library.root, kept))) << kept;
    // The source record stays, so that the mod can be fetched again.
    EXPECT_TRUE(mod_cache::source(library.root, library.unused_mod));
}

TEST(StorageCleanup, APendingPackInstallPausesCleanupAndExpiry) {
    const Library library;
    const auto id = orvane::random_uuid();
    // An install that has not finished may need objects that no instance links yet, so a saved
    // journal stops candidates, cleanup and expiry together.
    pack_journal::save(library.root, {.id = id,
                                      .update = std::nullopt,
                                      .title = "Pack",
                                      .source = pack_install::ModrinthSource{"abc"},
                                      .version = std::nullopt,
                                      .icon = std::nullopt});
    const auto report = refresh_report(library.walk());
    EXPECT_TRUE(report.cleanup_paused);
    EXPECT_THAT(report.archives.candidates, IsEmpty());
    EXPECT_THAT(report.mods.candidates, IsEmpty());
    EXPECT_EQ(cleanup(library.walk(), CleanupKind::archives, {library.pack}), Cleanup{});
    // A retention of 0 would otherwise list both candidates at once, so the empty result comes
    // from the pause and not from their age.
    EXPECT_THAT(expired_downloads(library.walk(), 0), IsEmpty());

    // What a journal's removal cut short between its steps leaves, and stray entries, list no
    // pending install and pause nothing.
    fs::remove(library.root / "pack-installs" / orvane::to_string(id) / "request.json");
    write_file(library.root / "pack-installs" / "notes.txt", "");
    fs::create_directories(library.root / "pack-installs" / "not-an-id");
    EXPECT_FALSE(refresh_report(library.walk()).cleanup_paused);
    EXPECT_THAT(expired_downloads(library.walk(), 0),
                UnorderedElementsAre(library.pack, library.unused_mod));
    // The pack is still there to remove, which shows that expired_downloads only lists objects and
    // leaves removal to the caller.
    EXPECT_EQ(cleanup(library.walk(), CleanupKind::archives, {library.pack}).removed_files, 1u);
}

TEST(StorageScan, ALinkedObjectFolderFailsTheScan) {
    const Library library;
    const auto objects = library.root / "cache/content/sha512";
    // The objects remain reachable through the link, so the scan fails because of the link itself
    // and not because files are missing.
    fs::rename(objects, library.dir / "objects");
    fs::create_directory_symlink(library.dir / "objects", objects);
    EXPECT_THAT([&] { scan(library.walk(), true, 0); },
                orvane::testing::FailsWith("Symlinks are not allowed in managed paths: " +
                                           objects.string()));
}

TEST(StorageExpiry, OnlyCandidatesUnusedForTheRetentionPeriodExpire) {
    const Library library;
    // The first call finds no markers, so it creates them and the unused time starts counting now.
    // Without this call the marker below would not exist.
    EXPECT_THAT(expired_downloads(library.walk(), 30), IsEmpty()); // first seen unused now
    const auto marker = library.root / "cache/storage/unused" / library.pack;
    ASSERT_TRUE(fs::exists(marker));
    // utimes takes the access time and then the modification time. Both are set to 2001, far
    // beyond the retention period, so the test need not wait.
    const timeval old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimes(marker.c_str(), old), 0);
    // Only the pack's marker was aged. The unused mod has a fresh one, so it appears only when the
    // retention is 0.
    EXPECT_THAT(expired_downloads(library.walk(), 30), ElementsAre(library.pack));
    EXPECT_THAT(expired_downloads(library.walk(), 0),
                UnorderedElementsAre(library.pack, library.unused_mod));
    // remove_objects takes the marker away with the object. A marker left behind would give the
    // same object an old unused time if it were downloaded again.
    const auto removed = remove_objects(library.root, {library.pack}, {});
    EXPECT_EQ(removed.removed_files, 1u);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(StorageScan, AnInstanceFolderThatIsAwayFailsTheScanAndNothingIsMarkedOrRemoved) {
    // The three cases differ in what stands at the instance's path: nothing, a folder without a
    // marker, or a folder whose marker holds another id. An empty marker_left means that the
    // folder exists but no marker is written.
    const struct {
        const char* label;
        std::optional<std::string> marker_left; // a folder stays in place, with this marker
        const char* cause;
    } aways[] = {
        {"folder gone", std::nullopt, "No such file"},
        {"empty mount point", "", "No such file"},
        {"another instance's folder", orvane::to_string(orvane::random_uuid()),
         "Instance directory ownership changed"},
    };
    for (const auto& each : aways) {
        Library library;
        // An instance kept on a drive that is not plugged in: its folder links the unused mod.
        model::Instance away("Away", library.dir / "drive" / "Away");
        content::link(content::object_path(library.root, library.unused_mod),
                      away.directory / "mods" / "unused.jar", false);
        write_file(away.directory / ".orvane-instance", orvane::to_string(away.id));
        // The whole drive folder is renamed, so the link that keeps the mod in use disappears from
        // the walk while the instance stays in the list.
        fs::rename(library.dir / "drive", library.dir / "unplugged");
        if (each.marker_left) fs::create_directories(away.directory);
        if (each.marker_left && !each.marker_left->empty())
            write_file(away.directory / ".orvane-instance", *each.marker_left);
        library.instances.push_back(away);
        const auto failure = "Cannot inspect " + away.directory.string() + ": " + each.cause;
        EXPECT_THAT([&] { scan(library.walk(), true, 0); }, orvane::testing::FailsWith(failure))
            << each.label;
        EXPECT_THAT([&] { refresh_report(library.walk()); }, orvane::testing::FailsWith(failure))
            << each.label;
        EXPECT_THAT([&] { expired_downloads(library.walk(), 0); },
                    orvane::testing::FailsWith(failure))
            << each.label;
        EXPECT_THAT([&] { cleanup(library.walk(), CleanupKind::mods, {library.unused_mod}); },
                    orvane::testing::FailsWith(failure))
            << each.label;
        EXPECT_TRUE(fs::exists(content::object_path(library.root, library.unused_mod)));
        // A marker written now would start the retention period for a mod that the absent instance
        // still uses.
        EXPECT_FALSE(fs::exists(library.root / "cache/storage/unused" / library.unused_mod));

        // Whatever the case left at the mount point has to go first, because a rename cannot
        // replace a folder that is not empty. For the first case there is nothing to remove.
        fs::remove_all(library.dir / "drive");
        fs::rename(library.dir / "unplugged", library.dir / "drive");
        // With the drive back, the same mod is found linked again and is no longer a candidate.
        EXPECT_THAT(scan(library.walk(), true, 0).mods.candidates, IsEmpty()) << each.label;
    }
}

TEST(StorageScan, AnInstanceFolderInsideTheDataDirectoryReachedThroughALinkFailsTheScan) {
    // The walk of the data directory follows no link: such a folder's receipts would go unread.
    const struct {
        const char* label;
        int levels_up; // the folder that is a link, counted up from the instance folder
    } linked_folders[] = {{"the instance folder", 0}, {"the games folder", 1}};
    for (const auto& each : linked_folders) {
        SCOPED_TRACE(each.label);
        Library library;
        const auto& big = library.instances.at(0);
        ASSERT_EQ(big.name, "Big"); // its removal receipt keeps the undone mod in use
        auto link = big.directory;
        // Zero steps leave the instance folder itself, and one step gives its parent. The error
        // must name this link, not just the instance folder.
        for (int level = 0; level < each.levels_up; ++level) link = link.parent_path();
        fs::rename(link, library.dir / "drive");
        fs::create_directory_symlink(library.dir / "drive", link);
        const auto failure = "Cannot inspect " + big.directory.string() +
                             ": Symlinks are not allowed in managed paths: " + link.string();
        EXPECT_THAT([&] { scan(library.walk(), true, 0); }, orvane::testing::FailsWith(failure));
        EXPECT_THAT([&] { expired_downloads(library.walk(), 0); },
                    orvane::testing::FailsWith(failure));
        // The undone mod has a source and no link, so Big's removal receipt is all that protects
        // it. A walk that skipped the folder would let this call delete it.
        EXPECT_THAT([&] { cleanup(library.walk(), CleanupKind::mods, {library.undone}); },
                    orvane::testing::FailsWith(failure));
        EXPECT_TRUE(fs::exists(content::object_path(library.root, library.undone)));
        EXPECT_FALSE(fs::exists(library.root / "cache/storage/unused" / library.undone));
    }
}

TEST(StorageExpiry, AnObjectFoundInUseAgainCountsItsUnusedTimeAfresh) {
    const timeval long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    const struct {
        const char* label;
        // Each function puts the object to use in Small in a different way, given the library and
        // the object's path in the store.
        std::function<void(const Library&, const fs::path&)> use;
    } uses[] = {
        {"linked",
         [](const Library& library, const fs::path& object) {
             content::link(object, library.instances[1].directory / "mods" / "back.jar", false);
         }},
        {"hard-linked",
         [](const Library& library, const fs::path& object) {
             content::link(object, library.instances[1].directory / "mods" / "back.jar", true);
         }},
        {"named by a removal receipt",
         [](const Library& library, const fs::path& object) {
             // The object's file name is its hash, so it can be written into the receipt directly.
             write_file(library.instances[1].directory / "mods" / ".removed" /
                            "0b7c3d4e-2b7e-4c1a-9a55-8f7c7e0e4d11.json",
                        R"({"records":[{"sha512":")" + object.filename().string() + R"("}]})");
         }},
    };
    for (const auto& each : uses) {
        const Library library;
        const auto object = content::object_path(library.root, library.unused_mod);
        const auto marker = library.root / "cache/storage/unused" / library.unused_mod;
        ASSERT_THAT(expired_downloads(library.walk(), 30), IsEmpty()) << each.label;
        // From here the object would expire at the next check, unless its use is noticed in
        // between.
        ASSERT_EQ(::utimes(marker.c_str(), long_ago), 0);
        each.use(library, object); // without telling the retention, as a folder coming back does
        // A refresh also clears the markers of objects it finds in use. If it did not, the old
        // marker would still be there when the use ends.
        refresh_report(library.walk());
        EXPECT_FALSE(fs::exists(marker)) << each.label;
        // Ends the use again, whichever kind it was: links and receipt all lie in this folder.
        // Removing a link leaves the object in the store untouched.
        fs::remove_all(library.instances[1].directory / "mods");
        // The list is empty because the count starts again with a new marker. With the 2001 marker
        // still in place, the object would be listed here.
        EXPECT_THAT(expired_downloads(library.walk(), 30), IsEmpty()) << each.label;
        EXPECT_TRUE(fs::exists(marker)) << each.label;
    }
}

TEST(StorageReport, TheSavedReportIsAnsweredOnlyForItsOwnDataDirectory) {
    const Library library;
    EXPECT_FALSE(cached_report(library.root));
    const auto report = refresh_report(library.walk());
    EXPECT_EQ(cached_report(library.root), report);
    const auto text = read_file(library.root / "cache/storage/report-v1.json");
    EXPECT_TRUE(text.starts_with(R"({"root":")")) << text;
    EXPECT_NE(text.find(R"("cleanupPaused":false)"), std::string::npos);
    // The file stays valid JSON and only its root differs, so the refusal comes from comparing the
    // root with the directory asked about.
    write_file(library.root / "cache/storage/report-v1.json",
               orvane::json::write(Report{.root = "/elsewhere"}));
    EXPECT_FALSE(cached_report(library.root));
}

TEST(StorageScan, AWalkGivesWayToItsContinueCheck) {
    Library library;
    auto walk = library.walk();
    // The walk calls this while it runs, and an exception is the way to stop it. It must reach the
    // caller unchanged, and no partial report may be saved.
    walk.keep_going = [] {
        throw orvane::Error("Storage refresh deferred while Minecraft starts.");
    };
    EXPECT_THAT([&] { refresh_report(walk); },
                orvane::testing::FailsWith("Storage refresh deferred while Minecraft starts."));
    EXPECT_FALSE(cached_report(library.root));
}

TEST(StorageScan, ADamagedReceiptFailsTheScanBeforeAnythingIsRemoved) {
    const Library library;
    // The entry parses as JSON but names no object. Skipping it could make an object in use look
    // unused, so the whole cleanup stops.
    write_file(library.instances[0].directory / ".orvane-content.json", "[{}]");
    EXPECT_THAT([&] { cleanup(library.walk(), CleanupKind::mods, {library.unused_mod}); },
                orvane::testing::FailsWith("missing field `sha512`"));
    EXPECT_TRUE(fs::exists(content::object_path(library.root, library.unused_mod)));
}

TEST(StoragePacks, RecognisesPackArchivesAsThePackReadersDo) {
    TempDir dir;
    using orvane::testing::file_entry;
    // The format is inserted without quotes and becomes a JSON number. Doubled braces are literal
    // ones in fmt, and the single pairs are filled in.
    const auto index = [](std::string_view format, std::string_view dependencies) {
        return file_entry("modrinth.index.json",
                          fmt::format(R"({{"formatVersion":{},"game":"minecraft","name":"P",)"
                                      R"("files":[],"dependencies":{}}})",
                                      format, dependencies));
    };
    const auto manifest = [](std::string_view minecraft) {
        return file_entry("manifest.json",
                          fmt::format(R"({{"manifestType":"minecraftModpack","manifestVersion":1,)"
                                      R"("name":"P","files":[],"minecraft":{}}})",
                                      minecraft));
    };
    const auto valid = index("1", R"({"minecraft":"1.20.1"})");
    std::vector<orvane::testing::Entry> crowded;
    // 20001 empty files plus the index make 20002 entries. The index is valid, so only the number
    // of entries can refuse the archive.
    for (int i = 0; i < 20001; ++i) crowded.push_back(file_entry("f" + std::to_string(i), ""));
    crowded.push_back(valid);
    const struct {
        const char* label;
        std::vector<orvane::testing::Entry> entries;
        bool pack;
    } cases[] = {
        {"modrinth index", {valid}, true},
        {"curseforge manifest after a newer index",
         {index("2", R"({"minecraft":"1"})"), manifest(R"({"version":"1.20.1","modLoaders":[]})")},
         true},
        {"newer index alone", {index("2", R"({"minecraft":"1"})")}, false},
        {"index without the game", {index("1", "{}")}, false},
        {"index whose game version is no text", {index("1", R"({"minecraft":1})")}, false},
        {"index with a repeated key",
         {file_entry("modrinth.index.json",
                     R"({"formatVersion":1,"formatVersion":1,"game":"minecraft","name":"P",)"
                     R"("files":[],"dependencies":{"minecraft":"1"}})")},
         false},
        {"curseforge manifest without a game version", {manifest(R"({"modLoaders":[]})")}, false},
        {"too many entries", crowded, false},
        {"a mod", {file_entry("fabric.mod.json", "{}")}, false},
    };
    // Each case writes to the same path, so the result must come from the archive's present
    // contents. The second case shows that an index in an unsupported format does not hide a
    // usable manifest.
    for (const auto& each : cases) {
        orvane::testing::write_zip(dir / "archive.zip", each.entries);
        EXPECT_EQ(is_pack_archive(dir / "archive.zip"), each.pack) << each.label;
    }
    write_file(dir / "plain", "not a zip");
    // A file that is no zip is simply not a pack, while a file that cannot be opened is an error.
    // Answering false for it would hide the failed read.
    EXPECT_FALSE(is_pack_archive(dir / "plain"));
    EXPECT_THAT([&] { is_pack_archive(dir / "missing"); },
                orvane::testing::FailsWith("No such file"));
}

TEST(StorageCategories, NameEveryPartOfTheDataDirectory) {
    // Paths are relative to the data directory and need not exist, since the name follows from the
    // path alone. Being under cache is not enough to count as a download: cache/versions goes with
    // the launcher's other files.
    const std::pair<const char*, const char*> cases[] = {
        {"cache/content/sha1/ab", "Shared downloads"},
        {"cache/content/mod-sources/ab/cd", "Shared downloads"},
        {"cache/libraries/a.jar", "Libraries"},
        {"cache/assets/x", "Assets"},
        {"cache/versions/1.20.1.json", "Launcher and other files"},
        {"runtimes/java/bin/java", "Java runtimes"},
        {"games/a/saves/x", "Instances"},
        {"instances.json", "Launcher and other files"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(category(path), name) << path;
}

} // namespace
} // namespace orvane_core::storage
