#include "tests/standins/makers.hpp"

#include "backend-protocol/records.hpp"
#include "support/digest.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace orvane::standins {

namespace protocol = orvane_backend_protocol;

namespace {

std::optional<std::string> bearer(const Recorded& request) {
    const auto value = request.header("Authorization");
    if (!value || !value->starts_with("Bearer ")) return std::nullopt;
    return value->substr(7);
}

std::string random_hex(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes * 2) {
        const auto id = to_string(random_uuid());
        for (char c : id)
            if (c != '-') text.push_back(c);
    }
    return text.substr(0, bytes * 2);
}

} // namespace

struct MakersService::State {
    struct Development {
        Uuid player;
        std::chrono::steady_clock::time_point expires;
    };
    struct Data {
        std::map<std::string, Uuid> game_tokens;
        std::map<std::string, Uuid> sessions;
        /// Sessions whose last presence answer allowed a bodiless repeat.
        std::set<std::string> repeatable;
        std::map<Uuid, std::uint64_t> developers;
        std::map<std::string, Development> development_tokens;
        std::string delta;
        std::map<std::string, std::deque<Reply>> failures;
        std::map<std::string, std::string> packages;
        std::int64_t online = 3;
        std::function<std::optional<std::string>(const std::string&)> holder;
    };
    Guarded<Data> data;

    /// The player whose game token the request carries.
    static std::optional<Uuid> game_player(const Data& d, const Recorded& request) {
        const auto token = bearer(request);
        if (!token) return std::nullopt;
        if (const auto found = d.game_tokens.find(*token); found != d.game_tokens.end()) {
            return found->second;
        }
        const auto profile = d.holder ? d.holder(*token) : std::nullopt;
        return profile ? parse_uuid_any_form(*profile) : std::nullopt;
    }

    /// The failure planned for the request's path, taken once.
    std::optional<Reply> planned(const Recorded& request) {
        auto d = data.lock();
        const auto found = d->failures.find(request.path);
        if (found == d->failures.end() || found->second.empty()) return std::nullopt;
        auto reply = found->second.front();
        found->second.pop_front();
        return reply;
    }

    std::optional<Uuid> session_player(const Recorded& request) {
        const auto token = bearer(request);
        if (!token) return std::nullopt;
        auto d = data.lock();
        const auto found = d->sessions.find(*token);
        if (found == d->sessions.end()) return std::nullopt;
        return found->second;
    }

    std::optional<Uuid> developer(const Recorded& request) {
        const auto token = bearer(request);
        if (!token) return std::nullopt;
        auto d = data.lock();
        const auto found = d->development_tokens.find(*token);
        if (found == d->development_tokens.end()) return std::nullopt;
        if (std::chrono::steady_clock::now() >= found->second.expires) return std::nullopt;
        if (!d->developers.contains(found->second.player)) return std::nullopt;
        return found->second.player;
    }
};

MakersService::MakersService(StandIn& services, std::string host)
    : services_(services), host_(std::move(host)), state_(std::make_shared<State>()) {
    const auto state = state_;
    const auto with_failures = [state](Handler handler) {
        return [state, handler = std::move(handler)](const Recorded& request) {
            if (auto planned = state->planned(request)) return *planned;
            return handler(request);
        };
    };

    services.route("GET", host_, "/api/v1/online", with_failures([state](const Recorded&) {
                       return Reply::json(std::to_string(state->data.lock()->online));
                   }));
    services.route("POST", host_, "/api/v1/session", with_failures([state](const Recorded& r) {
                       auto d = state->data.lock();
                       const auto player = State::game_player(*d, r);
                       if (!player || !r.body.empty()) return Reply::refuse(401);
                       const auto session = random_hex(32);
                       d->sessions[session] = *player;
                       return Reply::json(json::write(protocol::Grant{*player, session}));
                   }));
    services.route("DELETE", host_, "/api/v1/session", with_failures([state](const Recorded& r) {
                       const auto token = bearer(r);
                       auto d = state->data.lock();
                       if (!token || !d->sessions.erase(*token)) return Reply::refuse(401);
                       d->repeatable.erase(*token);
                       return Reply::refuse(204);
                   }));
    services.route("POST", host_, "/api/v1/presence", with_failures([state](const Recorded& r) {
                       if (!state->session_player(r)) return Reply::refuse(401);
                       const auto token = *bearer(r);
                       auto d = state->data.lock();
                       if (r.body.empty()) {
                           if (!d->repeatable.contains(token)) return Reply::refuse(400);
                       } else {
                           // Nothing but a presence record is taken.
                           const auto value = json::parse_value(r.body);
                           if (!value.is_object() || value.as_object().size() != 1 ||
                               !value.as_object().contains("playing")) {
                               return Reply::refuse(400);
                           }
                           (void)json::read<protocol::Presence>(value);
                       }
                       d->repeatable.erase(token);
                       Reply reply = r.query == "snapshot=false"
                                         ? Reply::refuse(204)
                                         : Reply::json(json::write(protocol::Snapshot{
                                               .privacy = {true, true},
                                               .availability = protocol::Availability::online,
                                               .friends = {},
                                               .incoming = {},
                                               .outgoing = {},
                                               .blocked = {},
                                               .online = d->online}));
                       if (!d->delta.empty()) {
                           reply.headers.push_back({"x-orvane-presence-delta", d->delta});
                           if (d->delta == "1") d->repeatable.insert(token);
                       }
                       return reply;
                   }));
    services.route("POST", host_, "/api/v1/friends", with_failures([state](const Recorded& r) {
                       if (!state->session_player(r)) return Reply::refuse(401);
                       const auto action = json::parse<protocol::Action>(r.body);
                       if (const auto* request = std::get_if<protocol::action::Request>(&action);
                           request && request->name.size() > 16) {
                           return Reply::refuse(400);
                       }
                       return Reply::json(R"({"ok":true})");
                   }));

    services.route(
        "POST", host_, "/development/session", with_failures([state](const Recorded& r) {
            auto d = state->data.lock();
            const auto player = State::game_player(*d, r);
            if (!player) return Reply::refuse(401);
            const auto grant = d->developers.find(*player);
            if (grant == d->developers.end()) return Reply::refuse(403);
            const auto session = random_hex(24);
            d->development_tokens[session] = {*player, std::chrono::steady_clock::now() +
                                                           std::chrono::seconds(grant->second)};
            return Reply::json(json::write_value(json::Object{
                {"uuid", to_string(*player)}, {"token", session}, {"expires_in", grant->second}}));
        }));
    services.route("GET", host_, "/development/access", with_failures([state](const Recorded& r) {
                       return state->developer(r) ? Reply::refuse(204) : Reply::refuse(401);
                   }));
    services.route_prefix("GET", host_, "/development/releases/",
                          with_failures([state](const Recorded& r) {
                              if (!state->developer(r)) return Reply::refuse(401);
                              auto d = state->data.lock();
                              const auto found = d->packages.find(r.path);
                              if (found == d->packages.end()) return Reply::refuse(404);
                              return Reply::bytes(found->second);
                          }));
}

void MakersService::player(const std::string& game_token, const Uuid& id) {
    state_->data.lock()->game_tokens[game_token] = id;
}

void MakersService::trust(const MicrosoftServices& microsoft) {
    state_->data.lock()->holder = [microsoft](const std::string& token) {
        return microsoft.profile_of(token);
    };
}

void MakersService::development(const Uuid& id, std::uint64_t expires_in) {
    state_->data.lock()->developers[id] = expires_in;
}

void MakersService::revoke_development(const Uuid& id) {
    state_->data.lock()->developers.erase(id);
}

void MakersService::delta(std::string value) {
    state_->data.lock()->delta = std::move(value);
}

void MakersService::forget_sessions() {
    auto d = state_->data.lock();
    d->sessions.clear();
    d->repeatable.clear();
}

void MakersService::fail_next(const std::string& path, Reply reply) {
    state_->data.lock()->failures[path].push_back(std::move(reply));
}

void MakersService::release(const std::string& channel, std::string document) {
    const auto state = state_;
    services_.route("GET", host_, "/channels/" + channel + "/latest.json",
                    [state, document = std::move(document)](const Recorded& r) {
                        if (auto planned = state->planned(r)) return *planned;
                        return Reply::json(document);
                    });
}

void MakersService::package(const std::string& path, std::string bytes) {
    if (path.starts_with("/development/releases/")) {
        state_->data.lock()->packages[path] = std::move(bytes);
        return;
    }
    const auto state = state_;
    services_.route("GET", host_, path, [state, bytes = std::move(bytes)](const Recorded& r) {
        if (auto planned = state->planned(r)) return *planned;
        return Reply::bytes(bytes);
    });
}

std::vector<Recorded> MakersService::requests() const {
    std::vector<Recorded> mine;
    for (auto& request : services_.requests())
        if (request.host == host_) mine.push_back(std::move(request));
    return mine;
}

std::vector<std::string> MakersService::log() const {
    std::vector<std::string> lines;
    for (const auto& request : requests()) {
        lines.push_back(request.method + " " + request.path +
                        (request.query.empty() ? "" : "?" + request.query));
    }
    return lines;
}

std::size_t MakersService::open_sessions() const {
    return state_->data.lock()->sessions.size();
}

std::vector<Uuid> MakersService::session_players() const {
    std::vector<Uuid> players;
    {
        // A named guard: a temporary one would unlock before the loop reads the sessions.
        const auto data = state_->data.lock();
        for (const auto& [token, player] : data->sessions) players.push_back(player);
    }
    std::ranges::sort(players);
    return players;
}

} // namespace orvane::standins
