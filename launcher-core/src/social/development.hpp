#pragma once

// Development access: whether the update server grants the active account the development
// release channel, and the short-lived session token that channel's requests carry.

#include "net/network.hpp"
#include "support/guarded.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvane_core::development {

/// The update server's answer to a session request.
struct Grant {
    std::string uuid;
    std::string token;
    std::uint64_t expires_in = 0;
};
BOOST_DESCRIBE_STRUCT(Grant, (), (uuid, token, expires_in))

/// A development session, kept in memory for the account it was granted to.
struct Session {
    /// The account's profile UUID as the account catalogue gives it.
    std::string account;
    std::string token;
    orvane::SteadyTime expires;
};

/// The kept session; its mutex is held for a whole call, requests included.
struct Access {
    std::mutex mutex;
    std::optional<Session> kept;
};

/// What the call asks of the account catalogue, each under the accounts mutex.
struct Accounts {
    /// The active account's profile UUID text, if any.
    std::function<std::optional<std::string>()> active;
    /// The Minecraft access token of account `key`, refreshed when needed.
    std::function<std::string(const std::string& key)> access_token;
};

/// A client that accepts HTTPS only, follows no redirects and sends the development user agent.
std::unique_ptr<orvane::http::Client> client(const net::Connection& connection);

/// The active account's development session: the kept one when the server still accepts it,
/// else a new one. Nothing when there is no active account or it has no development access.
std::optional<Session> session(Access& access, const net::Connection& connection,
                               const Accounts& accounts,
                               orvane::Clock& clock = orvane::system_clock());

} // namespace orvane_core::development
