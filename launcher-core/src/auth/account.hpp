#pragma once

// The records of signed-in accounts and of what the interface shows of them.

#include "support/json.hpp"
#include "support/uuid.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::auth {

/// The arm model of a skin.
enum class SkinModel { classic, slim };
BOOST_DESCRIBE_ENUM(SkinModel, classic, slim)

/// A skin: its texture address (always HTTPS on the texture host) and arm model.
struct SkinView {
    std::string url;
    SkinModel model = SkinModel::classic;
    bool operator==(const SkinView&) const = default;
};
BOOST_DESCRIBE_STRUCT(SkinView, (), (url, model))

/// A cape the account owns.
struct CapeView {
    std::string id;
    std::string name;
    std::string url;
    bool active = false;
    bool operator==(const CapeView&) const = default;
};
BOOST_DESCRIBE_STRUCT(CapeView, (), (id, name, url, active))

/// A Minecraft profile as the interface shows it. `uuid` is the hyphenated lower-case profile
/// id, which is also the account's key.
struct AccountView {
    std::string name;
    std::string uuid;
    std::optional<SkinView> skin;
    std::vector<CapeView> capes;
    bool operator==(const AccountView&) const = default;
};
BOOST_DESCRIBE_STRUCT(AccountView, (), (name, uuid, skin, capes))

/// One saved account in the account list.
struct AccountChoice {
    AccountView profile;
    /// Its sign-in is kept in the credential vault.
    bool remembered = false;
    /// No usable session: the player must sign in again.
    bool needs_sign_in = false;
};
BOOST_DESCRIBE_STRUCT(AccountChoice, (), (profile, remembered, needs_sign_in))

/// The account state the interface shows.
struct AuthView {
    /// Skins the active account used lately, newest first.
    std::vector<SkinView> recent_skins;
    std::vector<AccountChoice> accounts;
    /// The active account's profile while it holds a valid session.
    std::optional<AccountView> account;
    /// The active account's profile, also without a session.
    std::optional<AccountView> profile;
    bool remembered = false;
    bool remember_enabled = false;
    std::optional<std::string> notice;
};
BOOST_DESCRIBE_STRUCT(AuthView, (),
                      (recent_skins, accounts, account, profile, remembered, remember_enabled,
                       notice))

/// A signed-in account, as a game is started with it.
struct Account {
    orvane::Uuid uuid; // the profile UUID, also the account's key
    std::string name;
    /// The game token.
    std::string access_token;
    /// The Xbox user id; empty when the services gave none.
    std::string xuid;
    std::string client_id;

    /// The account's key: the profile UUID, hyphenated in lower case.
    std::string key() const { return orvane::to_string(uuid); }
    /// The profile UUID as 32 hexadecimal digits.
    std::string simple_uuid() const;
    /// The game's session text: "token:{game token}:{profile id}".
    std::string session() const;
    /// The XUID, or "0" when there is none.
    std::string xuid_or_zero() const { return xuid.empty() ? "0" : xuid; }
};

/// The account key of a profile id in any usual UUID text; nothing when it is not a UUID.
std::optional<std::string> account_key(std::string_view profile_id);

/// The texture address as fetched: HTTPS on the Minecraft texture host, no port, user or
/// fragment, and the path "/texture/" with 1 to 64 hexadecimal digits. The services write
/// these addresses with "http://", which is upgraded first. Nothing when it is no such address.
std::optional<std::string> texture_url(std::string_view address);

} // namespace orvane_core::auth
