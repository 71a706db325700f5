#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) noexcept;

/// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

/// `bytes` in the named character set as UTF-8; an empty or unknown name reads as UTF-8.
/// Malformed sequences become U+FFFD.
std::string decode_text(std::string_view bytes, std::string_view charset);

/// The pieces of `text` between each `separator`: "a::b" gives "a", "", "b"; "" gives "".
std::vector<std::string_view> split(std::string_view text, char separator);

/// `text` without ASCII white space at either end.
std::string_view trim(std::string_view text) noexcept;

/// The longest start of `text` of at most `limit` bytes that does not split a character.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) noexcept;

/// The length in bytes of the control character (U+0000 to U+001F, U+007F to U+009F) that
/// starts UTF-8 `text`; 0 when it starts with another character or is empty.
std::size_t control_character_length(std::string_view text) noexcept;
/// True when UTF-8 `text` holds a control character anywhere.
bool has_control_character(std::string_view text) noexcept;
/// UTF-8 `text` with every control character removed, for names that come from outside and
/// are only shown.
std::string without_control_characters(std::string_view text);

/// The eight bytes of `text` from `at`, which must have eight left: scans of long text pass over
/// plain runs a word at a time.
inline std::uint64_t word_at(std::string_view text, std::size_t at) noexcept {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

/// Whether `c` is an ASCII letter or digit, whatever the locale holds.
constexpr bool ascii_alnum(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/// `c` with a-z raised, or A-Z lowered; other bytes unchanged, whatever the locale holds (the C
/// functions follow it: a Turkish locale maps "i" elsewhere).
constexpr char ascii_upper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with A-Z lowered; other bytes unchanged.
std::string ascii_lower(std::string_view text);

} // namespace orvane
