#pragma once

// A strict stand-in of the Microsoft account, Xbox and Minecraft services on a `StandIn`.
//
// It checks what the real services check: the request signatures against the device's proof
// key and their time, the client and redirect, PKCE and the state of the sign-in page, and
// every token of the chain, each only valid for the player and device it was issued to.
// Refresh tokens rotate: a used one no longer works. The sign-in page is a route too: a GET of
// the address that SISU hands out signs in the player "at the keyboard" and redirects like the
// real page.
//
//     StandIn services;
//     MicrosoftServices microsoft(services);
//     microsoft.add_player({.name = "Alex"});
//     microsoft.at_keyboard("Alex");
//     const auto redirect = microsoft.open_sign_in_page(address); // the page's last navigation

#include "tests/standins/standin.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::standins {

struct StandInCape {
    std::string id;
    std::string alias;
    /// The PNG served at the cape's address; empty serves none.
    std::string texture;
};

/// A Microsoft account with an Xbox profile and, unless `has_profile` is false, a Minecraft
/// profile.
struct StandInPlayer {
    std::string name;
    /// The profile id, 32 hexadecimal digits; made up when empty.
    std::string id;
    std::string xuid = "2535405290870000";
    bool has_profile = true;
    std::vector<StandInCape> capes;
};

class MicrosoftServices {
public:
    explicit MicrosoftServices(StandIn& services);

    /// Adds a player; returns its profile id.
    std::string add_player(StandInPlayer player);
    /// The player who signs in when the sign-in page is opened next.
    void at_keyboard(const std::string& name);
    /// When true, the sign-in page first shows a form (and sets a cookie) and signs in only
    /// once its button is pressed, as a browser would show it; false answers at once.
    void wait_for_player(bool waits);
    /// The player declines the next sign-in page.
    void decline_next();
    /// Follows the sign-in page as the browser does and returns the address it finally
    /// navigates to, which the sign-in window never loads.
    std::string open_sign_in_page(const std::string& address) const;

    /// Revokes every refresh token of the player: the next refresh is `invalid_grant`.
    void revoke(const std::string& name);
    /// Answers the next request for `host` and `path` with `reply`, without looking at it.
    void fail_next(const std::string& host, const std::string& path, Reply reply);
    /// Xbox refuses the player's security token with this XErr code.
    void xbox_error(const std::string& name, std::optional<std::uint64_t> code);
    /// Moves the services' clock (their `Date` and what signatures are checked against) ahead
    /// of the machine's; it applies to every stand-in of the process.
    static void clock_skew(std::int64_t seconds);
    /// The lifetime of game tokens issued from now on.
    void game_token_lifetime(std::int64_t seconds);

    /// Refresh grants accepted so far.
    int refreshes() const;
    /// The profile id of the player who holds the game token `token`, as the Minecraft services
    /// tell another service that asks with it; nothing for a token they never issued.
    std::optional<std::string> profile_of(const std::string& token) const;
    /// The address of the player's active skin, as the services write it ("http://…").
    std::optional<std::string> skin_of(const std::string& name) const;
    std::string skin_variant_of(const std::string& name) const;
    std::optional<std::string> active_cape_of(const std::string& name) const;
    /// Publishes a texture; returns its "http://" address.
    std::string publish_texture(const std::string& bytes);

    /// A PNG header of the given size: what the skin checks read.
    static std::string png(std::uint32_t width, std::uint32_t height);

private:
    struct State;
    std::shared_ptr<State> state_;
    http::ClientOptions options_;
};

} // namespace orvane::standins
