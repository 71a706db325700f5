/*
 * Tests the cache that maps content hashes to the provider's versions and keeps its answers in a
 * file under a root folder. Lookups go through a fake catalogue that records each batch it
 * receives, so the tests can tell an answer from the cache from one that had to be asked for. Time
 * comes from a clock the tests control. A second `Cache` on the same root plays the part of a
 * restart: it shares nothing with the first but the file.
 */
#include "content/provider_identities.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace orvane_core::provider_identities {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using namespace std::chrono_literals;

// A genuine SHA-512 in hex, so it passes the cache's validation, and the same number always gives
// the same hash.
std::string hash(int n) {
    return orvane::digest_hex(orvane::DigestKind::sha512, std::to_string(n));
}

std::vector<std::string> hashes(int count) {
    std::vector<std::string> all;
    for (int n = 0; n < count; ++n) all.push_back(hash(n));
    return all;
}

// Derived from the hash alone, so the same question gets an equal answer each time and results can
// be compared whole.
modrinth::Version version_of(const std::string& hash) {
    return {.id = "v" + hash.substr(0, 6), .project_id = "p" + hash.substr(0, 6)};
}

/// A catalogue that knows the hashes for which `known` holds, recording every request.
struct Catalogue {
    std::function<bool(const std::string&)> known = [](const std::string&) { return true; };
    std::mutex mutex;
    std::vector<std::vector<std::string>> requests;
    std::function<void()> during = [] {};

    Versions operator()(const std::vector<std::string>& batch) {
        {
            // Held only while recording. `during` may block or throw, and must not keep other
            // callers from the list meanwhile.
            const std::lock_guard lock(mutex);
            requests.push_back(batch);
        }
        // Runs after the batch has been recorded, so a request that fails here is still counted.
        during();
        Versions found;
        // An unknown hash is left out of the answer rather than given an empty version.
        for (const auto& hash : batch)
            if (known(hash)) found.emplace(hash, version_of(hash));
        return found;
    }
};

struct IdentityCacheTest : ::testing::Test {
    TempDir root;
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
    // The clock reads `now` through the fixture, so a test moves time by changing that member.
    Cache cache{[this] { return now; }};
    Catalogue catalogue;

    Versions lookup(const std::vector<std::string>& asked) {
        // Passed by reference, because the catalogue holds a mutex and cannot be copied, and
        // because the requests must be recorded in the fixture's own object.
        return cache.lookup_with(root.path(), asked, std::ref(catalogue));
    }
};

TEST_F(IdentityCacheTest, AsksInBatchesOfAHundredInByteOrderAndNothingAfterARestart) {
    auto asked = hashes(250);
    // A duplicate, which must not be asked for twice: 251 hashes go in and 250 are sent, in
    // batches of 100, 100 and 50.
    asked.push_back(asked.front());
    const auto found = lookup(asked);
    EXPECT_EQ(found.size(), 250u);
    ASSERT_EQ(catalogue.requests.size(), 3u);
    EXPECT_EQ(catalogue.requests[0].size(), 100u);
    EXPECT_EQ(catalogue.requests[2].size(), 50u);
    EXPECT_TRUE(std::ranges::is_sorted(catalogue.requests[0]));
    // The batches are cut from one sorted list, so the first ends below the start of the second.
    EXPECT_LT(catalogue.requests[0].back(), catalogue.requests[1].front());

    Cache restarted{[this] { return now; }};
    EXPECT_EQ(restarted.lookup_with(root.path(), asked, std::ref(catalogue)), found);
    EXPECT_EQ(catalogue.requests.size(), 3u);
    EXPECT_THAT(read_file(cache_file(root.path())), ::testing::Not(::testing::HasSubstr("\n")));
}

TEST_F(IdentityCacheTest, AnswersAreTrustedForTheirLifetimeOnly) {
    const auto found = hash(1);
    const auto unknown = hash(2);
    // Only one of the two hashes is known, which leaves the cache with one positive and one
    // negative answer.
    catalogue.known = [&](const std::string& asked) { return asked == found; };
    lookup({found, unknown});
    struct Case {
        std::chrono::seconds later;
        std::size_t asked;
    };
    // A negative answer holds for an hour: at 3599 seconds nothing is asked, at 3600 the unknown
    // hash is asked again while the found one is still trusted.
    for (const auto& [later, asked] : {Case{3599s, 0}, Case{3600s, 1}}) {
        auto clock = now + later;
        Cache cached{[&] { return clock; }};
        catalogue.requests.clear();
        cached.lookup_with(root.path(), {found, unknown}, std::ref(catalogue));
        EXPECT_EQ(catalogue.requests.size(), asked) << later.count();
        if (asked) {
            EXPECT_THAT(catalogue.requests[0], ::testing::ElementsAre(unknown));
        }
    }
    // The lifetime of a positive answer ends at its last second too, so at exactly this age it is
    // asked again.
    now += std::chrono::seconds(found_lifetime);
    catalogue.requests.clear();
    Cache month_later{[this] { return now; }};
    month_later.lookup_with(root.path(), {found}, std::ref(catalogue));
    EXPECT_EQ(catalogue.requests.size(), 1u);
}

TEST_F(IdentityCacheTest, AnEntryFromTheFutureOrAnUnreadableFileIsAskedAgain) {
    // The entry claims to have been checked at 1,800,000,000, later than the fixture's clock at
    // 1,700,000,000. Trusting it would keep it alive beyond its lifetime.
    for (const auto& file : {fmt::format(R"({{"{}":{{"checked":{}}}}})", hash(1), 1'800'000'000),
                             std::string("not json")}) {
        write_file(cache_file(root.path()), file);
        catalogue.requests.clear();
        Cache fresh_cache{[this] { return now; }};
        EXPECT_EQ(fresh_cache.lookup_with(root.path(), {hash(1)}, std::ref(catalogue)).size(), 1u);
        EXPECT_EQ(catalogue.requests.size(), 1u) << file;
        // The file is written anew with the time of this check, so the bad content does not come
        // back on the next start.
        EXPECT_THAT(read_file(cache_file(root.path())),
                    ::testing::HasSubstr(fmt::format("\"checked\":{}", 1'700'000'000)));
    }
}

TEST_F(IdentityCacheTest, RefusesInvalidHashesAndAnEmptyListTouchesNothing) {
    auto upper = hash(1);
    std::ranges::transform(upper, upper.begin(), [](char c) { return std::toupper(c); });
    EXPECT_NO_THROW(lookup({upper}));
    // One hash is a digit short; the other has the right length but starts with a letter that is
    // no hex digit.
    for (const auto& bad : {hash(1).substr(1), "g" + hash(1).substr(1)})
        EXPECT_THAT([&] { lookup({bad}); }, FailsWith("Invalid content hashes"));
    // The list repeats a single hash, so the limit applies to the list as given, before duplicates
    // are dropped.
    EXPECT_THAT([&] { lookup(std::vector<std::string>(max_hashes + 1, hash(1))); },
                FailsWith("Invalid content hashes"));
    // The lookup in capitals has already written the file. It is removed so that its absence
    // afterwards proves the empty lookup wrote nothing.
    fs::remove(cache_file(root.path()));
    EXPECT_TRUE(lookup({}).empty());
    EXPECT_FALSE(fs::exists(cache_file(root.path())));
}

TEST_F(IdentityCacheTest, AFailedRequestKeepsTheEarlierAnswersAndFreesItsHashes) {
    int calls = 0;
    catalogue.during = [&] {
        // The first batch of 100 is answered and the second, with the remaining 50, fails.
        if (++calls == 2) throw orvane::Error("Modrinth is down");
    };
    EXPECT_THAT([&] { lookup(hashes(150)); }, FailsWith("Modrinth is down"));
    Cache restarted{[this] { return now; }};
    catalogue.requests.clear();
    restarted.lookup_with(root.path(), hashes(150), std::ref(catalogue));
    ASSERT_EQ(catalogue.requests.size(), 1u);
    EXPECT_EQ(catalogue.requests[0].size(), 50u) << "the first hundred were written";
}

TEST_F(IdentityCacheTest, TwoCallersOfOneNewHashCauseOneRequest) {
    std::atomic<bool> entered = false;
    std::atomic<bool> release = false;
    // Holds the leader inside its request until `release` is set, so the follower is started while
    // the hash is still being asked for.
    catalogue.during = [&] {
        entered = true;
        while (!release) std::this_thread::yield();
    };
    Versions first;
    std::thread leader([&] { first = lookup({hash(7)}); });
    while (!entered) std::this_thread::yield();
    Versions second;
    std::thread follower([&] { second = lookup({hash(7)}); });
    // The follower may join the open request or arrive just after it ends and find the answer
    // stored. Either way the catalogue must be asked only once.
    release = true;
    leader.join();
    follower.join();
    EXPECT_EQ(catalogue.requests.size(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second.size(), 1u);
}

} // namespace
} // namespace orvane_core::provider_identities
