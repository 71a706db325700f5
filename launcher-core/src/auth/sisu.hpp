#pragma once

// The Microsoft sign-in of a Minecraft player: Microsoft OAuth with PKCE through Xbox SISU,
// then the Xbox security token, the Minecraft login, its entitlements and the profile.

#include "auth/account.hpp"
#include "auth/microsoft.hpp"
#include "support/json.hpp"
#include "support/time.hpp"
#include "support/url.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::auth::sisu {

struct ProfileSkin {
    std::string id;
    std::string state;
    std::string url;
    std::string variant;
};
BOOST_DESCRIBE_STRUCT(ProfileSkin, (), (id, state, url, variant))

struct ProfileCape {
    std::string id;
    std::string state;
    std::string url;
    std::optional<std::string> alias;
};
BOOST_DESCRIBE_STRUCT(ProfileCape, (), (id, state, url, alias))

/// The Minecraft profile of the signed-in player, as the services send it.
struct MinecraftProfile {
    std::string id;
    std::string name;
    std::vector<ProfileSkin> skins;
    std::vector<ProfileCape> capes;
};
BOOST_DESCRIBE_STRUCT(MinecraftProfile, (), (id, name, skins, capes))

/// The profile as the interface shows it; nothing when its id is no UUID. Texture addresses
/// that are not Minecraft's are left out.
std::optional<AccountView> view_of(const MinecraftProfile& profile);

/// A signed-in session. Only `refresh_token` is ever saved.
struct Session {
    /// The client the refresh token was issued to.
    std::string client_id;
    std::string refresh_token;
    std::string game_token;
    orvane::SystemTime game_token_expires;
    std::string xuid;
    std::optional<MinecraftProfile> profile;
};

/// A sign-in waiting for the player: the page to show and what checks its answer.
struct PendingSignIn {
    /// The Microsoft sign-in page.
    std::string address;
    std::string verifier;
    std::string state;
    std::string session_id;
};

/// Prepares an interactive sign-in: the device identity, a PKCE pair and SISU authentication.
PendingSignIn begin(const Microsoft& microsoft);

/// Completes the sign-in from the address the sign-in page was sent to.
Session finish(const Microsoft& microsoft, const PendingSignIn& pending, std::string_view redirect);

/// A new session from a saved refresh token; `failure::SessionRejected` when Microsoft no
/// longer accepts it. When Microsoft replaces the refresh token, `rotated` receives the new one
/// at once, before the later steps, which may fail; the old one may no longer work.
Session refresh(const Microsoft& microsoft, const std::string& refresh_token,
                const std::function<void(const std::string&)>& rotated);

/// The player's profile, read with the game token; nothing when the player has none.
std::optional<MinecraftProfile> profile(const Microsoft& microsoft, const std::string& game_token);

/// True for the address the sign-in page finishes on: exactly "https", the Microsoft sign-in
/// host, no port, user or password, and the path "/oauth20_desktop.srf".
bool is_login_redirect(const orvane::Url& url);

} // namespace orvane_core::auth::sisu

template <>
struct orvane::json::Rules<orvane_core::auth::sisu::MinecraftProfile> : orvane::json::RecordRules {
    static constexpr std::array defaulted{std::string_view("skins"), std::string_view("capes")};
};
template <>
struct orvane::json::Rules<orvane_core::auth::sisu::ProfileSkin> : orvane::json::RecordRules {
    static constexpr std::array defaulted{std::string_view("id"), std::string_view("state"),
                                          std::string_view("variant")};
};
template <>
struct orvane::json::Rules<orvane_core::auth::sisu::ProfileCape> : orvane::json::RecordRules {
    static constexpr std::array defaulted{std::string_view("state"), std::string_view("url")};
};
