/*
 * Runs the update and its recovery in the test's own process against a real instance in a
 * temporary folder. A prepared instance comes with a request that fits it; a test applies it as it
 * is, spoils one part of it, or plants a journal as an interrupted update would leave it. The
 * results are read back from the mods folder, the managed list and the journal folder. Recovery
 * needs a store opened on the same data, through which it learns which instances exist.
 */
#include "content/mod_cache.hpp"
#include "launcher-core/tests/mod_updates/update_fixture.hpp"
#include "mod_updates/transaction.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::mod_updates::transaction {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

/// The names in the mods folder, sorted.
std::vector<std::string> listing(const fs::path& mods) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mods)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

// The members are initialised in the order they are declared, and each step needs the ones before
// it: prepare creates the data folder, canonical needs that folder to exist, and the request is
// read from the managed list that prepare wrote. Moving a member breaks this. The temporary folder
// comes first, so it is removed last.
struct Prepared {
    TempDir dir;
    fs::path data = dir / "data";
    model::Instance instance = fixture::prepare(data);
    fs::path root = fs::canonical(data);
    fs::path mods = instance.directory / "mods";
    fixture::Request request = fixture::request(root, instance);

    void apply() const {
        transaction::apply(root, instance, request.installed, request.selections,
                           request.downloads);
    }
};

TEST(ModUpdateTransaction, ReplacesTheSelectedModsAndAddsTheNewDependency) {
    const Prepared prepared;
    prepared.apply();

    // "a.jar" is replaced under its own name. The download for b is called "b-2.jar", but the
    // installed file was disabled, so the new one gets the ".disabled" ending as well.
    EXPECT_THAT(listing(prepared.mods),
                testing::ElementsAre("a.jar", "b-2.jar.disabled", "lib.jar"));
    // The name did not change, so the content is what proves that the file was replaced.
    EXPECT_EQ(content::digest(prepared.mods / "a.jar"),
              orvane::digest_hex(orvane::DigestKind::sha512, "new a"));
    const auto list = modpack::shared_files(prepared.instance);
    // A fatal check, because the lines below index the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, "mods/a.jar");
    EXPECT_EQ(list[0].version->id, "a-2");
    EXPECT_FALSE(list[0].dependency);
    EXPECT_EQ(list[1].path, "mods/b-2.jar"); // no ".disabled" in the list
    // The mark is carried over from the old entry of b, as the download says nothing about it. The
    // library was not selected by the user, so it is listed as a dependency and not as kept.
    EXPECT_TRUE(list[1].kept);
    EXPECT_EQ(list[2].path, "mods/lib.jar");
    EXPECT_TRUE(list[2].dependency);
    EXPECT_FALSE(list[2].kept);
    EXPECT_EQ(list[2].storage, "symlink");
    // A journal left after a successful update would make the next one refuse to start.
    EXPECT_FALSE(fs::exists(prepared.root / "mod-updates" /
                            (orvane::to_string(prepared.instance.id) + ".json")));
    EXPECT_TRUE(mod_cache::source(prepared.root, list[2].sha512));
}

TEST(ModUpdateTransaction, RefusesCollisionsAndChangedFilesBeforeAnythingMoves) {
    // Downloads 0, 1 and 2 are a, b and the library. The first case shows that names collide
    // regardless of case and of a ".disabled" ending: "LIB.jar.disabled" blocks "lib.jar". In the
    // case of the wrong object, the library's checksum is kept but the file holds "new a", so the
    // content is hashed again and not taken on trust.
    const struct {
        const char* label;
        std::function<void(Prepared&)> setup;
        const char* message;
    } cases[] = {
        {"unrelated file in another case",
         [](Prepared& p) { write_file(p.mods / "LIB.jar.disabled", "mine"); },
         "lib.jar collides with another installed mod"},
        {"two downloads of one name",
         [](Prepared& p) { p.request.downloads[2].file.filename = "a.jar"; },
         "a.jar collides with another installed mod"},
        {"installed file changed",
         [](Prepared& p) { p.request.installed[0].sha512 = std::string(128, '0'); },
         "a.jar changed before updating"},
        {"selection gone", [](Prepared& p) { p.request.selections[0].from = "a-0"; },
         "Mod is no longer installed"},
        {"target not downloaded",
         [](Prepared& p) { p.request.downloads.erase(p.request.downloads.begin()); },
         "A selected release is missing from the download plan"},
        {"no checksum", [](Prepared& p) { p.request.downloads[2].file.hashes.clear(); },
         "Missing verified mod checksum"},
        {"wrong object",
         [](Prepared& p) { p.request.downloads[2].object = p.request.downloads[0].object; },
         "Downloaded mod failed verification"},
        {"bad new name", [](Prepared& p) { p.request.downloads[2].file.filename = "lib.zip"; },
         "Invalid mod update filename"},
    };
    for (const auto& each : cases) {
        Prepared prepared;
        each.setup(prepared);
        // Taken after the setup, since the first case adds a file of its own to the folder.
        const auto before = listing(prepared.mods);
        const auto list = read_file(prepared.instance.directory / ".orvane-content.json");
        EXPECT_THAT([&] { prepared.apply(); }, FailsWith(each.message)) << each.label;
        EXPECT_EQ(listing(prepared.mods), before) << each.label;
        EXPECT_EQ(read_file(prepared.instance.directory / ".orvane-content.json"), list);
    }
}

TEST(ModUpdateTransaction, AJournalLeftBehindRefusesTheNextUpdateUntilRecovered) {
    const Prepared prepared;
    // The journal names no files, so there is nothing to put back; that it exists is enough to
    // block the update.
    write_file(journal_path(prepared.root, prepared.instance.id),
               R"({"token":"6f2c2f1e-2b7e-4c1a-9a55-8f7c7e0e4d11","current":[],"next":[],)"
               R"("manifest_hash":""})");
    EXPECT_TRUE(pending(prepared.root, prepared.instance.id));
    EXPECT_THAT([&] { prepared.apply(); },
                FailsWith("Restart the launcher to recover the previous mod update"));

    const auto store = store::Store::open(prepared.data);
    recover_interrupted(store);
    EXPECT_FALSE(pending(prepared.root, prepared.instance.id));
    // The same request that was refused above now goes through, so the refusal left nothing behind
    // that stands in its way.
    prepared.apply();
}

TEST(ModUpdateTransaction, RecoveryDiscardsJournalsOfDeletedInstancesAndIgnoresOtherNames) {
    const Prepared prepared;
    // The name is an id that no instance in the store has. The content is not valid JSON, so the
    // journal must be dropped on its name alone. "notes.json" is not named by an id and therefore
    // stays.
    const auto gone = prepared.root / "mod-updates" / "0b9d6a0c-9a5e-4b43-8f1e-3f4c2b1a0d9e.json";
    write_file(gone, "not even JSON");
    write_file(prepared.root / "mod-updates" / "notes.json", "{}");
    const auto store = store::Store::open(prepared.data);
    recover_interrupted(store);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(prepared.root / "mod-updates" / "notes.json"));
}

TEST(ModUpdateTransaction, RecoveryRestoresAnOldFileThatSharesItsNameWithTheNewOne) {
    // Interrupted after "a.jar" moved out and the new "a.jar" moved in, before the list.
    const Prepared prepared;
    // The managed list on disk does not have this hash, so the update counts as not committed and
    // recovery has to go back to the old files.
    const Journal journal{
        .token = orvane::random_uuid(),
        .current = {{"a.jar", prepared.request.installed[0].sha512}},
        .next = {{"a.jar", orvane::digest_hex(orvane::DigestKind::sha512, "new a")}},
        .manifest_hash = std::string(128, 'f')};
    const auto stage = journal.stage(prepared.mods);
    fs::create_directory(stage);
    // The old file waits in the staging folder under its position in "current": entry 0 becomes
    // "old-0".
    fs::rename(prepared.mods / "a.jar", stage / "old-0");
    content::link(prepared.request.downloads[0].object, prepared.mods / "a.jar", false);
    write_file(journal_path(prepared.root, prepared.instance.id), orvane::json::write(journal));

    const auto store = store::Store::open(prepared.data);
    recover_interrupted(store);
    // The staging folder is gone from the listing too, and the mod that the journal does not name
    // is untouched. Both versions are called "a.jar", so the digest below is needed to tell that
    // the old one is back.
    EXPECT_THAT(listing(prepared.mods), testing::ElementsAre("a.jar", "b.jar.disabled"));
    EXPECT_EQ(content::digest(prepared.mods / "a.jar"), prepared.request.installed[0].sha512);
}

} // namespace
} // namespace orvane_core::mod_updates::transaction
