/*
 * Checks how content files of an instance are indexed and matched to projects. A test places
 * files, refreshes the index and then asks: matches reads what the index already holds, while
 * check_project_membership may also send hashes without a project to the lookup. The fixture keeps
 * the store, index and content in one temporary folder and replaces the online lookup with a
 * function that records its calls. The later tests cover deleted instances, limits on queries, and
 * links whose target is gone or is not a stored object.
 */
#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "instances/content_indexing.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace orvane_core::content_indexing {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using model::Instance;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using Names = std::vector<std::string>;

// The members are built in the order they are declared, and later ones need earlier ones: root
// comes from the open store, the index opens on root, and services is made from all of them. The
// lookup captures this, so it works only on the fixture it was built in.
struct IndexingTest : ::testing::Test {
    TempDir dir;
    orvane::Guarded<store::Store> store{store::Store::open(dir / "data")};
    fs::path root = store.lock()->data_dir();
    content_index::Index index = content_index::Index::open(root);
    instance_content::IdentityCache identities;
    std::vector<std::size_t> lookups;         // the size of each lookup asked
    std::map<std::string, std::string> known; // hash → project that the lookup finds
    std::optional<std::size_t> fail_lookup;   // the lookup number that fails
    Services services{store, index, identities, root,
                      [this](const std::vector<std::string>& hashes) {
                          lookups.push_back(hashes.size());
                          // The call is recorded before this check, so a failed lookup is counted
                          // too. With fail_lookup at 2 the second call throws; while it is unset,
                          // the comparison is false.
                          if (fail_lookup == lookups.size()) throw orvane::Error("rate limited");
                          std::map<std::string, modrinth::Version> found;
                          for (const auto& hash : hashes) {
                              // A hash without a known project is left out of the answer, which is
                              // how a file that the service does not know looks to the caller.
                              if (!known.contains(hash)) continue;
                              modrinth::Version version;
                              version.project_id = known.at(hash);
                              found.emplace(hash, version);
                          }
                          return found;
                      }};
    Instance instance = store.lock()->create_version("Game", "1.20.1", [](Instance&) {});
    fs::path mods = instance.directory / "mods";

    /// A managed mod of `project`, placed from the content store.
    void place_managed(const std::string& name, const std::string& project) {
        write_file(dir / "source" / name, "bytes of " + name);
        // The order matters: the link needs the stored object, and the record below needs both the
        // object's hash and the kind of storage that linking chose.
        const auto object = content::import(root, dir / "source" / name);
        const auto storage = content::link(object, mods / name, false);
        modrinth::Version version;
        version.id = "v-" + project;
        version.project_id = project;
        // The file is placed under its full name but recorded under its base name. For a disabled
        // mod such as x.jar.disabled, the index has to bring the two together.
        modpack::record_shared(instance,
                               {.path = "mods/" + std::string(instance_content::base_name(name)),
                                .sha512 = content::object_hash(object),
                                .storage = storage,
                                .version = version});
    }
    std::map<orvane::Uuid, bool> matches(Names projects) {
        return indexed_project_matches(services, Kind::Mod, projects);
    }
};

TEST_F(IndexingTest, AnInstanceWithoutFoldersGetsEmptyScopesOfEveryKind) {
    EXPECT_TRUE(matches({"P"}).empty()); // nothing indexed yet
    refresh_instance_index(services, instance.id);
    for (const auto kind : instance_content::all_kinds)
        EXPECT_TRUE(index.stored_stamps(instance.id, kind));
    // The refresh turns no entry into a firm false: the instance is now known not to have the
    // project. With no files there are no hashes to ask about, so the lookup stays unused.
    EXPECT_EQ(matches({"P"}), (std::map<orvane::Uuid, bool>{{instance.id, false}}));
    EXPECT_TRUE(lookups.empty());
}

TEST_F(IndexingTest, ManagedFilesCarryTheirProjectAndOthersAreIdentifiedByHash) {
    place_managed("x.jar.disabled", "managed-project");
    write_file(mods / "own.jar", "player's own");
    known[content::digest(mods / "own.jar")] = "found-project";
    refresh_index_scopes(services, instance.id, {Kind::Mod});
    // One match is enough to decide, so this is true although own.jar is still unidentified. For
    // found-project that same file leaves the question open, and the instance is missing from the
    // map instead of being false.
    EXPECT_EQ(matches({"managed-project"}), (std::map<orvane::Uuid, bool>{{instance.id, true}}));
    EXPECT_TRUE(matches({"found-project"}).empty()); // own.jar not identified yet: undecided

    // Sends the one open hash to the lookup and keeps the answer in the index, where matches then
    // finds it.
    EXPECT_TRUE(check_project_membership(services, instance.id, Kind::Mod, {"found-project"}));
    EXPECT_EQ(lookups, std::vector<std::size_t>{1});
    EXPECT_EQ(matches({"found-project"}), (std::map<orvane::Uuid, bool>{{instance.id, true}}));
    // No hash is open any more, so the answer is false without a second lookup.
    EXPECT_FALSE(check_project_membership(services, instance.id, Kind::Mod, {"cf:5"}));
    EXPECT_EQ(lookups.size(), 1u);

    // Managed files are listed by project and others by hash. The player's file stays a hash even
    // after the index has learned its project.
    const auto membership = content_membership(services, instance.id, Kind::Mod);
    EXPECT_EQ(membership.projects, Names{"managed-project"});
    EXPECT_EQ(membership.hashes, Names{content::digest(mods / "own.jar")});
    EXPECT_EQ(orvane::json::write(membership).substr(0, 13), R"({"projects":[)");
}

TEST_F(IndexingTest, FilesWhoseNamesReadAlikeAsTextAreIndexedApart) {
    // Two Latin-1 names and a UTF-8 name holding the replacement character: one text, three files.
    const Names names{"caf\xe9.jar", "caf\xe8.jar", "caf\xef\xbf\xbd.jar"};
    for (const auto& name : names) {
        write_file(mods / name, "the mod " + name);
        known[content::digest(mods / name)] = "project of " + name;
    }
    // If the names were reduced to the same text, the three files would meet under one name. The
    // checks after this show that each kept its own hash and project.
    EXPECT_NO_THROW(refresh_index_scopes(services, instance.id, {Kind::Mod}));
    for (const auto& name : names) {
        EXPECT_TRUE(
            check_project_membership(services, instance.id, Kind::Mod, {"project of " + name}))
            << name;
    }
}

TEST_F(IndexingTest, AChangedFileMovesTheStampsAndIsRescanned) {
    write_file(mods / "a.jar", "one");
    const auto stamp = content_membership_stamp(services, instance.id, Kind::Mod);
    refresh_index_scopes(services, instance.id, {Kind::Mod});
    // The file grows from 3 to 7 bytes, so the change shows in its size even when both writes get
    // the same time.
    std::ofstream(mods / "a.jar", std::ios::app) << "more";
    EXPECT_NE(content_membership_stamp(services, instance.id, Kind::Mod), stamp);
    // Only the hash of the changed content is known, so P can be found only if the second refresh
    // reads the file again.
    known[content::digest(mods / "a.jar")] = "P";
    refresh_index_scopes(services, instance.id, {Kind::Mod});
    EXPECT_TRUE(check_project_membership(services, instance.id, Kind::Mod, {"P"}));
}

TEST_F(IndexingTest, UnattributedHashesAreAskedInChunksUntilALookupFails) {
    // Each file holds its own number, which makes 250 different hashes to ask for.
    for (int i = 0; i < 250; ++i) write_file(mods / fmt::format("m{}.jar", i), std::to_string(i));
    refresh_index_scopes(services, instance.id, {Kind::Mod});
    fail_lookup = 2;
    EXPECT_THAT([&] { identify_index_files(services, instance.id, Kind::Mod); },
                FailsWith("rate limited"));
    EXPECT_EQ(lookups, (std::vector<std::size_t>{100, 100}));
    // The first 100 answers are kept although the second lookup failed, and 150 hashes remain. The
    // next run asks only for those, in chunks of 100 and 50. The lookup knows none of them, so a
    // hash also counts as asked when nothing was found.
    EXPECT_EQ(index.unidentified_hashes(instance.id, Kind::Mod).size(), 150u);
    fail_lookup.reset();
    identify_index_files(services, instance.id, Kind::Mod);
    EXPECT_EQ(lookups, (std::vector<std::size_t>{100, 100, 100, 50}));
}

TEST_F(IndexingTest, ADeletedInstanceIsForgotten) {
    refresh_instance_index(services, instance.id);
    store.lock()->remove(instance.id);
    // The local copy still supplies stamps after the store has dropped the instance. The refresh
    // must go by the store and clear the index entry instead of renewing it.
    refresh_changed_scopes(services, instance.id, content_index::scope_stamps(instance));
    EXPECT_FALSE(index.stored_stamps(instance.id, Kind::Mod));
}

/// Whether a thread waits for the mutex, which the caller holds: glibc's lock word turns 2 as
/// soon as a second thread queues for it.
bool has_waiter(std::mutex& mutex) {
    // Reads a private field of glibc's mutex, so this builds only against glibc. The word is 0
    // when free, 1 when held and 2 when held with a possible waiter.
    return __atomic_load_n(&mutex.native_handle()->__data.__lock, __ATOMIC_ACQUIRE) == 2;
}

TEST_F(IndexingTest, AnInstanceDeletedWhileARefreshWritesIsForgottenAfterIt) {
    write_file(mods / "a.jar", "a");
    refresh_instance_index(services, instance.id);
    store.lock()->remove(instance.id);
    auto& scope = index.scope_lock(instance.id);
    std::unique_lock refreshing(scope); // a refresh that passed its last stamp check
    // The async policy is required: a deferred task would start only at get(), and the loop below
    // would wait for it without end.
    auto forgetting =
        std::async(std::launch::async, [&] { refresh_changed_scopes(services, instance.id, {}); });
    // Goes on once the thread is queued for the lock or has finished. If it finished without
    // taking the lock, the row written next would remain and the last check would fail.
    while (forgetting.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           !has_waiter(scope))
        std::this_thread::yield();
    // Stands for the late write of the running refresh, made after the instance is gone. The
    // waiting thread must remove it once it gets the lock.
    index.replace(instance.id, {{Kind::Mod, "stamp", "inventory", {{"a.jar", "hash", {}}}}});
    // Must come before get(), because the thread being waited for needs this lock to finish.
    refreshing.unlock();
    forgetting.get();
    EXPECT_FALSE(index.stored_stamps(instance.id, Kind::Mod));
}

TEST_F(IndexingTest, QueriesRefuseSelectionsOutsideTheirLimits) {
    for (const auto& projects : {Names{}, Names(9, "p")}) {
        EXPECT_THAT([&] { matches(projects); }, FailsWith("Invalid project selection"));
        EXPECT_THAT([&] { check_project_membership(services, instance.id, Kind::Mod, projects); },
                    FailsWith("Invalid project selection"));
    }
    // None of these files exists; the number of names alone is enough to be refused.
    EXPECT_THAT(
        [&] { content_identity_files_for(services, instance.id, Kind::Mod, Names(33, "a")); },
        FailsWith("Too many content identities requested"));
}

TEST_F(IndexingTest, IdentityRowsCarryTheSha512OfEveryFileAsked) {
    place_managed("managed.jar", "P");
    write_file(mods / "own.jar", "own");
    write_file(instance.directory / "resourcepacks/Folder/pack.mcmeta", "{}");
    // Without a list of names every file of the kind is asked for. An empty list, as used below,
    // asks for none, and a name without a file, such as x, gives no row.
    const auto all = content_identity_files_for(services, instance.id, Kind::Mod, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].sha512, content::digest(mods / "own.jar"));
    EXPECT_TRUE(content_identity_files_for(services, instance.id, Kind::Mod, Names{}).empty());
    EXPECT_EQ(
        content_identity_files_for(services, instance.id, Kind::Mod, Names{"own.jar", "x"}).size(),
        1u);
    const auto packs =
        content_identity_files_for(services, instance.id, Kind::ResourcePack, std::nullopt);
    ASSERT_EQ(packs.size(), 1u);
    // An unpacked pack is a folder with no single file to hash, so it keeps its row but has no
    // checksum.
    EXPECT_FALSE(packs[0].sha512);
}

TEST_F(IndexingTest, ALinkIsPassedOverOnlyWhenItsTargetIsGone) {
    write_file(mods / "own.jar", "own");
    write_file(dir / "outside/real.jar", "the player's own");
    const auto own = content::digest(mods / "own.jar");
    const auto linked = mods / "linked.jar";
    const std::string refused = "Invalid SHA-512 checksum"; // the target is named like no object
    // The first target is a well-formed object path with nothing stored there, the second a
    // missing file elsewhere, and the third a real file outside the store.
    for (const auto& [target, broken] : {
             std::pair(content::object_path(root, std::string(128, 'b')), true),
             std::pair(dir / "outside/gone.jar", true),
             std::pair(dir / "outside/real.jar", false),
         }) {
        SCOPED_TRACE(target);
        // Removes the link itself and not its target; in the first round there is nothing to
        // remove yet.
        fs::remove(linked);
        fs::create_symlink(target, linked);
        const auto membership = [&] {
            return content_membership(services, instance.id, Kind::Mod);
        };
        const auto stamp = [&] { content_membership_stamp(services, instance.id, Kind::Mod); };
        const auto rows = [&] {
            return content_identity_files_for(services, instance.id, Kind::Mod, std::nullopt);
        };
        if (broken) {
            // A broken link drops out of the membership, yet keeps its row among the identities,
            // where linked.jar comes before own.jar.
            EXPECT_EQ(membership().hashes, Names{own});
            EXPECT_NO_THROW(stamp());
            const auto identities = rows();
            ASSERT_EQ(identities.size(), 2u);
            EXPECT_FALSE(identities[0].sha512); // nothing to hash
            EXPECT_EQ(identities[1].sha512, own);
        } else {
            // A link that leads to a real file is not passed over, so the same three calls fail
            // instead of leaving the mod out unnoticed.
            EXPECT_THAT(membership, FailsWith(refused));
            EXPECT_THAT(stamp, FailsWith(refused));
            EXPECT_THAT(rows, FailsWith(refused));
        }
    }
}

} // namespace
} // namespace orvane_core::content_indexing
