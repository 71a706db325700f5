#pragma once

// The makers' own service on a `StandIn`: the social backend under "/api/v1", development
// access, the release channels and their packages. As strict as the real one: every backend
// session is opened with a game token it knows, every request after that carries a live
// session token, a presence may go without a body only after the service allowed it, and a
// development package is served only with a live development token.

#include "support/uuid.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::standins {

/// The default service host of the build settings.
inline constexpr const char* makers_host = "service.orvane.invalid";

class MakersService {
public:
    explicit MakersService(StandIn& services, std::string host = makers_host);

    /// Accepts `game_token` as the Minecraft token of player `id`.
    void player(const std::string& game_token, const Uuid& id);
    /// Also accepts every game token that `microsoft` issued, as the real service asks the game
    /// services who holds a token.
    void trust(const MicrosoftServices& microsoft);
    /// Names a player, so that friend requests can find them by name.
    void known_player(const Uuid& id, std::string name);
    /// Player `id` accepts every friend request sent to them, at once.
    void accepts_requests(const Uuid& id);
    /// Player `from` sends `to` a friend request, as from another launcher.
    void request_friend(const Uuid& from, const Uuid& to);
    /// Grants `id` development access, sessions lasting `expires_in` seconds.
    void development(const Uuid& id, std::uint64_t expires_in = 600);
    /// Withdraws development access: live development tokens of `id` stop working.
    void revoke_development(const Uuid& id);
    /// Answers presence with "x-orvane-presence-delta: {value}" from now on; empty sends none.
    void delta(std::string value);
    /// Forgets every backend session, as after a restart of the service.
    void forget_sessions();
    /// Calls `hook` for every backend session it grants, once it is granted and before the
    /// answer goes out.
    void while_granting(std::function<void()> hook);
    /// Answers the next request for `path` with `reply` without looking at it; failures planned
    /// for one path are used in turn.
    void fail_next(const std::string& path, Reply reply);
    /// Serves the release document of `channel` ("stable", "preview", "development").
    void release(const std::string& channel, std::string document);
    /// Serves a package at `path`; one under "/development/releases/" needs a development token.
    void package(const std::string& path, std::string bytes);

    /// Every request for the host so far, as "METHOD /path" with "?query" when there is one.
    std::vector<std::string> log() const;
    /// The requests themselves.
    std::vector<Recorded> requests() const;
    /// Backend sessions open now.
    std::size_t open_sessions() const;
    /// The player of each backend session open now, sorted.
    std::vector<Uuid> session_players() const;

private:
    struct State;
    StandIn& services_;
    std::string host_;
    std::shared_ptr<State> state_;
};

} // namespace orvane::standins
