/*
 * Converts wall-clock times to and from milliseconds, ISO-8601 and HTTP date text, and implements
 * the real clock and the hand-moved one. Both parsers accept a text only when a format consumes it
 * to the end. The manual clock keeps its two times and its count of sleepers under one mutex, and
 * one condition variable tells waiting threads of changes.
 */
#include "support/time.hpp"

#include "support/text.hpp"

#include <date/date.h>

#include <algorithm>
#include <sstream>

namespace orvane {

std::int64_t unix_millis(SystemTime time) noexcept {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

SystemTime from_unix_millis(std::int64_t millis) noexcept {
    return SystemTime(std::chrono::milliseconds(millis));
}

std::string iso8601(SystemTime time) {
    // Rounds down, so times before 1970 work too: half a millisecond before the epoch becomes
    // 23:59:59.999 of the day before.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    if (millis == seconds) return date::format("%FT%TZ", seconds);
    return date::format("%FT%TZ", millis);
}

std::optional<SystemTime> parse_http_date(std::string_view text) {
    std::istringstream stream{std::string(text)};
    date::sys_seconds parsed;
    stream >> date::parse("%a, %d %b %Y %T GMT", parsed);
    // `fail` is asked first, since `peek` on a stream already at its end sets the fail bit itself.
    if (stream.fail() || stream.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return parsed;
}

std::optional<SystemTime> parse_iso8601(std::string_view text) {
    // RFC 3339 allows "t" and "z" in lower case as well; the formats read them in upper case,
    // and a time holds no other letter.
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), [](char c) { return ascii_upper(c); });
    // The formats differ in the offset: "Z", "+02:00" and "+0200". Each try needs a new stream, as
    // a failed one has consumed text. The offset is subtracted, so 14:00+02:00 gives 12:00 UTC.
    for (const char* format : {"%FT%TZ", "%FT%T%Ez", "%FT%T%z"}) {
        std::istringstream stream{upper};
        date::sys_time<std::chrono::nanoseconds> parsed;
        stream >> date::parse(format, parsed);
        if (!stream.fail() && stream.peek() == std::char_traits<char>::eof()) {
            return std::chrono::time_point_cast<SystemTime::duration>(parsed);
        }
    }
    return std::nullopt;
}

namespace {

class SystemClock final : public Clock {
public:
    SteadyTime now() const override { return std::chrono::steady_clock::now(); }
    SystemTime wall() const override { return std::chrono::system_clock::now(); }
    bool sleep_until(SteadyTime deadline, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // Nothing notifies `never`: only the deadline or a stop ends the wait, and the constant
        // false sends spurious wake-ups back to sleep.
        never.wait_until(lock, stop, deadline, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

Clock& system_clock() {
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(SystemTime wall) : steady_(std::chrono::hours(1)), wall_(wall) {}

SteadyTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

SystemTime ManualClock::wall() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

bool ManualClock::sleep_until(SteadyTime deadline, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++sleepers_;
    changed_.notify_all();
    // The count rises under the same lock that this wait releases, so a thread that sees it in
    // `wait_for_sleepers` can call `advance` without the wake-up being lost.
    const bool reached = changed_.wait(lock, stop, [&] { return steady_ >= deadline; });
    --sleepers_;
    return reached;
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
    {
        std::lock_guard lock(mutex_);
        steady_ += duration;
        wall_ += std::chrono::duration_cast<SystemTime::duration>(duration);
    }
    // Goes to all, because sleepers and `wait_for_sleepers` share the variable.
    changed_.notify_all();
}

int ManualClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

void ManualClock::wait_for_sleepers(int count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sleepers_ >= count; });
}

} // namespace orvane
