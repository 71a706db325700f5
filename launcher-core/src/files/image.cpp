/*
 * Turns the bytes of an icon into a data URL after checking length, signature and dimensions,
 * without decoding the picture.
 */
#include "files/image.hpp"

#include "support/base64.hpp"

#include <cstdint>

namespace orvane_core::image {

namespace {

constexpr std::size_t smallest_icon = 33;
constexpr std::size_t largest_icon = 65'536;
constexpr std::uint32_t icon_side = 64;
constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view header_type = "IHDR";

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The bytes 00 00 00 40 give 64. The cast keeps bytes from 0x80 up from being sign-extended
    // into the higher bits.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

bool is_icon(std::string_view bytes) {
    // Has to come first: the reads below go up to byte 23 and rely on this minimum.
    if (bytes.size() < smallest_icon || bytes.size() > largest_icon) return false;
    // Bytes 8 to 11, the length of the first chunk, are not examined.
    return bytes.starts_with(signature) && bytes.substr(12, 4) == header_type &&
           big_endian(bytes, 16) == icon_side && big_endian(bytes, 20) == icon_side;
}

} // namespace

std::optional<std::string> png_icon(std::string_view bytes) {
    if (!is_icon(bytes)) return std::nullopt;
    return "data:image/png;base64," + orvane::base64_encode(bytes);
}

} // namespace orvane_core::image
