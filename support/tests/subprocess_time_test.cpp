#include "support/subprocess.hpp"
#include "support/time.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Subprocess, PassesArgumentsUnchangedWithNoShellAndOnlyTheGivenEnvironment) {
    const auto result = run({.program = "/usr/bin/env",
                             .arguments = {"-0"},
                             .environment = {{"ONLY", "$HOME; `x` * 'y'"}}});
    EXPECT_TRUE(result.status.success());
    EXPECT_EQ(result.output, std::string("ONLY=$HOME; `x` * 'y'") + '\0');

    const auto echoed = run({.program = "/bin/echo", .arguments = {"a b", "$(id)", "*"}});
    EXPECT_EQ(echoed.output, "a b $(id) *\n");
}

TEST(Subprocess, StartsInTheGivenFolderWithNoInputAndNoInheritedDescriptor) {
    testing::TempDir dir;
    const int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec on purpose
    ASSERT_GE(::dup2(leaked, 77), 0);
    const auto listing = run({.program = "/bin/ls", .arguments = {"/proc/self/fd"}});
    ::close(77);
    ::close(leaked);
    EXPECT_THAT(listing.output, Not(HasSubstr("77")));

    const auto pwd = run({.program = "/bin/pwd", .directory = dir.path()});
    EXPECT_EQ(pwd.output, dir.path().string() + "\n");

    const auto cat = run({.program = "/bin/cat"}); // reads /dev/null, ends at once
    EXPECT_TRUE(cat.status.success());
    EXPECT_EQ(cat.output, "");
}

TEST(Subprocess, ReportsExitCodesSignalsAndFailuresToStart) {
    EXPECT_EQ(run({.program = "/bin/false"}).status.code, 1);
    EXPECT_THAT([] { Subprocess::spawn({.program = "/nonexistent/java"}); },
                testing::FailsWith("Could not start java"));
    EXPECT_THAT([] { Subprocess::spawn({.program = "/bin/true", .directory = "/nonexistent"}); },
                testing::FailsWith("Could not start true"));

    auto child = Subprocess::spawn(
        {.program = "/bin/sleep", .arguments = {"100"}, .new_process_group = true});
    EXPECT_FALSE(child.wait_for(10ms));
    child.kill_group(SIGTERM);
    const auto status = child.wait_for(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGTERM);
    EXPECT_FALSE(status->success());
}

TEST(Subprocess, WritesToPipesAndGivenDescriptors) {
    testing::TempDir dir;
    const auto file = dir.path() / "out.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    auto child = Subprocess::spawn(
        {.program = "/bin/cat", .input = Stream::pipe(), .output = Stream::to(fd)});
    ::close(fd);
    ASSERT_EQ(::write(child.input().get(), "hello", 5), 5);
    child.input().reset();
    EXPECT_TRUE(child.wait().success());
    EXPECT_EQ(testing::read_file(file), "hello");
}

TEST(Subprocess, RunKillsAChildPastItsTimeLimitAndBoundsItsOutput) {
    const auto slow = run({.program = "/bin/sleep", .arguments = {"100"}}, {.timeout = 50ms});
    EXPECT_TRUE(slow.timed_out);
    EXPECT_EQ(slow.status.signal, SIGKILL);

    const auto big = run({.program = "/usr/bin/head", .arguments = {"-c", "100000", "/dev/zero"}},
                         {.max_output = 1000});
    EXPECT_TRUE(big.status.success());
    EXPECT_EQ(big.output.size(), 1000U);
}

TEST(Time, FormatsAndReadsUnixMillisecondsAndIsoTimes) {
    const auto time = from_unix_millis(1'714'564'800'250);
    EXPECT_EQ(unix_millis(time), 1'714'564'800'250);
    EXPECT_EQ(iso8601(time), "2024-05-01T12:00:00.250Z");
    EXPECT_EQ(iso8601(from_unix_millis(1'714'564'800'000)), "2024-05-01T12:00:00Z");
    EXPECT_EQ(parse_iso8601("2024-05-01T12:00:00.250Z"), time);
    EXPECT_EQ(parse_iso8601("2024-05-01T12:00:00.250000001Z"), time + std::chrono::nanoseconds(1));
    EXPECT_EQ(parse_iso8601("2024-05-01T14:00:00+02:00"), from_unix_millis(1'714'564'800'000));
    // RFC 3339 lets both letters be written in lower case.
    for (const auto* lower : {"2024-05-01t12:00:00.250Z", "2024-05-01T12:00:00.250z",
                              "2024-05-01t12:00:00.250z", "2024-05-01t14:00:00.250+02:00"}) {
        EXPECT_EQ(parse_iso8601(lower), time) << lower;
    }
    for (const auto* bad : {"", "2024-05-01", "2024-05-01T12:00:00Zjunk", "yesterday"}) {
        EXPECT_FALSE(parse_iso8601(bad)) << bad;
    }
    EXPECT_EQ(parse_http_date("Wed, 01 May 2024 12:00:00 GMT"),
              from_unix_millis(1'714'564'800'000));
    for (const auto* bad : {"", "30", "Wed, 01 May 2024 12:00:00", "2024-05-01T12:00:00Z"}) {
        EXPECT_FALSE(parse_http_date(bad)) << bad;
    }
}

TEST(Time, ManualClockWakesSleepersWhenMovedPastTheirDeadlineOrStopped) {
    ManualClock clock;
    bool woke = false;
    std::jthread sleeper([&](std::stop_token stop) { woke = clock.sleep_for(10s, stop); });
    clock.wait_for_sleepers(1);
    clock.advance(9s);
    EXPECT_EQ(clock.sleepers(), 1);
    clock.advance(1s);
    sleeper.join();
    EXPECT_TRUE(woke);

    std::jthread stopped([&](std::stop_token stop) { woke = clock.sleep_for(10s, stop); });
    clock.wait_for_sleepers(1);
    stopped.request_stop();
    stopped.join();
    EXPECT_FALSE(woke);
}

} // namespace
} // namespace orvane
