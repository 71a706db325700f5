/*
 * Converts bytes to base64 text and back. The encoder packs three bytes into four 6-bit digits of
 * the chosen alphabet. The decoder shifts digits through a bit buffer, using one table built at
 * compile time from both alphabets, so it needs no alphabet argument.
 */
#include "support/base64.hpp"

#include <array>
#include <cstdint>

namespace orvane {

namespace {

constexpr std::string_view standard_digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::int8_t, 256> decoding_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    // The alphabets differ only at 62 and 63, so '+' and '-' both map to 62, '/' and '_' to 63;
    // other characters stay -1.
    for (std::size_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(standard_digits[i])] = static_cast<std::int8_t>(i);
        table[static_cast<unsigned char>(url_digits[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}
constexpr auto decoding = decoding_table();

} // namespace

std::string base64_encode(std::string_view bytes, Base64 alphabet, bool padded) {
    const auto digits = alphabet == Base64::standard ? standard_digits : url_digits;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" gives 0x4D616E, whose 6-bit groups 19, 22, 5 and 46 spell "TWFu". The unsigned
        // casts keep bytes above 127 from sign-extending.
        const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    const auto rest = bytes.size() - i;
    if (rest > 0) {
        // Missing low bytes count as zero: "M" gives 0x4D0000, digits 19 and 16, hence "TQ==" or,
        // unpadded, "TQ".
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        if (rest == 2) out += digits[(n >> 6) & 63];
        if (padded) out.append(rest == 1 ? 2 : 1, '=');
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single digit left over holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const auto value = decoding[static_cast<unsigned char>(c)];
        if (value < 0) return std::nullopt;
        // "TQ" fills 12 bits with 1232; shifting out the spare 4 leaves 77, 'M'. Spent bits fall
        // off the top of the buffer.
        buffer = buffer << 6 | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace orvane
