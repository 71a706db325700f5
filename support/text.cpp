#include "support/text.hpp"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace orvane {

namespace {

/// The length of the well-formed UTF-8 sequence at the start of `text`; 0 when there is none.
std::size_t sequence_length(std::string_view text) noexcept {
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t point;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        point = c & 0x07;
    } else {
        return 0;
    }
    if (length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool is_utf8(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        const auto length = sequence_length(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t good = 0; // start of the well-formed run not yet copied
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of any text, are passed over a word at a time.
        if (i + 8 <= text.size() && (word_at(text, i) & 0x8080808080808080) == 0) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto length = sequence_length(text.substr(i));
        if (length == 0) {
            out.append(text.substr(good, i - good));
            out += "\xEF\xBF\xBD"; // U+FFFD
            good = ++i;
        } else {
            i += length;
        }
    }
    out.append(text.substr(good));
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

std::string decode_text(std::string_view bytes, std::string_view charset) {
    const auto name = ascii_lower(charset);
    if (name.empty() || name == "utf-8" || name == "utf8") return utf8_lossy(bytes);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) return utf8_lossy(bytes); // an unknown charset reads as UTF-8
    std::u16string wide(bytes.size() * 2 + 2, u'\0');
    const auto length = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()),
                                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return utf8_lossy(bytes);
    wide.resize(static_cast<std::size_t>(length));
    std::string out(wide.size() * 3, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, wide.data(),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return utf8_lossy(bytes);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string_view trim(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string_view utf8_prefix(std::string_view text, std::size_t limit) noexcept {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::size_t control_character_length(std::string_view text) noexcept {
    if (text.empty()) return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x20 || first == 0x7f) return 1;
    if (first == 0xc2 && text.size() > 1) {
        const auto second = static_cast<unsigned char>(text[1]);
        if (second >= 0x80 && second <= 0x9f) return 2;
    }
    return 0;
}

bool has_control_character(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (control_character_length(text.substr(at))) return true;
    }
    return false;
}

std::string without_control_characters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const auto length = control_character_length(text.substr(at))) {
            at += length;
        } else {
            kept += text[at++];
        }
    }
    return kept;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return ascii_lower(c); });
    return out;
}

} // namespace orvane
