/*
 * Makes random UUIDs and reads their text forms, reducing each to the hyphenated one that
 * `parse_uuid` checks.
 */
#include "support/uuid.hpp"

#include <boost/uuid/uuid_io.hpp>
#include <openssl/rand.h>

namespace orvane {

Uuid random_uuid() {
    Uuid id{};
    if (RAND_bytes(id.data, static_cast<int>(id.size())) != 1)
        throw Error("Could not generate a random identifier");
    // Sets version 4 in the high half of byte 6 and binary 10 at the top of byte 8: FF becomes 4F
    // here and BF on the next line.
    id.data[6] = static_cast<std::uint8_t>((id.data[6] & 0x0F) | 0x40);
    id.data[8] = static_cast<std::uint8_t>((id.data[8] & 0x3F) | 0x80);
    return id;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // The groups between hyphens have even lengths, so a pair never spans one and `i + 1` is
        // at most 35; the 32 digits fill the 16 bytes exactly.
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        id.data[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        ++i;
    }
    return id;
}

std::optional<Uuid> parse_uuid_any_form(std::string_view text) {
    if (text.size() == 32) {
        std::string hyphenated(text);
        // Works from the back, so that an insertion does not shift the places still to come; the
        // hyphens end up at 8, 13, 18 and 23.
        for (const std::size_t at : {20, 16, 12, 8}) hyphenated.insert(at, 1, '-');
        return parse_uuid(hyphenated);
    }
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    } else if (text.starts_with("urn:uuid:")) {
        // The prefix is matched in lower case only; what follows must still be 36 characters to
        // pass `parse_uuid`.
        text.remove_prefix(9);
    }
    return parse_uuid(text);
}

std::string to_string(const Uuid& id) {
    return boost::uuids::to_string(id);
}

Uuid json::Codec<Uuid>::read(const Value& value) {
    if (!value.is_string()) invalid_type(value, "a formatted UUID string");
    if (auto id = parse_uuid_any_form(value.get_string())) return *id;
    throw Invalid("invalid value: " + describe_value(value) + ", expected a UUID");
}

} // namespace orvane
