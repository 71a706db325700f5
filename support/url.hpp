#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

/// An absolute URL as libcurl parses it: the parser that checks an address is the one that
/// fetches it. The host is lower-cased; the path and query are kept as given (percent-encoded).
struct Url {
    std::string scheme; // lower case: "https"
    std::string user;
    std::string password;
    std::string host; // lower case, without brackets for IPv6
    std::optional<std::uint16_t> port;
    std::string path;  // "/" at the least
    std::string query; // without "?"
    std::string fragment;

    /// The URL as text, normalised by the parser.
    std::string text() const;
    /// `port` when given, otherwise the scheme's default (443 for https, 80 for http).
    std::optional<std::uint16_t> effective_port() const;
};

/// Parses an absolute URL; nothing when it is not one. Spaces are accepted and encoded,
/// as file addresses of the catalogues contain them.
std::optional<Url> parse_url(std::string_view text);

/// Resolves `reference` (absolute or relative) against `base`; nothing when that fails.
std::optional<Url> resolve_url(const Url& base, std::string_view reference);

/// Percent-encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~).
std::string percent_encode(std::string_view text);
/// Decodes %XX sequences; "+" stays "+". Nothing when a sequence is malformed.
std::optional<std::string> percent_decode(std::string_view text);

/// `application/x-www-form-urlencoded` text of the pairs, in their order: letters, digits and
/// "*-._" stay, a space becomes "+", every other byte "%XX".
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
/// The pairs of `application/x-www-form-urlencoded` text (also a URL's query), "+" read as a
/// space; nothing when a sequence is malformed. A field without "=" has an empty value.
std::optional<std::vector<std::pair<std::string, std::string>>> form_decode(std::string_view text);

} // namespace orvane
