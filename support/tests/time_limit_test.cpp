// Every native test program runs each test under a time limit; this checks the limit on the
// support tests' own program, started again on a test that never ends.

#include "support/subprocess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Run only by the test below: it waits for a notification that never comes.
TEST(TimeLimitProbe, DISABLED_NeverEnds) {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

TEST(TimeLimit, FailsATestThatHangsAndNamesIt) {
    auto environment = orvane::current_environment();
    environment["ORVANE_TEST_TIME_LIMIT"] = "1";
    const auto result =
        orvane::run({.program = "/proc/self/exe",
                     .arguments = {"--gtest_filter=TimeLimitProbe.DISABLED_NeverEnds",
                                   "--gtest_also_run_disabled_tests"},
                     .environment = environment},
                    {.timeout = 60s});

    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(result.status.success());
    EXPECT_THAT(result.errors, testing::HasSubstr("[  TIMEOUT ] TimeLimitProbe.DISABLED_NeverEnds "
                                                  "did not finish within its limit of 1 s"));
}

} // namespace
