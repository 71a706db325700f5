// The entry of every native test program: GoogleTest with a time limit on each test, so that a
// test that hangs fails by its name instead of holding the whole run until the runner gives up.
//
// ORVANE_TEST_TIME_LIMIT sets the limit in seconds; the sanitizer runs, many times slower,
// raise it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds default_limit{600};

std::chrono::seconds configured_limit() {
    const char* text = std::getenv("ORVANE_TEST_TIME_LIMIT");
    if (text == nullptr || *text == '\0') return default_limit;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds <= 0) {
        std::fprintf(stderr, "ORVANE_TEST_TIME_LIMIT must be a whole number of seconds\n");
        std::exit(2);
    }
    return std::chrono::seconds{seconds};
}

/// Watches the running test from a thread of its own. A test still running at its deadline
/// is named on standard error and the program ends at once: its threads may be stuck anywhere,
/// so nothing is unwound.
class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimit(std::chrono::seconds limit)
        : limit_(limit), watcher_([this](std::stop_token stop) { watch(stop); }) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        running_ =
            Running{std::string(test.test_suite_name()) + "." + test.name(), Clock::now() + limit_};
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_.reset();
        changed_.notify_all();
    }

private:
    struct Running {
        std::string name;
        Clock::time_point deadline;
    };

    void watch(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            if (!running_) {
                changed_.wait(lock, stop, [&] { return running_.has_value(); });
                continue;
            }
            const auto deadline = running_->deadline;
            if (Clock::now() >= deadline) fail(running_->name);
            changed_.wait_until(lock, stop, deadline,
                                [&] { return !running_ || running_->deadline != deadline; });
        }
    }

    [[noreturn]] void fail(const std::string& name) const {
        std::fprintf(stderr, "[  TIMEOUT ] %s did not finish within its limit of %lld s\n",
                     name.c_str(), static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Running> running_;
    std::jthread watcher_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit(configured_limit()));
    return RUN_ALL_TESTS();
}
