#include "social/backend.hpp"

#include "platform/build_settings.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <chrono>
#include <vector>

namespace orvane_core::backend {

namespace http = orvane::http;
using namespace std::chrono_literals;
using orvane::Error;
using orvane::Uuid;

namespace {

constexpr auto request_limit = 10s;
constexpr auto revoke_limit = 2s;
/// An unchanged presence is repeated once this much time has passed since the last one.
constexpr auto presence_interval = 40s;
constexpr std::size_t token_length = 64;

constexpr auto selected_changed = "The selected account changed";

/// Without the connection's closing stop: the sessions are revoked while the program closes,
/// and `shutdown` abandons what else is under way by itself.
http::ClientOptions client_options(const net::Connection& connection) {
    return {.user_agent = "ProjectOrvane/Backend",
            .https_only = true,
            .max_redirects = 0,
            .extra_authority_pem = connection.extra_authority_pem,
            .proxy = connection.proxy};
}

http::Request authorised(std::string method, std::string url, const std::string& token) {
    return {.method = std::move(method),
            .url = std::move(url),
            .headers = {{"Authorization", "Bearer " + token}}};
}

bool valid_grant(const protocol::Grant& grant, const Uuid& account) {
    return grant.player == account && grant.token.size() == token_length &&
           orvane::is_hex(grant.token);
}

std::optional<orvane::SteadyTime> game_start(const std::optional<process::Playing>& playing) {
    if (!playing) return std::nullopt;
    return playing->started;
}

std::optional<protocol::PlayingPack> wire_pack(const std::optional<process::PlayingPack>& pack) {
    if (!pack) return std::nullopt;
    return protocol::PlayingPack{.name = pack->name, .icon_url = pack->icon_url};
}

} // namespace

const http::Response& checked(const http::Response& response) {
    if (response.success()) return response;
    switch (response.status) {
    case 400: throw Error("Check the Minecraft username and try again.");
    case 401: throw Error("Your sign-in could not be verified.");
    case 429: throw Error("Too many requests. Try again later.");
    default: throw Error("Friends service unavailable. Try again later.");
    }
}

Backend::Backend(const net::Connection& connection, const Peers& peers, orvane::Clock& clock)
    : client_(client_options(connection)),
      base_url_("https://" + std::string(orvane::build::service_host()) + "/api/v1"), peers_(peers),
      clock_(clock) {}

http::Response Backend::send(http::Request request, Past past) const {
    if (!request.time_limit) request.time_limit = request_limit;
    if (past == Past::abandoned) request.stop = closing_.get_token();
    if (past == Past::awaited) request.stop = abandon_openings_.get_token();
    return client_.send(request);
}

/// A session being opened, counted from before its request until its grant is kept or revoked:
/// a shutdown waits for it, so that a grant the backend made meanwhile is revoked, not lost.
/// One that begins after the shutdown is not counted, and its request is abandoned at once.
class Backend::Opening {
public:
    explicit Opening(Backend& backend) : backend_(backend) {
        auto session = backend_.session_.lock();
        counted_ = !session->closing;
        if (counted_) ++session->opening;
    }
    ~Opening() {
        if (!counted_) return;
        const bool last_at_shutdown = backend_.session_.with(
            [](Session& session) { return --session.opening == 0 && session.closing; });
        if (last_at_shutdown) backend_.openings_ended_.request_stop();
    }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

    Past past() const { return counted_ ? Past::awaited : Past::abandoned; }

private:
    Backend& backend_;
    bool counted_ = false;
};

std::int64_t Backend::online(Past past) const {
    const auto response = send({.url = endpoint("/online")}, past);
    return orvane::json::parse<std::int64_t>(checked(response).body);
}

std::int64_t Backend::count() const {
    return online(Past::kept);
}

void Backend::revoke(const protocol::Grant& grant) const noexcept {
    try {
        auto request = authorised("DELETE", endpoint("/session"), grant.token);
        request.time_limit = revoke_limit;
        (void)send(std::move(request), Past::kept);
    } catch (...) {
        // The session expires on the backend by itself.
    }
}

void Backend::shutdown() {
    const auto openings_deadline = clock_.now() + revoke_limit;
    closing_.request_stop();
    std::vector<protocol::Grant> open;
    bool opening = false;
    {
        auto session = session_.lock();
        session->closing = true;
        session->acks.clear();
        for (auto& [account, grant] : session->grants) open.push_back(std::move(grant));
        session->grants.clear();
        opening = session->opening > 0;
    }
    for (const auto& grant : open) revoke(grant);
    if (opening) await_openings(openings_deadline);
}

void Backend::await_openings(orvane::SteadyTime deadline) {
    const auto ended = openings_ended_.get_token();
    if (!clock_.sleep_until(deadline, ended)) return;
    abandon_openings_.request_stop();
    // An abandoned request ends at once; one answered just before goes on to its revocation.
    (void)clock_.sleep_until(clock_.now() + revoke_limit, ended);
}

void Backend::forget(const Uuid& account) {
    auto session = session_.lock();
    session->grants.erase(account);
    session->acks.erase(account);
}

protocol::Grant Backend::granted(const Uuid& account, const std::string& token) {
    const Opening opening(*this);
    auto request = authorised("POST", endpoint("/session"), token);
    request.body = "";
    const auto response = send(std::move(request), opening.past());
    const auto grant = orvane::json::parse<protocol::Grant>(checked(response).body);
    if (!valid_grant(grant, account)) throw Error("Invalid backend session");
    if (session_.lock()->closing) {
        revoke(grant); // while the shutdown still waits
        throw Error("The account is no longer active");
    }
    return grant;
}

std::string Backend::open_backend_session(const Uuid& account, const std::string& key,
                                          bool in_game) {
    (void)online(Past::abandoned); // no account token is refreshed while it is unreachable
    const auto grant = granted(account, peers_.access_token(key));
    const bool eligible = peers_.identity(account, in_game).has_value();
    {
        auto session = session_.lock();
        if (eligible && !session->closing) {
            session->grants.insert_or_assign(account, grant);
            return grant.token;
        }
    }
    revoke(grant);
    throw Error("The account is no longer active");
}

http::Response Backend::exchange(const Uuid& account, const std::string& key, bool in_game,
                                 const Send& request) {
    const auto token = session_.with([&](const Session& session) -> std::optional<std::string> {
        if (session.closing) throw Error("Launcher is closing");
        const auto found = session.grants.find(account);
        if (found == session.grants.end()) return std::nullopt;
        return found->second.token;
    });
    if (token) {
        auto response = request(*token);
        if (response.status != 401) return checked(response);
        forget(account); // the backend no longer knows this session
    }
    const auto fresh = open_backend_session(account, key, in_game);
    auto response = request(fresh);
    checked(response);
    return response;
}

http::Response Backend::send_presence(const Uuid& account, const std::string& token,
                                      bool snapshot) {
    const auto playing = peers_.playing(account);
    const auto previous = session_.with([&](Session& session) -> std::optional<PresenceAck> {
        const auto found = session.acks.find(account);
        if (found == session.acks.end()) return std::nullopt;
        auto ack = found->second;
        session.acks.erase(found);
        return ack;
    });
    const bool repeat =
        previous && previous->delta && previous->game_started == game_start(playing);

    auto request =
        authorised("POST", endpoint(snapshot ? "/presence" : "/presence?snapshot=false"), token);
    request.body = "";
    const auto sent_at = clock_.now();
    if (!repeat) {
        if (playing) {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(sent_at - playing->started);
            request.headers.push_back({"x-orvane-game-seconds", std::to_string(seconds.count())});
        }
        protocol::Presence presence;
        if (playing) presence.playing = protocol::Playing{.modpack = wire_pack(playing->pack)};
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = orvane::json::write(presence);
    }
    auto response = send(std::move(request));
    if (response.success()) {
        const bool delta = response.header("x-orvane-presence-delta") == "1";
        auto session = session_.lock();
        if (!session->closing) {
            session->acks.insert_or_assign(account,
                                           PresenceAck{sent_at, game_start(playing), delta});
        }
    }
    return response;
}

void Backend::present(const Uuid& account) {
    const std::lock_guard exchange_guard(exchange_lock_);
    if (!peers_.identity(account, true)) {
        const auto grant = session_.with([&](Session& session) -> std::optional<protocol::Grant> {
            session.acks.erase(account);
            const auto found = session.grants.find(account);
            if (found == session.grants.end()) return std::nullopt;
            auto grant = found->second;
            session.grants.erase(found);
            return grant;
        });
        if (grant) revoke(*grant);
        return;
    }
    const auto started = game_start(peers_.playing(account));
    const bool recent = session_.with([&](const Session& session) {
        const auto found = session.acks.find(account);
        return found != session.acks.end() && found->second.game_started == started &&
               clock_.now() - found->second.sent_at < presence_interval;
    });
    if (recent) return;
    const auto key = peers_.identity(account, true);
    if (!key) throw Error(selected_changed);
    (void)exchange(account, *key, true,
                   [&](const std::string& token) { return send_presence(account, token, false); });
}

std::optional<Error> Backend::heartbeat() {
    auto accounts = peers_.playing_accounts();
    if (const auto selected = peers_.selected()) accounts.insert(*selected);
    session_.with([&](const Session& session) {
        for (const auto& [account, grant] : session.grants) accounts.insert(account);
    });
    std::optional<Error> latest;
    for (const auto& account : accounts) {
        try {
            present(account);
        } catch (...) {
            latest = orvane::current_error();
        }
    }
    return latest;
}

std::string Backend::selected_key(const Uuid& account) const {
    auto key = peers_.identity(account, false);
    if (!key) throw Error(selected_changed);
    return std::move(*key);
}

protocol::Snapshot Backend::snapshot(const Uuid& account) {
    const std::lock_guard exchange_guard(exchange_lock_);
    const auto key = selected_key(account);
    const auto response = exchange(account, key, false, [&](const std::string& token) {
        return send_presence(account, token, true);
    });
    (void)selected_key(account); // the answer is discarded when the selection moved meanwhile
    return orvane::json::parse<protocol::Snapshot>(response.body);
}

void Backend::change(const Uuid& account, const protocol::Action& action) {
    const std::lock_guard exchange_guard(exchange_lock_);
    const auto key = selected_key(account);
    (void)exchange(account, key, false, [&](const std::string& token) {
        auto request = authorised("POST", endpoint("/friends"), token);
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = orvane::json::write(action);
        return send(std::move(request));
    });
}

} // namespace orvane_core::backend
