#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orvane {

using SystemTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

/// Milliseconds since the Unix epoch: the times the launcher records and passes on.
std::int64_t unix_millis(SystemTime time) noexcept;
SystemTime from_unix_millis(std::int64_t millis) noexcept;

/// "2024-05-01T12:00:00Z", or with milliseconds ("2024-05-01T12:00:00.250Z") when they are not
/// zero: UTC, always ending in "Z".
std::string iso8601(SystemTime time);
/// Reads an ISO-8601 time with a "Z" or a numeric offset and up to nine fraction digits of a
/// second, its "T" and "Z" in either case (as RFC 3339 allows); nothing when `text` is not one.
std::optional<SystemTime> parse_iso8601(std::string_view text);
/// Reads an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), as `Date` and `Retry-After` carry it;
/// nothing when `text` is not one.
std::optional<SystemTime> parse_http_date(std::string_view text);

/// The clocks that code waiting on time takes as a parameter, so that tests can move them.
class Clock {
public:
    virtual ~Clock() = default;
    /// The monotonic time, for durations and deadlines.
    virtual SteadyTime now() const = 0;
    /// The wall-clock time, for times that are recorded.
    virtual SystemTime wall() const = 0;
    /// Waits until `deadline`; false when `stop` was requested first.
    virtual bool sleep_until(SteadyTime deadline, std::stop_token stop) = 0;

    bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) {
        return sleep_until(now() + duration, std::move(stop));
    }
};

/// The real clocks.
Clock& system_clock();

/// A clock that moves only when told; sleepers wake when it passes their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(SystemTime wall = from_unix_millis(1'700'000'000'000));

    SteadyTime now() const override;
    SystemTime wall() const override;
    bool sleep_until(SteadyTime deadline, std::stop_token stop) override;

    /// Moves both clocks forward.
    void advance(std::chrono::nanoseconds duration);
    /// The number of threads inside `sleep_until`, so a test can wait until one sleeps.
    int sleepers() const;
    /// Waits until at least `count` threads sleep on this clock.
    void wait_for_sleepers(int count) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    SteadyTime steady_;
    SystemTime wall_;
    int sleepers_ = 0;
};

} // namespace orvane
