#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) noexcept;

/// `text` with each ill-formed UTF-8 sequence replaced by U+FFFD, as paths become text.
std::string lossy_utf8(std::string_view text);

/// The pieces of `text` between each `separator`: "a::b" gives "a", "", "b"; "" gives "".
std::vector<std::string_view> split(std::string_view text, char separator);

/// `text` with A-Z lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

} // namespace orvane
