#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <atomic>
#include <latch>
#include <thread>

namespace orvane_core::content {
namespace {

namespace fs = std::filesystem;
using orvane::digest_hex;
using orvane::DigestKind;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

constexpr auto host = "cdn.modrinth.com";
// Seventeen bytes. Tests that need wrong content of the right size use another body of this
// length, so that only the hash can give it away.
const std::string bytes = "mod archive bytes";
const std::string sha512 = digest_hex(DigestKind::sha512, bytes);

std::string url(std::string_view path) {
    return fmt::format("https://{}{}", host, path);
}

struct ObjectStoreTest : ::testing::Test {
    // Members are initialised in the order they are declared: `root` needs `dir`, and `network`
    // needs the certificate and proxy of `services`, so these two come first.
    StandIn services;
    TempDir dir;
    fs::path root = dir / "data";
    net::Network network{[](const std::string&) {},
                         net::Connection{services.authority_pem(), services.proxy()}};
    // GoogleTest builds a new fixture for each test, so neither stored objects nor download slots
    // carry over from one to the next.
    ContentStore store;

    ObjectStoreTest() { fs::create_directories(root); }

    std::size_t requests(std::string_view path) const {
        return services.requests(host, path).size();
    }
    // The defaults describe `bytes`, so a test passes only what it varies. The progress callback
    // does nothing here; tests that care about progress call the store directly.
    fs::path fetch(const std::vector<std::string>& urls, std::string_view hash = sha512,
                   std::uint64_t size = bytes.size(), bool lenient = false) {
        return store.fetch_with_progress(root, network, urls, hash, size, lenient,
                                         [](std::uint64_t) {});
    }
};

TEST_F(ObjectStoreTest, StoresAnObjectOnceReadOnlyAndReusesItWithoutARequest) {
    services.route("GET", host, "/a.jar", Reply::bytes(bytes));
    // A leftover in another cache folder, named by the same hash. The fetch below is expected to
    // clear it away.
    write_file(root / "cache/storage/unused" / sha512, "");
    const auto object = fetch({url("/a.jar")}, orvane::ascii_lower(sha512));
    // Objects are spread over subfolders named by the first two digits of the hash: one starting
    // with "ab" lies in sha512/ab/.
    EXPECT_EQ(object, root / "cache/content/sha512" / sha512.substr(0, 2) / sha512);
    EXPECT_EQ(read_file(object), bytes);
    EXPECT_EQ(fs::status(object).permissions(), fs::perms(0444));
    EXPECT_FALSE(fs::exists(root / "cache/storage/unused" / sha512));

    std::string upper = sha512;
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    // A checksum in capitals has to lead to the same object; otherwise the content would be stored
    // twice and the request count below would rise to two.
    EXPECT_EQ(fetch({url("/a.jar")}, upper), object);
    // With no address to download from, this can succeed only by finding the stored object.
    EXPECT_EQ(fetch({}), object);
    EXPECT_EQ(requests("/a.jar"), 1u);
    // Temporary files would lie in the object's own folder, so one left behind by the download
    // would show up here.
    for (const auto& entry : fs::directory_iterator(object.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp"));
}

TEST_F(ObjectStoreTest, EightCallersForOneObjectCauseOneRequest) {
    // More callers than download slots: a waiter that took a slot or downloaded itself would
    // show as a second request or as a caller stuck behind the six slots.
    auto reply = Reply::bytes(bytes);
    // Keeps the first response open long enough for the other callers to arrive while it is still
    // under way.
    reply.delay = std::chrono::milliseconds(300);
    services.route("GET", host, "/a.jar", reply);
    // Sized before the threads start, so each thread writes to its own element through a reference
    // that stays valid. The elements are read only after all the joins.
    std::vector<fs::path> paths(8);
    // Nobody starts before all eight threads are running. Without this an early thread could
    // finish first, and the others would merely find a stored object.
    std::latch start(static_cast<std::ptrdiff_t>(paths.size()));
    std::vector<std::thread> threads;
    for (auto& path : paths) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            path = fetch({url("/a.jar")});
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& path : paths) EXPECT_EQ(path, paths[0]);
    EXPECT_EQ(read_file(paths[0]), bytes);
    EXPECT_EQ(requests("/a.jar"), 1u);
}

TEST_F(ObjectStoreTest, AnAlteredObjectIsDownloadedAgainAndReplaced) {
    services.route("GET", host, "/a.jar", Reply::bytes(bytes));
    const auto object = fetch({url("/a.jar")});
    // The store leaves objects read-only, so the owner's write permission must be added before the
    // file can be overwritten.
    fs::permissions(object, fs::perms::owner_write, fs::perm_options::add);
    // Same length as the original, so comparing sizes would not notice the change; the store has
    // to hash the content again.
    write_file(object, std::string(bytes.size(), 'x'));
    EXPECT_EQ(fetch({url("/a.jar")}), object);
    EXPECT_EQ(read_file(object), bytes);
    EXPECT_EQ(fs::status(object).permissions(), fs::perms(0444));
    // One request for the first download and one for the replacement.
    EXPECT_EQ(requests("/a.jar"), 2u);
}

TEST_F(ObjectStoreTest, PublishingKeepsAnIntactObjectAndRepairsACorruptOne) {
    const auto object = object_path(root, sha512);
    fs::create_directories(object.parent_path());
    // The path is built from the hash as computed, but publishing gets it in capitals, so the
    // comparison with the content must ignore case.
    std::string upper_sha512 = sha512;
    for (auto& c : upper_sha512) c = static_cast<char>(std::toupper(c));
    // Both strings are seventeen bytes long: the first is the right content, the second differs in
    // its bytes alone.
    for (const auto* stored : {"mod archive bytes", "corrupt archive!!"}) {
        // Does nothing in the first round, when there is no object yet. In the second it clears
        // away the read-only file of the first, which could not simply be written over.
        fs::remove(object);
        write_file(object, stored);
        fs::permissions(object, fs::perms(0444));
        {
            // The inner scope ends the temporary file's life before the folder is counted, so
            // whatever its destructor leaves behind is included.
            store::TemporaryFile temporary(object.parent_path());
            temporary.write(bytes);
            publish_verified(temporary, object, upper_sha512);
        }
        EXPECT_EQ(read_file(object), bytes) << stored;
        EXPECT_EQ(fs::status(object).permissions(), fs::perms(0444)) << stored;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(object.parent_path()))
            ++entries;
        EXPECT_EQ(entries, 1u) << "no temporary file stays beside " << stored;
    }
}

TEST_F(ObjectStoreTest, AMirrorWithTheWrongBytesOrSizeFailsAndTheNextIsTried) {
    services.route("GET", host, "/long.jar", Reply::bytes(bytes + "!"));
    services.route("GET", host, "/wrong.jar", Reply::bytes(std::string(bytes.size(), 'x')));
    services.route("GET", host, "/good.jar", Reply::bytes(bytes));
    EXPECT_THAT(
        [&] {
            // The first mirror sends 18 bytes instead of 17, the second 17 wrong ones. The message
            // tells of the hash, so it is the last mirror's failure that gets reported.
            fetch({url("/long.jar"), url("/wrong.jar")});
        },
        FailsWith("Unable to download verified content; retry the installation: Content "
                  "SHA-512 mismatch"));
    EXPECT_THAT([&] { fetch({url("/long.jar")}); },
                FailsWith(fmt::format("Content size mismatch (expected {} bytes, read {})",
                                      bytes.size(), bytes.size() + 1)));
    // The first mirror's failure is forgotten once a later one delivers the right content.
    EXPECT_NO_THROW(fetch({url("/long.jar"), url("/good.jar")}));
    // There are no addresses here either, yet the checksum is what gets reported: it is checked
    // first.
    EXPECT_THAT([&] { fetch({}, "abc"); }, FailsWith("Invalid SHA-512 checksum"));
    // Needs a hash of its own, because the object for `sha512` has been stored by now and would be
    // returned without any address.
    EXPECT_THAT([&] { fetch({}, digest_hex(DigestKind::sha512, "other")); },
                FailsWith("Artifact has no download URLs"));
}

TEST_F(ObjectStoreTest, EveryRedirectOfADownloadStaysOnTheAllowedHosts) {
    // This host would serve exactly the expected bytes, so the hash cannot be what stops the
    // download; the check of the address has to.
    services.route("GET", "files.example.com", "/a.jar", Reply::bytes(bytes));
    // The allowed name appears in most of these, but with user information, as the mere beginning
    // of a longer host name, over plain HTTP, or with a port above the highest possible one,
    // 65535.
    const std::pair<std::string, std::string> refused[] = {
        {"https://files.example.com/a.jar", "Unsupported modpack download host"},
        {"https://user@cdn.modrinth.com/a.jar", "Unsupported modpack download host"},
        {"https://cdn.modrinth.com.files.example.com/a.jar", "Unsupported modpack download host"},
        {"http://cdn.modrinth.com/a.jar", "Only HTTPS addresses are allowed"},
        {"https://cdn.modrinth.com:99999/a.jar", "Invalid address"},
    };
    for (const auto& [location, message] : refused) {
        services.route("GET", host, "/redirected.jar", Reply::redirect(location));
        EXPECT_THAT([&] { fetch({url("/redirected.jar")}); }, FailsWith(message)) << location;
    }
    // Neither target saw a request, so a redirect is refused before it is followed and not after
    // the content has arrived.
    EXPECT_TRUE(services.requests("files.example.com", "/a.jar").empty());
    EXPECT_TRUE(services.requests(host, "/a.jar").empty());

    // Followed: a move on the same host or to another of its ports, and the code host's
    // hand-off of a release asset, a revision's archive or a large file to the host serving it.
    const std::pair<std::string, std::string> followed[] = {
        {"https://cdn.modrinth.com/moved.jar", "https://cdn.modrinth.com/data/moved.jar"},
        {"https://cdn.modrinth.com/port.jar", "https://cdn.modrinth.com:8443/data/port.jar"},
        {"https://cdn.modrinth.com:8443/direct.jar", "https://cdn.modrinth.com:8443/direct.jar"},
        {"https://github.com/o/r/releases/download/1/a.jar",
         "https://release-assets.githubusercontent.com/a?sig=1"},
        {"https://github.com/o/r/releases/download/1/b.jar",
         "https://objects.githubusercontent.com/b?sig=1"},
        {"https://github.com/o/r/raw/main/big.zip",
         "https://media.githubusercontent.com/media/o/r/main/big.zip"},
        {"https://github.com/o/r/archive/refs/tags/1.zip",
         "https://codeload.github.com/o/r/zip/refs/tags/1"},
    };
    for (const auto& [first, served] : followed) {
        const auto from = *orvane::parse_url(first);
        const auto to = *orvane::parse_url(served);
        // The case whose two addresses are equal has no redirect; it asks for the other port
        // directly.
        if (first != served) services.route("GET", from.host, from.path, Reply::redirect(served));
        // The body is the served address itself, which gives each case a different hash. With a
        // shared one, every case after the first would be answered from the store.
        services.route("GET", to.host, to.path, Reply::bytes(served)); // bytes of their own
        EXPECT_NO_THROW(fetch({first}, digest_hex(DigestKind::sha512, served), served.size()))
            << first;
        const auto requests = services.requests(to.host, to.path);
        EXPECT_EQ(requests.size(), 1u) << served;
        // Routes are registered by host and path without a port, so the port actually used has to
        // be read from the recorded request.
        for (const auto& seen : requests) EXPECT_EQ(seen.port, to.effective_port()) << served;
    }
}

TEST_F(ObjectStoreTest, ALenientFetchAcceptsALargerFileOnlyWhenModrinthListsIt) {
    const auto api = "api.modrinth.com";
    services.route("GET", host, "/a.jar", Reply::bytes(bytes));
    // Builds the provider's answer for a given file size. Doubled braces are how fmt writes a
    // single one.
    const auto version = [&](std::uint64_t size) {
        return Reply::json(fmt::format(
            R"({{"id":"v","project_id":"p","name":"n","version_number":"1","game_versions":[],)"
            R"("loaders":[],"files":[{{"filename":"a.jar","url":"u","hashes":{{"sha512":"{}"}},)"
            R"("size":{}}}]}})",
            sha512, size));
    };
    // The route reads this on each request, so changing it later changes the answer without a new
    // route.
    std::atomic<std::uint64_t> listed = bytes.size() + 1;
    services.route("GET", api, "/v2/version_file/" + sha512,
                   [&](const Recorded&) { return version(listed); });
    // 15 bytes are expected and 17 arrive, but the provider lists 18. The listing has to match
    // what arrived, not just exceed what was expected.
    EXPECT_THAT([&] { fetch({url("/a.jar")}, sha512, bytes.size() - 2, true); },
                FailsWith("Larger file size is not confirmed by Modrinth"));
    // Now the listing says 17, the size that arrives, and the same fetch goes through.
    listed = bytes.size();
    EXPECT_NO_THROW(fetch({url("/a.jar")}, sha512, bytes.size() - 2, true));
    const auto asked = services.requests(api, "/v2/version_file/" + sha512);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].query, "algorithm=sha512");
    EXPECT_NO_THROW(fetch({}, sha512, 1, true)); // a stored object's size is not looked at

    // Five bytes where 100 were announced: a lenient fetch accepts a smaller file as long as its
    // hash is right.
    const std::string small = "small";
    services.route("GET", host, "/small.jar", Reply::bytes(small));
    EXPECT_NO_THROW(fetch({url("/small.jar")}, digest_hex(DigestKind::sha512, small), 100, true));
    EXPECT_EQ(services.requests(api, "/v2/version_file/" + sha512).size(), 2u);
}

TEST_F(ObjectStoreTest, AProgressErrorEndsTheFetchAtOnceUnchanged) {
    services.route("GET", host, "/a.jar", Reply::bytes(bytes));
    services.route("GET", host, "/b.jar", Reply::bytes(bytes));
    // A type of its own, so the test can tell that the callback's exception came out as it was
    // thrown and not wrapped in a download error.
    struct Cancelled : orvane::Error {
        Cancelled() : Error("cancelled") {}
    };
    int calls = 0;
    const auto cancel_during_transfer = [&](std::uint64_t) {
        if (++calls == 4) throw Cancelled();
    };
    EXPECT_THROW(store.fetch_with_progress(root, network, {url("/a.jar"), url("/b.jar")}, sha512,
                                           bytes.size(), false, cancel_during_transfer),
                 Cancelled);
    // After an ordinary failure the second mirror would be tried. An exception from the callback
    // must end the whole fetch instead.
    EXPECT_EQ(requests("/b.jar"), 0u);
}

TEST_F(ObjectStoreTest, APausedLeaderHandsTheFlightToAWaiter) {
    services.route("GET", host, "/a.jar", Reply::bytes(bytes));
    // The two flags force the order: the leader reports that it is in its callback, the main
    // thread then starts the same fetch, and the leader pauses only once that fetch has polled its
    // own progress.
    std::atomic<bool> leading = false;
    std::atomic<bool> waiting = false;
    std::thread leader([&] {
        const auto pause_once_the_waiter_joined = [&](std::uint64_t) {
            leading = true;
            while (!waiting) std::this_thread::yield();
            // Thrown only when somebody is waiting, so there is a caller to take over the flight.
            throw Paused();
        };
        EXPECT_THROW(store.fetch_with_progress(root, network, {url("/a.jar")}, sha512, bytes.size(),
                                               false, pause_once_the_waiter_joined),
                     Paused);
    });
    while (!leading) std::this_thread::yield();
    // The waiter polls its progress only while it waits on the leader's flight.
    const auto object =
        store.fetch_with_progress(root, network, {url("/a.jar")}, sha512, bytes.size(), false,
                                  [&](std::uint64_t) { waiting = true; });
    leader.join();
    EXPECT_TRUE(waiting);
    EXPECT_EQ(read_file(object), bytes);
    EXPECT_EQ(requests("/a.jar"), 1u) << "the paused leader sent nothing; the waiter downloaded";
}

TEST_F(ObjectStoreTest, ASeventhDownloadWaitsForASlotAndKeepsAskingProgress) {
    // Each permit occupies a slot for as long as it lives, so the vector keeps all of them taken.
    std::vector<DownloadPermit> permits;
    for (std::size_t i = 0; i < ContentStore::max_downloads; ++i)
        permits.push_back(store.permit([](std::uint64_t) {}));
    std::atomic<int> asked = 0;
    std::atomic<bool> got = false;
    std::thread seventh([&] {
        const auto permit = store.permit([&](std::uint64_t bytes) {
            // A caller still waiting for a slot has transferred nothing, so its progress stays at
            // zero.
            EXPECT_EQ(bytes, 0u);
            ++asked;
        });
        got = true;
    });
    while (asked < 2) std::this_thread::yield();
    // Two polls have shown that the wait goes on asking, and with all slots taken the permit
    // cannot have been granted.
    EXPECT_FALSE(got);
    // Destroying one permit frees its slot, which is what lets the seventh thread finish.
    permits.pop_back();
    seventh.join();
    EXPECT_TRUE(got);
}

TEST_F(ObjectStoreTest, ObjectNamesAreCheckedWhereverAPathIsTakenForOne) {
    EXPECT_EQ(object_hash(root / sha512), sha512);
    EXPECT_THAT([&] { object_hash(root / "readme.txt"); }, FailsWith("Invalid shared object name"));
    fs::create_directories(root / "cache");
    // The link leads to a folder that exists, so opening it would work; only a check for symlinks
    // along the path can refuse it.
    fs::create_symlink(dir.path(), root / "cache/content");
    EXPECT_THAT([&] { object_path(root, sha512); }, FailsWith("Symlinks are not allowed"));
}

} // namespace
} // namespace orvane_core::content
