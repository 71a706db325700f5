/*
 * Turns a signed-in account into the id and session texts a game receives, and normalises two
 * outside inputs: profile ids into account keys, texture addresses into HTTPS ones. Input that
 * does not fit gives nothing rather than an exception.
 */
#include "auth/account.hpp"

#include "net/addresses.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

namespace orvane_core::auth {

namespace {

constexpr std::string_view texture_path = "/texture/";
constexpr std::size_t max_texture_digits = 64;

} // namespace

std::string Account::simple_uuid() const {
    auto text = key();
    std::erase(text, '-');
    return text;
}

std::string Account::session() const {
    return "token:" + access_token + ":" + simple_uuid();
}

std::optional<std::string> account_key(std::string_view profile_id) {
    const auto id = orvane::parse_uuid_any_form(profile_id);
    if (!id) return std::nullopt;
    return orvane::to_string(*id);
}

std::optional<std::string> texture_url(std::string_view address) {
    std::string text(address);
    if (orvane::ascii_lower(text.substr(0, 7)) == "http://") text = "https://" + text.substr(7);
    const auto url = orvane::parse_url(text);
    if (!url || url->scheme != "https" || url->host != net::addresses().texture_host) {
        return std::nullopt;
    }
    // The raw text is searched too, because a bare "#" at the end can leave the parsed fragment
    // empty.
    if (url->port || !url->user.empty() || !url->password.empty() || !url->fragment.empty() ||
        text.find('#') != std::string::npos) {
        return std::nullopt;
    }
    if (!url->path.starts_with(texture_path)) return std::nullopt;
    const auto digits = std::string_view(url->path).substr(texture_path.size());
    if (digits.empty() || digits.size() > max_texture_digits || !orvane::is_hex(digits)) {
        return std::nullopt;
    }
    return url->text();
}

} // namespace orvane_core::auth
