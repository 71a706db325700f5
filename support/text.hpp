#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) noexcept;

/// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string to_utf8(std::string_view text);

/// The longest start of `text` of at most `limit` bytes that does not split a character.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) noexcept;

/// `text` with A-Z lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

} // namespace orvane
