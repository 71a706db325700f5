/*
 * Checks the cache that lets a reviewed install plan be used again instead of resolving its
 * dependencies a second time. Each test calls plan, which runs review with a resolver that counts
 * its calls, so the counter tells a cached answer from a fresh one. Time comes from a field the
 * tests move forward by hand.
 */
#include "content/install_plan.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::install_plan {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using namespace std::chrono_literals;

struct ReviewTest : ::testing::Test {
    TempDir dir;
    model::Instance instance{"Game", dir / "game"};
    std::chrono::steady_clock::time_point now{};
    Cache cache{[this] { return now; }};
    int resolutions = 0;

    ReviewTest() { fs::create_directories(instance.directory / "mods"); }

    std::vector<modrinth::Version> plan(
        const std::string& version, bool curseforge = false,
        const std::function<void()>& meanwhile = [] {}) {
        // meanwhile runs inside the resolver, which lets a test change the instance between the
        // start and the end of a review.
        return review(cache, instance, Kind::Mod, curseforge, dir / "data", version,
                      [&](Reviewed& slot) {
                          ++resolutions;
                          meanwhile();
                          if (!slot.installed)
                              slot.installed.emplace(std::vector<modrinth::Version>{});
                          return std::vector<modrinth::Version>{{.id = version}};
                      });
    }
};

TEST_F(ReviewTest, APlanServesUntilTheContentChangesOrFiveMinutesPass) {
    plan("a");
    now += 299s;
    plan("a");
    EXPECT_EQ(resolutions, 1);
    plan("a", true);
    EXPECT_EQ(resolutions, 2) << "each provider has its own slot";

    // The plan is now exactly 300 seconds old and no longer serves; at 299 it still did.
    now += 1s;
    plan("a");
    EXPECT_EQ(resolutions, 3);
    for (const auto* change : {"mods/new.jar", "mods/notes.txt", "mods/new.jar.disabled"}) {
        write_file(instance.directory / change, "x");
        plan("a");
    }
    EXPECT_EQ(resolutions, 4) << "only an active file of the kind counts";
    // The game version is part of what a plan depends on, even though no file changed.
    instance.game_version = "1.21.2";
    plan("a");
    EXPECT_EQ(resolutions, 5);
}

TEST_F(ReviewTest, AChangeDuringTheResolutionFailsAndTheRetryResolvesAgain) {
    EXPECT_THAT(
        [&] {
            plan("a", false, [&] { write_file(instance.directory / "mods/dropped.jar", "x"); });
        },
        FailsWith("Instance content changed while checking dependencies. Retry the "
                  "installation."));
    // The failed plan was not kept, so this call resolves again, and the next one is served from
    // the cache.
    plan("a");
    plan("a");
    EXPECT_EQ(resolutions, 2);
}

TEST_F(ReviewTest, ANewKeyPastThirtyTwoEvictsTheIdleSlotReviewedLongestAgo) {
    plan("a");
    // A weak pointer watches the slot without counting as a user, which would protect it from
    // eviction.
    std::weak_ptr<orvane::Guarded<Reviewed>> reviewed = cache.slot(instance.id, Kind::Mod, false);
    EXPECT_TRUE(reviewed.lock()->lock()->installed);
    // Never reviewed, which would make it the first to go, but in use.
    const auto in_use = cache.slot(orvane::random_uuid(), Kind::Mod, false);
    // These 30 slots bring the total to 32. Each is reviewed later than the slot of "a", which
    // leaves that one as the oldest idle slot.
    for (int n = 1; n <= 30; ++n)
        cache.slot(orvane::random_uuid(), Kind::Mod, false)->lock()->reviewed_at = now + n * 1s;

    cache.slot(orvane::random_uuid(), Kind::Mod, false);
    EXPECT_TRUE(reviewed.expired());
    plan("a");
    EXPECT_EQ(resolutions, 2);
}

} // namespace
} // namespace orvane_core::install_plan
