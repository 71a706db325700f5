#pragma once

#include "support/json.hpp"

#include <boost/uuid/uuid.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using Uuid = boost::uuids::uuid;

/// A random (version 4) identifier from the system's secure random source.
Uuid random_uuid();

/// Reads hyphenated UUID text in either letter case; nothing when it is not one.
std::optional<Uuid> parse_uuid(std::string_view text);

/// Reads a UUID in any of its usual texts: hyphenated, 32 digits without hyphens, hyphenated
/// in braces, or hyphenated after "urn:uuid:"; digits in either letter case.
std::optional<Uuid> parse_uuid_any_form(std::string_view text);

/// Canonical lower-case hyphenated text.
std::string to_string(const Uuid& id);

namespace json {
/// Written in the canonical form; read in any form `parse_uuid_any_form` takes.
template <>
struct Codec<Uuid> {
    static Uuid read(const Value& value);
    static Value write(const Uuid& id) { return boost::json::string(to_string(id)); }
};

namespace detail {
struct UuidKey {
    static constexpr std::string_view expected = "a UUID";
    static std::optional<Uuid> read(std::string_view text) { return parse_uuid_any_form(text); }
    static std::string write(const Uuid& id) { return to_string(id); }
};
} // namespace detail

/// A map keyed by UUIDs, written with canonical keys; a key that is no UUID fails the read.
template <class T, class Compare>
struct Codec<std::map<Uuid, T, Compare>>
    : detail::KeyedMapCodec<std::map<Uuid, T, Compare>, detail::UuidKey> {};
} // namespace json

} // namespace orvane
