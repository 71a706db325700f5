#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) noexcept;

/// `text` as UTF-8, each byte that does not begin a well-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

/// `text` without ASCII white space at either end.
std::string_view trim(std::string_view text) noexcept;

/// `text` with A-Z lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

} // namespace orvane
