/*
 * Splits and resolves URLs with libcurl's parser, and encodes and decodes percent and form text.
 * `parse_url` and `resolve_url` both end in `read`, which copies the parts out of a curl handle
 * into a `Url`. `Url::text` joins the parts again, and `resolve_url` feeds that text back to curl
 * as the base. Form decoding handles "+" itself and leaves the rest to `percent_decode`.
 */
#include "support/url.hpp"

#include "support/text.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace orvane {

namespace {

struct UrlHandle {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, UrlHandle>;

std::string part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    // An absent part is an error to curl and an empty string here, so callers see no difference
    // between absent and empty. Curl allocates the text, hence the copy and the `curl_free`.
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value) return {};
    std::string text(value);
    curl_free(value);
    return text;
}

std::optional<Url> read(CURLU* handle) {
    Url url;
    url.scheme = ascii_lower(part(handle, CURLUPART_SCHEME));
    url.user = part(handle, CURLUPART_USER);
    url.password = part(handle, CURLUPART_PASSWORD);
    url.host = ascii_lower(part(handle, CURLUPART_HOST));
    // "[::1]" is stored as "::1"; `Url::text` puts the brackets back when it finds a colon in the
    // host.
    if (url.host.size() >= 2 && url.host.front() == '[' && url.host.back() == ']')
        url.host = url.host.substr(1, url.host.size() - 2);
    const auto port = part(handle, CURLUPART_PORT);
    if (!port.empty()) {
        std::uint16_t number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // A number above 65535, or text after the digits, refuses the whole URL.
        if (error != std::errc() || end != port.data() + port.size()) return std::nullopt;
        url.port = number;
    }
    url.path = part(handle, CURLUPART_PATH);
    if (url.path.empty()) url.path = "/";
    url.query = part(handle, CURLUPART_QUERY);
    url.fragment = part(handle, CURLUPART_FRAGMENT);
    if (url.scheme.empty()) return std::nullopt;
    return url;
}

// Lets curl take schemes it has no support for, and spaces, which it encodes as it stores the
// parts.
constexpr unsigned parse_flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE;

} // namespace

std::optional<Url> parse_url(std::string_view text) {
    // The C string given to curl ends at the first NUL, so the rest of the text would go unread.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Handle handle(curl_url());
    const std::string owned(text);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), parse_flags) != CURLUE_OK)
        return std::nullopt;
    return read(handle.get());
}

std::optional<Url> resolve_url(const Url& base, std::string_view reference) {
    if (reference.find('\0') != std::string_view::npos) return std::nullopt;
    Handle handle(curl_url());
    const auto base_text = base.text();
    const std::string owned(reference);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, base_text.c_str(), parse_flags) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), parse_flags) != CURLUE_OK)
        return std::nullopt;
    return read(handle.get());
}

std::string Url::text() const {
    std::string out = scheme + "://";
    if (!user.empty() || !password.empty()) {
        out += user;
        if (!password.empty()) out += ":" + password;
        out += "@";
    }
    out += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port) out += ":" + std::to_string(*port);
    out += path;
    if (!query.empty()) out += "?" + query;
    if (!fragment.empty()) out += "#" + fragment;
    return out;
}

std::optional<std::uint16_t> Url::effective_port() const {
    if (port) return port;
    // An exact match is enough because `read` stores the scheme in lower case; other schemes
    // without a port give nothing.
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return std::nullopt;
}

std::string percent_encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes from 0x80 up as
    // well: C3 becomes "%C3".
    for (const unsigned char c : text) {
        if (ascii_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Two characters must follow: "%4" at the end stops here, and "%4G" fails the check below
        // because the number ends after one digit.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

namespace {

/// One name or value of a form: letters, digits and "*-._" stay, a space becomes "+".
std::string form_component(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        if (ascii_alnum(static_cast<char>(c)) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            // A real "+" takes the branch below and becomes "%2B", so a plus in the result always
            // means a space.
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // Each pair adds at least "=", so `out` is empty only before the first one.
        if (!out.empty()) out += '&';
        out += form_component(key) + "=" + form_component(value);
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> form_decode(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> fields;
    // Without this, `split` would give one empty piece, and so one pair of empty strings.
    if (text.empty()) return fields;
    for (auto field : split(text, '&')) {
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c". An empty piece, as in
        // "a=1&&b=2", becomes a pair of empty strings.
        const auto equals = field.find('=');
        auto key = std::string(field.substr(0, equals));
        auto value = equals == std::string_view::npos ? std::string()
                                                      : std::string(field.substr(equals + 1));
        // Done before decoding, or the plus that "%2B" stands for would turn into a space too.
        std::ranges::replace(key, '+', ' ');
        std::ranges::replace(value, '+', ' ');
        auto decoded_key = percent_decode(key);
        auto decoded_value = percent_decode(value);
        if (!decoded_key || !decoded_value) return std::nullopt;
        fields.emplace_back(std::move(*decoded_key), std::move(*decoded_value));
    }
    return fields;
}

} // namespace orvane
