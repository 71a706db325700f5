/*
 * Plays the makers' service for tests: handlers registered on a shared server read and change one
 * locked state, which they co-own with the MakersService object. A known game token is exchanged
 * for a session token, which then opens presence and friends; with development access it is
 * exchanged for a second kind of token, which opens the packages under the development path. Each
 * route first looks for a planned failure and only then runs its own checks. Tests therefore
 * register players, names and access before the client asks, and read the request log and open
 * sessions afterwards.
 */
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

// Cuts the seven characters of "Bearer " off the header. The match is case-sensitive, and a
// missing header or another scheme gives nothing, which callers answer with 401.
std::optional<std::string> bearer(const Recorded& request) {
    const auto value = request.header("Authorization");
    if (!value || !value->starts_with("Bearer ")) return std::nullopt;
    return value->substr(7);
}

// Joins the digits of random UUIDs without their dashes until there are enough, then cuts to
// length. For 32 bytes that is 64 digits, exactly two UUIDs; for 24 bytes it is 48, so half of the
// second is dropped.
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

/// One account's friends, as the service keeps them.
struct Circle {
    protocol::Privacy privacy{.visible = true, .requests = true};
    std::optional<protocol::Availability> availability = protocol::Availability::online;
    // A friendship is kept twice, once in each player's circle, and a request is outgoing for its
    // sender and incoming for its receiver. Code that adds or settles one has to change both
    // circles, or the two snapshots disagree.
    std::set<Uuid> friends, incoming, outgoing, blocked;
    bool accepts = false; // every request sent to this player is accepted at once
};

// The static helpers take Data and expect the caller to hold the lock. The other methods lock for
// themselves, so handlers call them before taking the lock, not while holding it.
struct MakersService::State {
    struct Development {
        Uuid player;
        // Measured on the steady clock, so that setting the machine's clock neither ends nor
        // prolongs a development session.
        std::chrono::steady_clock::time_point expires;
    };
    struct Data {
        std::map<std::string, Uuid> game_tokens;
        // Session token to player. Each grant adds an entry, so one player can hold several
        // sessions at once.
        std::map<std::string, Uuid> sessions;
        /// Sessions whose last presence answer allowed a bodiless repeat.
        std::set<std::string> repeatable;
        // Player to the length in seconds of the development sessions they may open; having an
        // entry is what grants access.
        std::map<Uuid, std::uint64_t> developers;
        std::map<std::string, Development> development_tokens;
        std::string delta;
        // Keyed by path alone: a failure planned for "/api/v1/session" meets whichever comes
        // first, the POST that opens a session or the DELETE that ends one.
        std::map<std::string, std::deque<Reply>> failures;
        std::map<std::string, std::string> packages;
        std::int64_t online = 3;
        std::function<std::optional<std::string>(const std::string&)> holder;
        std::function<void()> granting;
        std::map<Uuid, std::string> names;
        std::map<Uuid, Circle> circles;
    };
    Guarded<Data> data;

    /// The player whose game token the request carries.
    static std::optional<Uuid> game_player(const Data& d, const Recorded& request) {
        const auto token = bearer(request);
        if (!token) return std::nullopt;
        if (const auto found = d.game_tokens.find(*token); found != d.game_tokens.end()) {
            return found->second;
        }
        // Tokens not registered here are put to the holder that trust() sets. It runs while this
        // state is locked and takes the Microsoft state's mutex in turn, so nothing may take the
        // two locks in the opposite order.
        const auto profile = d.holder ? d.holder(*token) : std::nullopt;
        return profile ? parse_uuid_any_form(*profile) : std::nullopt;
    }

    /// The failure planned for the request's path, taken once.
    std::optional<Reply> planned(const Recorded& request) {
        auto d = data.lock();
        const auto found = d->failures.find(request.path);
        // A queue that has been used up stays in the map, so finding the path is not enough.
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

    // Lists players in the order of their identifiers. One without a registered name is still
    // listed, with an empty name.
    static std::vector<protocol::Player> players(const Data& d, const std::set<Uuid>& ids) {
        std::vector<protocol::Player> listed;
        for (const auto& id : ids) {
            const auto name = d.names.find(id);
            listed.push_back({id, name == d.names.end() ? "" : name->second});
        }
        return listed;
    }

    // Data is not const here because a player seen for the first time gets a circle with the
    // default settings. The online figure is the fixed number in the state, not a count of
    // sessions.
    static protocol::Snapshot snapshot(Data& d, const Uuid& player) {
        const auto& circle = d.circles[player];
        protocol::Snapshot snapshot{.privacy = circle.privacy,
                                    .availability = circle.availability,
                                    .incoming = players(d, circle.incoming),
                                    .outgoing = players(d, circle.outgoing),
                                    .blocked = players(d, circle.blocked),
                                    .online = d.online};
        for (auto& player : players(d, circle.friends)) {
            // Presence records are checked but not kept, so a friend is listed without any details
            // beyond the player.
            snapshot.friends.push_back({player, {}});
        }
        return snapshot;
    }

    // Finds a player by name, ignoring ASCII case, among those given to known_player(). If two
    // names differ only in case, the lower identifier wins.
    static std::optional<Uuid> named(const Data& d, std::string name) {
        // The parameter is an unsigned char because std::tolower is undefined for negative values,
        // which plain char can hold for non-ASCII bytes.
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const auto& [id, held] : d.names) {
            auto lower = held;
            std::ranges::transform(lower, lower.begin(),
                                   [](unsigned char c) { return std::tolower(c); });
            if (lower == name) return id;
        }
        return std::nullopt;
    }

    /// Applies one friends action of `player`; the status of the answer.
    static int apply(Data& d, const Uuid& player, const protocol::Action& action) {
        // This reference stays good while the lookups below add circles for other players, because
        // inserting into a std::map moves no existing element.
        auto& mine = d.circles[player];
        const auto pair = [&](const Uuid& other) -> Circle& { return d.circles[other]; };
        return std::visit(
            [&]<typename A>(const A& act) {
                if constexpr (std::is_same_v<A, protocol::action::Request>) {
                    const auto other = named(d, act.name);
                    if (!other || *other == player) return 400;
                    // A request to someone who takes none, or who has blocked the sender, is
                    // dropped with the same 200 as a delivered one, so the answer does not tell
                    // the sender.
                    if (!pair(*other).privacy.requests || pair(*other).blocked.contains(player))
                        return 200;
                    if (pair(*other).accepts) {
                        mine.friends.insert(*other);
                        pair(*other).friends.insert(player);
                        return 200;
                    }
                    mine.outgoing.insert(*other);
                    pair(*other).incoming.insert(player);
                } else if constexpr (std::is_same_v<A, protocol::action::Accept>) {
                    // Erasing doubles as the check: without a waiting request nothing is erased,
                    // the answer is 404 and neither circle changes. Decline, Cancel and Remove
                    // work the same way.
                    if (!mine.incoming.erase(act.player)) return 404;
                    pair(act.player).outgoing.erase(player);
                    mine.friends.insert(act.player);
                    pair(act.player).friends.insert(player);
                } else if constexpr (std::is_same_v<A, protocol::action::Decline>) {
                    if (!mine.incoming.erase(act.player)) return 404;
                    pair(act.player).outgoing.erase(player);
                } else if constexpr (std::is_same_v<A, protocol::action::Cancel>) {
                    if (!mine.outgoing.erase(act.player)) return 404;
                    pair(act.player).incoming.erase(player);
                } else if constexpr (std::is_same_v<A, protocol::action::Remove>) {
                    if (!mine.friends.erase(act.player)) return 404;
                    pair(act.player).friends.erase(player);
                } else if constexpr (std::is_same_v<A, protocol::action::Block>) {
                    // Blocking has no 404, since a player who is neither a friend nor asking can
                    // be blocked too. Their later requests are dropped by the check in the Request
                    // branch.
                    mine.friends.erase(act.player);
                    mine.incoming.erase(act.player);
                    mine.blocked.insert(act.player);
                } else if constexpr (std::is_same_v<A, protocol::action::Unblock>) {
                    mine.blocked.erase(act.player);
                } else if constexpr (std::is_same_v<A, protocol::action::Privacy>) {
                    mine.privacy = {.visible = act.visible, .requests = act.requests};
                } else {
                    mine.availability = act.status;
                }
                return 200;
            },
            action);
    }

    // Accepts a development token only while it is known, unexpired and its player still has
    // access. A token is not deleted on revocation, so granting access again before it expires
    // makes it work again.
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
    // Handlers capture this shared pointer and not the object itself, so they stay valid if the
    // MakersService is destroyed before the server stops.
    const auto state = state_;
    const auto with_failures = [state](Handler handler) {
        return [state, handler = std::move(handler)](const Recorded& request) {
            // The lock taken for this lookup is released before the handler runs, which lets the
            // handler take it again.
            if (auto planned = state->planned(request)) return *planned;
            return handler(request);
        };
    };

    services.route("GET", host_, "/api/v1/online", with_failures([state](const Recorded&) {
                       return Reply::json(std::to_string(state->data.lock()->online));
                   }));
    services.route("POST", host_, "/api/v1/session", with_failures([state](const Recorded& r) {
                       // Both are filled under the lock but used after it, so they are declared
                       // outside the block.
                       std::function<void()> granting;
                       std::optional<protocol::Grant> grant;
                       {
                           auto d = state->data.lock();
                           const auto player = State::game_player(*d, r);
                           // Opening a session takes no body; sending one is answered like an
                           // unknown token.
                           if (!player || !r.body.empty()) return Reply::refuse(401);
                           grant = protocol::Grant{*player, random_hex(32)};
                           d->sessions[grant->token] = *player;
                           granting = d->granting;
                       }
                       // Called without the lock, so the hook may use this object's own methods.
                       // The session is already stored, so open_sessions() counts it by now.
                       if (granting) granting();
                       return Reply::json(json::write(*grant));
                   }));
    services.route("DELETE", host_, "/api/v1/session", with_failures([state](const Recorded& r) {
                       const auto token = bearer(r);
                       auto d = state->data.lock();
                       // Ending the same session twice gives 204 and then 401, because the first
                       // call has erased the token.
                       if (!token || !d->sessions.erase(*token)) return Reply::refuse(401);
                       d->repeatable.erase(*token);
                       return Reply::refuse(204);
                   }));
    services.route("POST", host_, "/api/v1/presence", with_failures([state](const Recorded& r) {
                       if (!state->session_player(r)) return Reply::refuse(401);
                       // The token is surely present, since session_player() has just found a
                       // session by it.
                       const auto token = *bearer(r);
                       auto d = state->data.lock();
                       if (r.body.empty()) {
                           if (!d->repeatable.contains(token)) return Reply::refuse(400);
                       } else {
                           // Nothing but a presence record is taken.
                           const auto value = json::parse_value(r.body);
                           // The object must hold "playing" and nothing else: an empty object and
                           // one with a second key both get 400.
                           if (!value.is_object() || value.as_object().size() != 1 ||
                               !value.as_object().contains("playing")) {
                               return Reply::refuse(400);
                           }
                           (void)json::read<protocol::Presence>(value);
                       }
                       // Permission for a bodiless repeat lasts for one answer and is renewed
                       // below only when the delta is "1". After a change from "1" to "0", the
                       // next empty presence still passes, and the one after it gets 400.
                       d->repeatable.erase(token);
                       Reply reply =
                           r.query == "snapshot=false"
                               ? Reply::refuse(204)
                               : Reply::json(json::write(State::snapshot(*d, d->sessions[token])));
                       if (!d->delta.empty()) {
                           reply.headers.push_back({"x-orvane-presence-delta", d->delta});
                           if (d->delta == "1") d->repeatable.insert(token);
                       }
                       return reply;
                   }));
    services.route("POST", host_, "/api/v1/friends", with_failures([state](const Recorded& r) {
                       const auto player = state->session_player(r);
                       if (!player) return Reply::refuse(401);
                       const auto action = json::parse<protocol::Action>(r.body);
                       // The length is checked before the name is looked up: 17 bytes give 400
                       // whether or not such a player exists, while 16 go on to apply().
                       if (const auto* request = std::get_if<protocol::action::Request>(&action);
                           request && request->name.size() > 16) {
                           return Reply::refuse(400);
                       }
                       // The temporary guard lives until the end of this statement, so the whole
                       // action is applied under one lock.
                       const auto status = State::apply(*state->data.lock(), *player, action);
                       return status == 200 ? Reply::json(R"({"ok":true})") : Reply::refuse(status);
                   }));

    services.route(
        "POST", host_, "/development/session", with_failures([state](const Recorded& r) {
            auto d = state->data.lock();
            const auto player = State::game_player(*d, r);
            if (!player) return Reply::refuse(401);
            const auto grant = d->developers.find(*player);
            // An unknown game token is 401; a known player without development access is 403.
            if (grant == d->developers.end()) return Reply::refuse(403);
            const auto session = random_hex(24);
            // With a grant of 600, the token stops working 600 seconds from now, and the same
            // number is reported to the client.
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
                              // Looked up on each request, so packages added after construction
                              // are served. The token is checked first, so only a developer learns
                              // that a path is missing.
                              const auto found = d->packages.find(r.path);
                              if (found == d->packages.end()) return Reply::refuse(404);
                              return Reply::bytes(found->second);
                          }));
}

void MakersService::player(const std::string& game_token, const Uuid& id) {
    state_->data.lock()->game_tokens[game_token] = id;
}

void MakersService::trust(const MicrosoftServices& microsoft) {
    // The lambda keeps a copy of the MicrosoftServices object. The copy shares its state with the
    // original, so game tokens issued later are recognised too.
    state_->data.lock()->holder = [microsoft](const std::string& token) {
        return microsoft.profile_of(token);
    };
}

void MakersService::known_player(const Uuid& id, std::string name) {
    state_->data.lock()->names[id] = std::move(name);
}

void MakersService::accepts_requests(const Uuid& id) {
    // Applies to requests made from now on; those already waiting stay waiting.
    state_->data.lock()->circles[id].accepts = true;
}

// Writes the pending request straight into both circles, past the privacy and blocking checks that
// a request over HTTP goes through.
void MakersService::request_friend(const Uuid& from, const Uuid& to) {
    auto d = state_->data.lock();
    d->circles[from].outgoing.insert(to);
    d->circles[to].incoming.insert(from);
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
    // Game and development tokens are kept, so a client that gets 401 can open a new session with
    // the game token it has.
    auto d = state_->data.lock();
    d->sessions.clear();
    d->repeatable.clear();
}

void MakersService::while_granting(std::function<void()> hook) {
    state_->data.lock()->granting = std::move(hook);
}

void MakersService::fail_next(const std::string& path, Reply reply) {
    state_->data.lock()->failures[path].push_back(std::move(reply));
}

void MakersService::release(const std::string& channel, std::string document) {
    const auto state = state_;
    services_.route("GET", host_, "/channels/" + channel + "/latest.json",
                    [state, document = std::move(document)](const Recorded& r) {
                        // This route is registered outside the constructor, without its wrapper,
                        // so it looks for planned failures itself.
                        if (auto planned = state->planned(r)) return *planned;
                        return Reply::json(document);
                    });
}

void MakersService::package(const std::string& path, std::string bytes) {
    // Packages under this prefix only go into the map, because the constructor's route serves them
    // after checking the token. Other paths get a route of their own that asks for no token.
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
    // The server is shared with other services, so their requests are filtered out by host.
    for (auto& request : services_.requests())
        if (request.host == host_) mine.push_back(std::move(request));
    return mine;
}

std::vector<std::string> MakersService::log() const {
    std::vector<std::string> lines;
    for (const auto& request : requests()) {
        // A presence that asks for no snapshot reads "POST /api/v1/presence?snapshot=false".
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
    // The map is ordered by random tokens, so sorting is what gives tests a repeatable order. A
    // player with two sessions appears twice.
    std::ranges::sort(players);
    return players;
}

} // namespace orvane::standins
