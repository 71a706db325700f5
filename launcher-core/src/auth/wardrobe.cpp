/*
 * Changes the skin or cape of a signed-in Minecraft player and looks up the published skin of a
 * player by name. For a change, submit lets the change_request overload of the chosen alternative
 * build the request, adds the game token, sends it and accepts the returned profile if it belongs
 * to the current account. A look-up goes from name to player id to texture address, and skin_png
 * downloads the image at such an address. Uploaded and downloaded skins pass the same PNG check.
 * Failures leave as exceptions, while an empty optional from a look-up means that nothing was
 * found.
 */
#include "auth/wardrobe.hpp"

#include "net/addresses.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace orvane_core::auth::wardrobe {

namespace http = orvane::http;
namespace json = orvane::json;
using orvane::Error;
using namespace std::chrono_literals;

namespace {

constexpr auto lookup_limit = 12s;
constexpr auto texture_limit = 15s;
constexpr std::size_t max_name_length = 16;
// 1,048,576 bytes, the largest size accepted for an uploaded skin and for a downloaded one alike.
constexpr std::size_t max_skin_bytes = 1024 * 1024;
/// The PNG signature, then the length and type of the header chunk; the width and height
/// follow, so 24 bytes hold all that is checked.
constexpr std::string_view png_start{"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16};
constexpr std::size_t png_header_bytes = 24;

constexpr auto bad_name = "Enter a Java username using letters, numbers or underscores.";
constexpr auto unreachable = "Couldn’t reach Minecraft. Check your connection and try again.";
constexpr auto too_many_lookups = "Too many username lookups. Try again later.";
constexpr auto lookup_failed = "Minecraft couldn’t look up this player right now.";
constexpr auto unreadable = "Minecraft returned an unreadable profile.";
constexpr auto bad_address = "Invalid Minecraft texture address";
constexpr auto bad_skin_png = "Choose a 64 × 64 or 64 × 32 Minecraft skin PNG";
constexpr auto legacy_slim = "Legacy 64 × 32 skins require the Classic model";
constexpr auto download_failed = "Couldn’t download the skin. Try again.";
constexpr auto not_owned = "This account does not own that cape";

/// A texture larger than any skin, abandoned after its first 1 MiB + 1 byte.
struct TooLarge {};

// These words go to the service as the "variant" of a skin, both in the multipart form and in the
// JSON body.
std::string_view model_name(SkinModel model) {
    return model == SkinModel::slim ? "slim" : "classic";
}

// Trims first and measures afterwards, so " Steve_1 " gives "Steve_1", while a blank name or one
// of 17 characters throws. Letters, digits and underscores need no escaping, which lets
// lookup_player append the result to its address as it stands.
std::string valid_name(std::string_view name) {
    const auto trimmed = orvane::trim(name);
    const bool valid =
        !trimmed.empty() && trimmed.size() <= max_name_length &&
        std::ranges::all_of(trimmed, [](char c) { return orvane::ascii_alnum(c) || c == '_'; });
    if (!valid) throw Error(bad_name);
    return std::string(trimmed);
}

/// A public look-up; nothing for a status that means "no such player".
std::optional<http::Response> look_up(const net::Network& network, const std::string& url,
                                      std::initializer_list<long> absent) {
    // Only the sending is inside the try, so a failed connection gets its own message and keeps
    // its cause, while an answer with a bad status is judged below.
    const auto response = [&] {
        try {
            return network.client().send({.url = url, .time_limit = lookup_limit});
        } catch (const std::exception&) {
            throw Error(unreachable, std::current_exception());
        }
    }();
    // Must come before the success test: 204 is a 2xx status without a body, and passing it on
    // would make the caller parse empty text.
    if (std::ranges::find(absent, response.status) != absent.end()) return std::nullopt;
    if (response.status == 429) throw Error(too_many_lookups);
    if (!response.success()) throw Error(lookup_failed);
    return response;
}

json::Value parse_or(std::string_view text, const char* message) {
    try {
        return json::parse_value(text);
    } catch (const std::exception&) {
        throw Error(message);
    }
}

/// The "textures" document of a public profile; nothing when it has none.
std::optional<json::Value> textures_of(const json::Value& profile) {
    // A profile without a properties array is malformed and throws; an array without a "textures"
    // entry is valid and gives nothing.
    const auto* properties = json::find(profile, {"properties"});
    if (!properties || !properties->is_array()) throw Error("Invalid Minecraft profile properties");
    for (const auto& property : properties->get_array()) {
        const auto* name = json::find_string(property, {"name"});
        // The first entry named "textures" decides the result: if its value is broken the function
        // throws and does not try later entries.
        if (!name || name->get_string() != "textures") continue;
        const auto* value = json::find_string(property, {"value"});
        // A missing value and undecodable Base64 both end up as an empty optional, so one test
        // covers them.
        const auto decoded = value ? orvane::base64_decode(value->get_string()) : std::nullopt;
        if (!decoded) throw Error("Invalid Minecraft texture data");
        auto document = parse_or(*decoded, "Invalid Minecraft texture data");
        const auto* textures = json::find(document, {"textures"});
        if (!textures || !textures->is_object()) throw Error("Invalid Minecraft textures");
        // Returns a copy, because the pointer leads into the local document, which ends with this
        // iteration.
        return *textures;
    }
    return std::nullopt;
}

// The session server's address takes the id as bare hex digits, without hyphens.
std::string simple_id(const orvane::Uuid& id) {
    auto text = orvane::to_string(id);
    std::erase(text, '-');
    return text;
}

/// The multipart body of a skin upload and its boundary.
std::pair<std::string, std::string> skin_form(const SkinUpload& upload) {
    // Random, so that the image bytes are very unlikely to contain the delimiter and end their
    // part early. The caller needs the same text for the Content-Type header, hence the returned
    // pair.
    const auto boundary = "orvane-" + random_token(18);
    std::string body;
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"variant\"\r\n\r\n";
    body += std::string(model_name(upload.model)) + "\r\n";
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\n"
            "Content-Type: image/png\r\n\r\n";
    // Appended by range, not as a C string, since PNG data contains zero bytes.
    body.append(upload.png.begin(), upload.png.end());
    body += "\r\n--" + boundary + "--\r\n";
    return {body, boundary};
}

http::Request change_request(const SkinUpload& upload, const AccountView&, const Microsoft&) {
    // Checks before anything is built, so a wrong image or a slim model on a 64 × 32 skin throws
    // without a request being sent.
    validate_skin_png(
        std::string_view(reinterpret_cast<const char*>(upload.png.data()), upload.png.size()),
        upload.model);
    auto [body, boundary] = skin_form(upload);
    return {.method = "POST",
            .url = net::addresses().minecraft_services + "/minecraft/profile/skins",
            .headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}},
            .body = std::move(body)};
}

/// The texture is fetched and checked as a skin of its model first, as an upload would be.
http::Request change_request(const TextureSkin& texture, const AccountView&,
                             const Microsoft& microsoft) {
    // The address returned by the check, not the one passed in, is used for both the download and
    // the request.
    const auto url = texture_url(texture.url);
    if (!url) throw Error("Invalid Minecraft skin texture");
    // Called for its exceptions alone. The bytes are dropped, as the service is given the address
    // and not the image.
    skin_png(microsoft.network(), {*url, texture.model});
    const json::Object body{{"variant", model_name(texture.model)}, {"url", *url}};
    return {.method = "POST",
            .url = net::addresses().minecraft_services + "/minecraft/profile/skins",
            .headers = {{"Content-Type", "application/json"}},
            .body = json::write_value(body)};
}

http::Request change_request(const CapeChoice& cape, const AccountView& current, const Microsoft&) {
    const auto url = net::addresses().minecraft_services + "/minecraft/profile/capes/active";
    // No id means wearing no cape, which is a DELETE on the same address that a PUT uses to choose
    // one.
    if (!cape.id) return {.method = "DELETE", .url = url};
    // Tests against the profile already at hand, which may be out of date; submit therefore also
    // handles a refusal by the service.
    const bool owned = std::ranges::any_of(
        current.capes, [&](const CapeView& owned) { return owned.id == *cape.id; });
    if (!owned) throw Error(not_owned);
    return {.method = "PUT",
            .url = url,
            .headers = {{"Content-Type", "application/json"}},
            .body = json::write_value(json::Object{{"capeId", *cape.id}})};
}

} // namespace

sisu::MinecraftProfile WardrobeChange::submit(const Microsoft& microsoft,
                                              const std::string& game_token,
                                              const AccountView& current) const {
    // Overload resolution picks the builder by type, so a new alternative in the variant does not
    // compile until it has a change_request of its own.
    auto request = std::visit(
        [&](const auto& alternative) { return change_request(alternative, current, microsoft); },
        change);
    request.headers.push_back({"Authorization", "Bearer " + game_token});
    request.headers.push_back({"Accept", "application/json"});
    const auto response = microsoft.send(request);
    // Stands before the general status test, which would otherwise report this refusal as a bare
    // HTTP 400.
    if (std::holds_alternative<CapeChoice>(change) && response.status == 400)
        throw Error(not_owned);
    if (!response.success()) {
        throw Error(
            fmt::format("Minecraft could not update your appearance (HTTP {})", response.status));
    }
    const auto updated = [&] {
        try {
            return json::parse<sisu::MinecraftProfile>(response.body);
        } catch (const std::exception&) {
            throw Error("Minecraft returned an invalid updated profile");
        }
    }();
    // account_key brings the returned id into the form of current.uuid before comparing. The
    // service has already answered with success here, so throwing rejects the answer but does not
    // undo the change.
    if (account_key(updated.id) != current.uuid)
        throw Error("Minecraft returned a different profile");
    return updated;
}

// A cape change yields nothing; either kind of skin change yields the skin of the updated profile,
// which may itself be empty.
std::optional<SkinView> WardrobeChange::worn_skin(const AccountView& updated) const {
    if (std::holds_alternative<CapeChoice>(change)) return std::nullopt;
    return updated.skin;
}

std::optional<orvane_backend_protocol::Player> lookup_player(const net::Network& network,
                                                             std::string_view name) {
    const auto wanted = valid_name(name);
    const auto response = look_up(
        network, net::addresses().minecraft_services + "/minecraft/profile/lookup/name/" + wanted,
        {204, 404});
    if (!response) return std::nullopt;
    // Text that is not JSON and JSON of the wrong shape fail separately, each with its own
    // message.
    const auto value = parse_or(response->body, unreadable);
    const auto player = [&] {
        try {
            return json::from_value<orvane_backend_protocol::Player>(value);
        } catch (const std::exception&) {
            throw Error("Invalid Minecraft player profile");
        }
    }();
    // Compared without case, so asking for "steve" accepts "Steve", and the caller receives the
    // spelling the service sent.
    if (player.id.is_nil() || orvane::ascii_lower(player.name) != orvane::ascii_lower(wanted)) {
        throw Error("Minecraft returned a different player.");
    }
    return player;
}

std::optional<SkinView> player_skin(const net::Network& network, const orvane::Uuid& player) {
    const auto response =
        look_up(network,
                net::addresses().session_server + "/session/minecraft/profile/" + simple_id(player),
                {204, 404});
    // An id without a profile is an error here, unlike an unknown name in lookup_player. Nothing
    // is returned just for a profile that has no textures or no skin among them.
    if (!response) throw Error("Minecraft could not find this player's profile.");
    const auto textures = textures_of(parse_or(response->body, unreadable));
    if (!textures) return std::nullopt;
    const auto* skin = json::find(*textures, {"SKIN"});
    if (!skin) return std::nullopt;
    const auto* url = json::find_string(*skin, {"url"});
    if (!url) throw Error("Invalid Minecraft skin texture");
    const auto address = texture_url(url->get_string());
    if (!address) throw Error(bad_address);
    const auto* model = json::find_string(*skin, {"metadata", "model"});
    // Classic is the fallback: a missing "metadata", a missing "model" or any word other than
    // "slim" leads to it.
    const bool slim = model && model->get_string() == "slim";
    return SkinView{*address, slim ? SkinModel::slim : SkinModel::classic};
}

// Joins both look-ups and turns their empty results into messages, so the caller gets a skin or an
// exception.
SkinView lookup_skin(const net::Network& network, std::string_view name) {
    const auto player = lookup_player(network, name);
    if (!player) throw Error("No Java player found with that username.");
    auto skin = player_skin(network, player->id);
    if (!skin) throw Error("This player has no published skin.");
    return *skin;
}

std::vector<std::uint8_t> skin_png(const net::Network& network, const SkinView& skin) {
    const auto url = texture_url(skin.url);
    if (!url) throw Error(bad_address);
    std::string body;
    const http::Receiver receiver{[](const http::Response& head) {
                                      if (!head.success()) throw Error(download_failed);
                                  },
                                  [&](std::string_view piece) {
                                      // Takes at most one byte beyond the limit, enough to detect
                                      // the excess. With 1,048,000 bytes held, 577 more fit, so a
                                      // piece of 4,096 is cut to 577 and the total of 1,048,577
                                      // throws. The subtraction cannot wrap, because a body over
                                      // the limit never reaches another piece.
                                      body.append(
                                          piece.substr(0, max_skin_bytes + 1 - body.size()));
                                      if (body.size() > max_skin_bytes) throw TooLarge{};
                                  }};
    try {
        // A redirect must stay on the texture host as well.
        const auto texture_only = [](const orvane::Url& address, bool) {
            if (!texture_url(address.text())) throw Error(bad_address);
        };
        network.client().stream(
            {.url = *url, .time_limit = texture_limit, .check_address = texture_only}, receiver);
    } catch (const TooLarge&) {
        // TooLarge has no base class, so the handler for std::exception would not catch it; this
        // one reports it like any other unsuitable image.
        throw Error(bad_skin_png);
    } catch (const std::exception&) {
        throw Error(download_failed);
    }
    validate_skin_png(body, skin.model);
    return {body.begin(), body.end()};
}

// Reads the signature and the image header and does not decode the pixels. The length test comes
// first because the reads below reach up to byte 23.
void validate_skin_png(std::string_view bytes, SkinModel model) {
    if (bytes.size() < png_header_bytes || bytes.size() > max_skin_bytes ||
        !bytes.starts_with(png_start)) {
        throw Error(bad_skin_png);
    }
    // Reads four bytes, highest first, as PNG stores them: 00 00 00 40 gives 64. The cast to an
    // unsigned byte matters where char is signed, since a byte from 0x80 up would otherwise fill
    // the upper bits with ones.
    const auto number = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
        return value;
    };
    // The width starts after 8 bytes of signature, 4 of chunk length and 4 of chunk type; the
    // height is the next four bytes.
    const auto width = number(16);
    const auto height = number(20);
    if (width != 64 || (height != 64 && height != 32)) throw Error(bad_skin_png);
    if (height == 32 && model == SkinModel::slim) throw Error(legacy_slim);
}

} // namespace orvane_core::auth::wardrobe
