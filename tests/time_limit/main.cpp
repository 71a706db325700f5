// The entry of every native test program: GoogleTest with a time limit on each test, so that a
// test that hangs fails by its name instead of holding the whole run until the runner gives up.
//
// ORVANE_TEST_TIME_LIMIT sets the limit in seconds; the sanitizer runs, many times slower,
// raise it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned default_limit_seconds = 600;

unsigned configured_limit() {
    const char* text = std::getenv("ORVANE_TEST_TIME_LIMIT");
    if (text == nullptr || *text == '\0') return default_limit_seconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds <= 0) {
        std::fprintf(stderr, "ORVANE_TEST_TIME_LIMIT must be a whole number of seconds\n");
        std::exit(2);
    }
    return static_cast<unsigned>(seconds);
}

// What the alarm's handler says, written before each test: a handler may only write and exit.
char timeout_message[1024];
std::size_t timeout_message_length = 0;

extern "C" void on_time_limit(int) {
    [[maybe_unused]] auto written = write(STDERR_FILENO, timeout_message, timeout_message_length);
    _exit(EXIT_FAILURE);
}

/// Arms an alarm as each test starts and disarms it as the test ends. An alarm rather than a
/// watching thread: tests fork children that go on without exec, and a second thread caught
/// inside the allocator at that moment would leave the child's allocator locked for good.
/// A test still running when the alarm rings is named and the program ends at once: its threads
/// may be stuck anywhere, so nothing is unwound.
class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimit(unsigned seconds) : seconds_(seconds) {
        struct sigaction action {};
        action.sa_handler = on_time_limit;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        const int length =
            std::snprintf(timeout_message, sizeof timeout_message,
                          "[  TIMEOUT ] %s.%s did not finish within its limit of %u s\n",
                          test.test_suite_name(), test.name(), seconds_);
        timeout_message_length =
            std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof timeout_message - 1);
        alarm(seconds_);
    }

    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }

private:
    const unsigned seconds_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit(configured_limit()));
    return RUN_ALL_TESTS();
}
