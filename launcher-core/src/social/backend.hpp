#pragma once

// The client of the makers' social backend: one backend session per eligible account, kept in
// memory only, opened on demand, dropped after a 401 and revoked when the account stops being
// eligible or the launcher closes; presence, the friends snapshot and friends actions on top.

#include "backend-protocol/records.hpp"
#include "net/network.hpp"
#include "session/process.hpp"
#include "support/guarded.hpp"
#include "support/http.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace orvane_core::backend {

namespace protocol = orvane_backend_protocol;

/// The last presence the backend accepted for an account.
struct PresenceAck {
    /// Taken immediately before the request was sent.
    orvane::SteadyTime sent_at;
    /// The start of the game that presence reported; empty when it reported none.
    std::optional<orvane::SteadyTime> game_started;
    /// The backend allows the next unchanged presence to be sent without a body.
    bool delta = false;
};

/// The session store; nothing of it is ever written to disk.
struct Session {
    std::map<orvane::Uuid, protocol::Grant> grants;
    std::map<orvane::Uuid, PresenceAck> acks;
    /// Set once at shutdown and never cleared.
    bool closing = false;
    /// Sessions whose request is under way now, which a shutdown waits for.
    int opening = 0;
};

/// What the client asks of the launcher around it. Each call takes and releases its own lock.
struct Peers {
    /// The account key of `account` when it may speak to the backend now: the selected
    /// account, or with `in_game` also any saved account with a running game.
    std::function<std::optional<std::string>(const orvane::Uuid& account, bool in_game)> identity;
    /// The Minecraft access token of the account `key`, refreshed when it expires soon.
    std::function<std::string(const std::string& key)> access_token;
    /// The running game of the account, if any.
    std::function<std::optional<process::Playing>(const orvane::Uuid& account)> playing;
    std::function<std::set<orvane::Uuid>()> playing_accounts;
    /// The selected account's profile id, when it has one.
    std::function<std::optional<orvane::Uuid>()> selected;
};

/// The answer's status as a success, or the player's message for it.
const orvane::http::Response& checked(const orvane::http::Response& response);

class Backend {
public:
    /// Fails with the HTTP client's error when it cannot be built.
    Backend(const net::Connection& connection, const Peers& peers,
            orvane::Clock& clock = orvane::system_clock());

    /// The number of players online; anonymous, takes no lock.
    std::int64_t count() const;
    /// Asks the backend to end the grant's session; never fails.
    void revoke(const protocol::Grant& grant) const noexcept;
    /// Closes the store, abandons every request under way but the anonymous count and revokes
    /// every open session, one after another. A session being opened is given as long as a
    /// revocation may take to be granted, and is then revoked as well.
    void shutdown();

    /// One presence pass over every account that is selected, plays or holds a grant.
    /// Returns the error of the last account that failed.
    std::optional<orvane::Error> heartbeat();
    /// The friends state of the selected account `account`.
    protocol::Snapshot snapshot(const orvane::Uuid& account);
    /// Sends one friends action for the selected account `account`.
    void change(const orvane::Uuid& account, const protocol::Action& action);

    /// Copies for inspection.
    Session session() const { return *session_.lock(); }

private:
    using Send = std::function<orvane::http::Response(const std::string& token)>;

    /// Whether a request goes on past the shutdown, is abandoned by it, or is awaited by it
    /// for a while and then abandoned.
    enum class Past { abandoned, kept, awaited };
    class Opening;

    std::string endpoint(std::string_view path) const { return base_url_ + std::string(path); }
    orvane::http::Response send(orvane::http::Request request, Past past = Past::abandoned) const;
    std::int64_t online(Past past) const;
    orvane::http::Response send_presence(const orvane::Uuid& account, const std::string& token,
                                         bool snapshot);
    std::string open_backend_session(const orvane::Uuid& account, const std::string& key,
                                     bool in_game);
    /// A valid grant for `account`, asked for with its Minecraft access token.
    protocol::Grant granted(const orvane::Uuid& account, const std::string& token);
    /// Lets the sessions being opened end by `deadline`, then abandons what is left.
    void await_openings(orvane::SteadyTime deadline);
    orvane::http::Response exchange(const orvane::Uuid& account, const std::string& key,
                                    bool in_game, const Send& request);
    /// The selected account's key, or "The selected account changed".
    std::string selected_key(const orvane::Uuid& account) const;
    void present(const orvane::Uuid& account);
    void forget(const orvane::Uuid& account);

    orvane::http::Client client_;
    std::string base_url_;
    Peers peers_;
    orvane::Clock& clock_;
    std::mutex exchange_lock_;
    orvane::Guarded<Session> session_;
    /// Requested at shutdown: nothing but the revocations and the sessions being opened may
    /// wait on the backend then.
    std::stop_source closing_;
    /// Requested when the shutdown stops waiting for the sessions being opened.
    std::stop_source abandon_openings_;
    /// Requested when the last session being opened at shutdown has ended.
    std::stop_source openings_ended_;
};

} // namespace orvane_core::backend
