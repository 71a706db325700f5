/*
 * Exercises the journal that a pending pack install keeps in `pack-installs/<id>` and what
 * `recover` does with one left by an interrupted run. Each test builds a Journals on its own
 * temporary folder, saves a request, then plants or removes files by hand to imitate the moment of
 * interruption. After that it calls `list`, `recover` or another journal function and looks at the
 * folders and the store. The request makes a journal count as pending; the other files beside it
 * record how far the run came.
 */
#include "files/ownership.hpp"
#include "launcher-core/tests/packs/pack_world.hpp"
#include "packs/pack_journal.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace orvane_core::pack_journal {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using testing::read_bytes;
using testing::write_bytes;

// Member order matters: the store opens inside `dir`, and `root` is read from the store. The path
// helpers work from the current `id`, so a test that changes `id` moves them all to another
// journal.
struct Journals {
    orvane::testing::TempDir dir;
    store::Store store = store::Store::open(dir / "data");
    fs::path root = store.data_dir();
    orvane::Uuid id = orvane::random_uuid();

    Request request(bool update = false) const {
        return {.id = id,
                .update = update ? std::optional(Update{}) : std::nullopt,
                .title = "Pack",
                .source = pack_install::ModrinthSource{"abc"},
                .version = std::nullopt,
                .icon = std::nullopt};
    }
    fs::path folder() const { return root / "pack-installs" / orvane::to_string(id); }
    fs::path games() const { return root / "games"; }
    fs::path instance_folder() const { return games() / orvane::to_string(id); }
    // Carries the journal's own id and the folder named after it, so that recovery can match the
    // commit record with the request and the folder on disk.
    model::Instance record() const {
        model::Instance instance("Pack", instance_folder());
        instance.id = id;
        instance.game_version = "1.21";
        return instance;
    }
};

TEST(PackJournal, ListsOnlyJournalsWithARequestNamedByTheirFolder) {
    Journals j;
    EXPECT_TRUE(list(j.root).empty());
    fs::create_directories(j.root / "pack-installs/not-an-id");
    // The folder name is a valid id, but `request.json` is a directory here, so it does not count
    // as a request.
    fs::create_directories(j.root / "pack-installs" / orvane::to_string(orvane::random_uuid()) /
                           "request.json");
    save(j.root, j.request());
    checkpoint(j.root, j.id, 10, 40);
    const auto pending = list(j.root);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].checkpoint, (Checkpoint{10, 40}));
    EXPECT_GT(pending[0].last_requested_ms, 0u);
    // Just the start is compared, since the text goes on after the checkpoint with fields this
    // test does not pin.
    EXPECT_THAT(
        orvane::json::write(pending[0]),
        ::testing::StartsWith(
            R"({"id":")" + orvane::to_string(j.id) +
            R"(","update":null,"title":"Pack","source":{"modrinth":"abc"},"version":null,"icon":null,"checkpoint":{"bytes":10,"total":40},)"));
    recover(j.store);
    EXPECT_TRUE(fs::exists(j.root / "pack-installs/not-an-id")) << "what is not a journal stays";

    auto other = j.request();
    other.id = orvane::random_uuid();
    // A readable request with a foreign id is an error, not something to skip: the folder name and
    // the id inside must agree.
    write_bytes(j.folder() / "request.json", orvane::json::write(other));
    EXPECT_THAT([&] { list(j.root); }, FailsWith("Mismatched pending install ID"));
}

// An install that ends renames its journal away at any moment, also while a list reads it.
TEST(PackJournal, ListingSkipsAJournalThatGoesWhileItIsRead) {
    constexpr std::size_t listings = 5000;
    Journals j;
    save(j.root, j.request());
    std::atomic<bool> failed = false;
    std::atomic<std::size_t> listed = 0;
    // Not atomic, so it is read only after the lister has been joined.
    std::string failure;
    std::jthread lister([&](std::stop_token stop) {
        // An exception that left the thread function would end the whole process, so its text is
        // kept for the check at the end.
        try {
            for (; !stop.stop_requested(); ++listed) list(j.root);
        } catch (const std::exception& error) {
            failure = error.what();
            failed = true;
        }
    });
    // Staying in the same parent makes each move a plain rename, and the name is not an id, so a
    // list that meets it passes over it.
    const auto away = j.root / "pack-installs/.removed-ended";
    // `listed` stops rising once the lister has failed, so without the second condition this loop
    // would never end.
    while (listed < listings && !failed) {
        fs::rename(j.folder(), away);
        fs::rename(away, j.folder());
    }
    lister.request_stop();
    lister.join();
    EXPECT_EQ(failure, "");
}

TEST(PackJournal, ReadsOnlyValidCheckpoints) {
    Journals j;
    save(j.root, j.request());
    // In turn: more bytes than the total, a zero total, text that is not JSON, and a missing
    // total. Each reads as no checkpoint rather than as an error.
    for (const auto* text :
         {R"({"bytes":10,"total":5})", R"({"bytes":0,"total":0})", "garbage", R"({"bytes":1})"}) {
        write_bytes(j.folder() / "progress.json", text);
        EXPECT_EQ(read_checkpoint(j.root, j.id), std::nullopt) << text;
    }
    // The array form is accepted too, with bytes first and the total second.
    write_bytes(j.folder() / "progress.json", "[5,10]");
    EXPECT_EQ(read_checkpoint(j.root, j.id), (Checkpoint{5, 10}));
}

TEST(PackJournal, WritesACommitRecordOnlyForJournaledInstalls) {
    Journals j;
    // Without a saved request this does nothing; it must not create a journal folder for an
    // ordinary install.
    before_commit(j.root, j.record());
    EXPECT_FALSE(fs::exists(j.folder()));
    save(j.root, j.request());
    before_commit(j.root, j.record());
    EXPECT_TRUE(fs::exists(j.folder() / "profile.json"));
}

TEST(PackJournalRecovery, RegistersACommitCutShortAndKeepsWhatCanBeResumed) {
    {
        Journals j; // the staged folder never moved: the install stays pending, its staging goes
        save(j.root, j.request());
        before_commit(j.root, j.record());
        // A staging folder is known by `.pack-`, the id and a suffix. The instance folder does not
        // exist, so there is no commit to finish.
        fs::create_directories(j.games() / (".pack-" + orvane::to_string(j.id) + "-abc123/mods"));
        recover(j.store);
        EXPECT_TRUE(j.store.instances().empty());
        EXPECT_EQ(list(j.root).size(), 1u);
        EXPECT_FALSE(fs::exists(j.games() / (".pack-" + orvane::to_string(j.id) + "-abc123")));
    }
    {
        Journals j; // moved into place, not registered: recovery registers it
        save(j.root, j.request());
        before_commit(j.root, j.record());
        fs::create_directories(j.instance_folder());
        // The folder and its marker stand for a finished move. Together with the commit record
        // written before it, they are what recovery needs to register the instance and drop the
        // journal.
        store::write_marker(j.instance_folder(), j.id);
        recover(j.store);
        ASSERT_EQ(j.store.instances().size(), 1u);
        EXPECT_EQ(j.store.instances()[0].id, j.id);
        EXPECT_FALSE(fs::exists(j.folder()));
    }
    {
        Journals j; // a marker that is not exactly the id
        save(j.root, j.request());
        before_commit(j.root, j.record());
        // One trailing newline is enough for refusal: the marker is compared exactly, not trimmed.
        write_bytes(j.instance_folder() / ".orvane-instance", orvane::to_string(j.id) + "\n");
        EXPECT_THAT([&] { recover(j.store); }, FailsWith("Invalid interrupted pack commit"));
        EXPECT_TRUE(j.store.instances().empty());
        // A folder whose deletion was cut short has lost its marker: no commit, no failed start.
        fs::remove(j.instance_folder() / ".orvane-instance");
        EXPECT_NO_THROW(recover(j.store));
        EXPECT_TRUE(j.store.instances().empty());
        EXPECT_EQ(list(j.root).size(), 1u);
    }
}

TEST(PackJournalRecovery, SettlesUpdateJournals) {
    {
        Journals j; // the instance was deleted meanwhile: its journal goes, nothing stops the start
        save(j.root, j.request(true));
        // Even a journal that holds a swap file is dropped when the store has no instance with its
        // id.
        write_bytes(j.folder() / "swap.json", "{}");
        recover(j.store);
        EXPECT_FALSE(fs::exists(j.folder()));
    }
    // The quotes belong to the values, as the file holds a JSON string. The first name has the
    // right start but climbs out of the folder, the second does not carry this instance's id, and
    // the third is a bare climb. Recovery must throw on each.
    for (const auto* name : {"\".pack-x/../../escape\"", "\".pack-other-abc\"", "\"../../x\""}) {
        Journals j;
        auto instance = j.store.save(j.record(), true);
        auto request = j.request(true);
        request.id = instance.id;
        // The journal has to sit under the id of the saved instance, or recovery would treat the
        // instance as deleted and never reach the staging name.
        j.id = instance.id;
        save(j.root, request);
        write_bytes(j.folder() / "staging.json", name);
        EXPECT_THAT([&] { recover(j.store); }, FailsWith("Invalid update staging folder")) << name;
    }
}

TEST(PackJournal, RefusesWorkWhileASwapAwaitsRecovery) {
    Journals j;
    EXPECT_NO_THROW(ensure_settled(j.root, j.id));
    // A directory serves as well as a file here: the presence of the name blocks work, not its
    // content.
    fs::create_directories(j.folder() / "swap.json");
    EXPECT_THAT([&] { ensure_settled(j.root, j.id); },
                FailsWith("Restart the launcher to finish recovering this modpack update"));
    remove(j.root, j.id);
    EXPECT_FALSE(fs::exists(j.folder()));
    // Removing a journal that is already gone is not an error.
    EXPECT_NO_THROW(remove(j.root, j.id));

    fs::create_directories(j.dir / "elsewhere" / orvane::to_string(j.id));
    // The real folder has to go first, as a symlink cannot be created over an existing path.
    fs::remove_all(j.root / "pack-installs");
    fs::create_directory_symlink(j.dir / "elsewhere", j.root / "pack-installs");
    for (const auto& operation :
         std::vector<std::function<void()>>{[&] { ensure_settled(j.root, j.id); },
                                            [&] { remove(j.root, j.id); }, [&] { list(j.root); }}) {
        EXPECT_THAT(operation, FailsWith("Symlinks are not allowed in managed paths"));
    }
    // The target holds a folder with the matching id, so its survival shows that `remove` threw
    // before deleting through the link.
    EXPECT_TRUE(fs::exists(j.dir / "elsewhere" / orvane::to_string(j.id)));
}

} // namespace
} // namespace orvane_core::pack_journal
