/*
 * Turns sign-in errors into an `AuthFailure` that the interface can act on. The sign-in code
 * throws `ServiceBusy`, `Unreachable` or `SessionRejected`; `from` recognises them by their
 * dynamic type, and `from_current` does the same inside a catch block. `retry_after` reads the
 * wait that a `ServiceBusy` carries from the answer's header.
 */
#include "auth/failure.hpp"

#include "support/time.hpp"

#include <charconv>

namespace orvane_core::auth::failure {

namespace {

constexpr auto busy_message = "The sign-in service is temporarily unavailable.";
constexpr auto rate_limited_message = "Too many sign-in requests. Try again later.";
constexpr auto unreachable_message = "Couldn’t reach the sign-in service. Check your connection.";
constexpr auto rejected_message =
    "Your Microsoft sign-in has expired or was revoked. Sign in with Microsoft again.";
constexpr long too_many_requests = 429;

} // namespace

ServiceBusy::ServiceBusy(long status, std::optional<std::chrono::seconds> retry_after)
    : StatusError(status, status == too_many_requests ? rate_limited_message : busy_message),
      retry_after_(retry_after) {}

SessionRejected::SessionRejected() : Error(rejected_message) {}

AuthFailure AuthFailure::from(const std::exception& error) {
    if (const auto* busy = dynamic_cast<const ServiceBusy*>(&error)) {
        const auto wait = busy->retry_after();
        // Status 429 becomes `rate_limited`; 408 or 503 becomes `service`.
        return {busy->status() == too_many_requests ? Kind::rate_limited : Kind::service,
                busy->message(), wait ? std::optional<std::uint64_t>(wait->count()) : std::nullopt};
    }
    // The specific types are tested before `orvane::Error` below, their base class; testing that
    // first would file them under `other`.
    if (dynamic_cast<const Unreachable*>(&error)) return {Kind::network, unreachable_message, {}};
    if (const auto* rejected = dynamic_cast<const SessionRejected*>(&error)) {
        return {Kind::sign_in_required, rejected->message(), {}};
    }
    if (const auto* plain = dynamic_cast<const orvane::Error*>(&error)) {
        return {Kind::other, plain->message(), {}};
    }
    return {Kind::other, error.what(), {}};
}

AuthFailure AuthFailure::from_current() {
    try {
        // A bare `throw` rethrows the exception being handled. With none it ends the program, so
        // this must be called from a catch block.
        throw;
    } catch (const std::exception& error) {
        return from(error);
    } catch (...) {
        return {Kind::other, orvane::current_error().message(), {}};
    }
}

std::optional<std::chrono::seconds> retry_after(const orvane::http::Response& response) {
    const auto value = response.header("retry-after");
    if (!value) return std::nullopt;
    std::uint64_t seconds = 0;
    const auto* end = value->data() + value->size();
    // The whole value must be digits: "120" gives 120 seconds, while a date fails here and is
    // tried below.
    if (const auto [at, error] = std::from_chars(value->data(), end, seconds);
        error == std::errc() && at == end) {
        return std::chrono::seconds(seconds);
    }
    const auto when = orvane::parse_http_date(*value);
    if (!when) return std::nullopt;
    // Rounding up keeps the caller from retrying early: 2.3 seconds left becomes 3. A date already
    // past gives 0, not a negative wait.
    const auto wait =
        std::chrono::ceil<std::chrono::seconds>(*when - std::chrono::system_clock::now());
    return std::max(wait, std::chrono::seconds(0));
}

} // namespace orvane_core::auth::failure
