/*
 * Checks how handles hold each other off: a running operation blocks a restart, while a granted
 * restart blocks new operations and scans and makes earlier scans stale. Each operation or grant
 * counts until its object is destroyed, so the tests steer the outcome through variable lifetimes
 * and `reset()`. The state sits behind free functions and is shared by their callers, so a handle
 * that outlived its test would affect the next one.
 */
#include "tests/testing/matchers.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <optional>

namespace orvane_desktop::update_activity {
namespace {

using orvane::testing::FailsWith;

TEST(UpdateActivity, RestartWaitsForTheEarliestRunningOperation) {
    std::optional<Operation> installing(operation("installing content"));
    std::optional<Operation> preparing(operation("preparing Minecraft"));
    std::optional<Operation> again(operation("preparing Minecraft"));
    EXPECT_THAT([] { restart(); },
                FailsWith("The launcher is installing content. Try again when it finishes."));
    installing.reset();
    EXPECT_THAT([] { restart(); },
                FailsWith("The launcher is preparing Minecraft. Try again when it finishes."));
    preparing.reset();
    // The third operation has the same text as the second and still blocks, so equal texts are not
    // merged into one.
    EXPECT_THAT([] { restart(); }, FailsWith("preparing Minecraft"));
    again.reset();
    const auto granted = restart();
    EXPECT_THAT([] { restart(); }, FailsWith("The launcher is already restarting to update."));
}

TEST(UpdateActivity, AGrantedRestartRefusesWorkAndStalesRunningScans) {
    const auto before = storage_scan();
    {
        const auto granted = restart();
        EXPECT_THAT([] { operation("removing content"); },
                    FailsWith("The launcher is restarting to update."));
        EXPECT_THAT([] { storage_scan(); }, FailsWith("The launcher is restarting to update."));
        EXPECT_FALSE(before.still_current());
    }
    // Staleness outlasts the grant: the restart ended with the block, yet the older scan still
    // fails.
    EXPECT_THAT([&] { before.check(); },
                FailsWith("Storage refresh interrupted by the launcher update."));
    const auto after = storage_scan();
    EXPECT_TRUE(after.still_current());
    const auto admitted = operation("removing content");
}

TEST(UpdateActivity, ARefusedRestartDisturbsNothing) {
    const auto scan = storage_scan();
    const auto running = operation("saving launcher settings");
    EXPECT_THAT([] { restart(); }, FailsWith("saving launcher settings"));
    EXPECT_TRUE(scan.still_current());
    const auto another = operation("saving launcher settings");
}

} // namespace
} // namespace orvane_desktop::update_activity
