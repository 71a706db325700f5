#pragma once

// Sign-in failures as the interface sees them: a kind it can act on, a sentence and, for a
// busy service, how long to wait before trying again.

#include "support/error.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace orvane_core::auth::failure {

/// A sign-in service that answered 408, 429 or 5xx: the request may succeed later.
class ServiceBusy : public orvane::http::StatusError {
public:
    ServiceBusy(long status, std::optional<std::chrono::seconds> retry_after);
    std::optional<std::chrono::seconds> retry_after() const { return retry_after_; }

private:
    std::optional<std::chrono::seconds> retry_after_;
};

/// A sign-in service that could not be reached: the connection failed or timed out.
class Unreachable : public orvane::Error {
public:
    using Error::Error;
};

/// Microsoft refused the saved sign-in (an expired or revoked grant): only signing in again
/// helps.
class SessionRejected : public orvane::Error {
public:
    SessionRejected();
};

enum class Kind { network, service, rate_limited, sign_in_required, other };
BOOST_DESCRIBE_ENUM(Kind, network, service, rate_limited, sign_in_required, other)

/// A failed sign-in as the interface receives it.
struct AuthFailure {
    Kind kind = Kind::other;
    std::string message;
    std::optional<std::uint64_t> retry_after_seconds;

    /// Classifies an error by its outermost kind: a busy service, an unreachable one, a
    /// rejected saved sign-in, or any other error with its own sentence.
    static AuthFailure from(const std::exception& error);
    /// The same for the exception being handled.
    static AuthFailure from_current();
};
BOOST_DESCRIBE_STRUCT(AuthFailure, (), (kind, message, retry_after_seconds))

/// The wait that a `Retry-After` header asks for (seconds or an HTTP date); nothing without a
/// readable one.
std::optional<std::chrono::seconds> retry_after(const orvane::http::Response& response);

} // namespace orvane_core::auth::failure
