/*
 * Trims Unicode white space by decoding UTF-8 inwards from either end, giving views into the
 * caller's bytes, and lowers case through ICU's UTF-16 string into a new one.
 */
#include "support/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace orvane {

namespace {

/// Where the white space at the start of `text` ends.
std::size_t leading_space(std::string_view text) {
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t next = i;
        UChar32 point;
        U8_NEXT(text.data(), next, length, point);
        // Malformed bytes decode to a negative point and so count as text to keep; `i` moves only
        // after a character proves to be white space.
        if (point < 0 || !u_isUWhiteSpace(point)) break;
        i = next;
    }
    return static_cast<std::size_t>(i);
}

/// Where the white space at the end of `text` begins.
std::size_t trailing_space(std::string_view text) {
    auto end = static_cast<std::int32_t>(text.size());
    while (end > 0) {
        std::int32_t start = end;
        UChar32 point;
        // Steps back over a whole character: for "a" and a no-break space (C2 A0), `end` goes from
        // 3 to 1.
        U8_PREV(text.data(), 0, start, point);
        if (point < 0 || !u_isUWhiteSpace(point)) break;
        end = start;
    }
    return static_cast<std::size_t>(end);
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    text = trim_white_space_end(text);
    return text.substr(leading_space(text));
}

std::string_view trim_white_space_end(std::string_view text) {
    return text.substr(0, trailing_space(text));
}

std::string lower_case(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The result can be longer than the input: U+0130, two bytes, becomes "i" and U+0307, three
    // bytes.
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

} // namespace orvane
