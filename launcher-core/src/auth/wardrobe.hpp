#pragma once

// Skins and capes: public look-ups of players and their skins, skin images, and changes to the
// signed-in player's appearance.

#include "auth/account.hpp"
#include "auth/microsoft.hpp"
#include "auth/sisu.hpp"
#include "backend-protocol/records.hpp"
#include "net/network.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane_core::auth::wardrobe {

/// Uploads a skin image.
struct SkinUpload {
    std::vector<std::uint8_t> png;
    SkinModel model = SkinModel::classic;
};
BOOST_DESCRIBE_STRUCT(SkinUpload, (), (png, model))

/// Makes the texture at `url` the skin.
struct TextureSkin {
    std::string url;
    SkinModel model = SkinModel::classic;
};
BOOST_DESCRIBE_STRUCT(TextureSkin, (), (url, model))

/// Shows the cape `id`, or no cape.
struct CapeChoice {
    std::optional<std::string> id;
};
BOOST_DESCRIBE_STRUCT(CapeChoice, (), (id))

/// A change of appearance, tagged by `kind`: "skin", "texture" or "cape".
struct WardrobeChange {
    std::variant<SkinUpload, TextureSkin, CapeChoice> change;

    /// Applies the change to the profile of the player signed in with `game_token`, whose
    /// current profile is `current`, and returns the profile the services answer with.
    sisu::MinecraftProfile submit(const Microsoft& microsoft, const std::string& game_token,
                                  const AccountView& current) const;
    /// The skin this change puts on, for the recent skins; nothing for a cape.
    std::optional<SkinView> worn_skin(const AccountView& updated) const;
};

/// A player's public profile by user name; nothing when no player has that name.
std::optional<orvane_backend_protocol::Player> lookup_player(const net::Network& network,
                                                             std::string_view name);
/// A player's published skin; nothing when the profile carries none.
std::optional<SkinView> player_skin(const net::Network& network, const orvane::Uuid& player);
/// The published skin of the player with that user name.
SkinView lookup_skin(const net::Network& network, std::string_view name);
/// The PNG of a skin texture, checked as a skin of the view's model.
std::vector<std::uint8_t> skin_png(const net::Network& network, const SkinView& skin);
/// Accepts only a 64 × 64, or with the classic model a 64 × 32, PNG of at most 1 MiB.
void validate_skin_png(std::string_view bytes, SkinModel model);

} // namespace orvane_core::auth::wardrobe

template <>
struct orvane::json::Rules<orvane_core::auth::wardrobe::SkinUpload> : orvane::json::Tagged<"skin"> {
};
template <>
struct orvane::json::Rules<orvane_core::auth::wardrobe::TextureSkin>
    : orvane::json::Tagged<"texture"> {};
template <>
struct orvane::json::Rules<orvane_core::auth::wardrobe::CapeChoice> : orvane::json::Tagged<"cape"> {
};
template <>
struct orvane::json::Rules<
    std::variant<orvane_core::auth::wardrobe::SkinUpload, orvane_core::auth::wardrobe::TextureSkin,
                 orvane_core::auth::wardrobe::CapeChoice>> : orvane::json::TaggedBy<"kind"> {};

/// A change reads and writes as its tagged alternative.
template <>
struct orvane::json::Codec<orvane_core::auth::wardrobe::WardrobeChange> {
    using Change = orvane_core::auth::wardrobe::WardrobeChange;
    static Change read(const Value& value) {
        return {Codec<decltype(Change::change)>::read(value)};
    }
    static Value write(const Change& change) {
        return Codec<decltype(Change::change)>::write(change.change);
    }
};
