#include "session/quick_play_targets.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvane_core::quick_play {
namespace {

constexpr std::size_t target_limit = 255;

/// Calls `visit` with each code point; a byte that does not start a valid sequence is passed
/// as a negative value.
template <class Visit>
bool all_code_points(std::string_view text, Visit&& visit) {
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (at < length) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (!visit(c)) return false;
    }
    return true;
}

bool control(UChar32 c) {
    return (c >= 0 && c <= 0x1f) || (c >= 0x7f && c <= 0x9f);
}

bool plain_text(std::string_view text) {
    return !text.empty() && text.size() <= target_limit && !text.starts_with('-') &&
           !text.contains("${");
}

} // namespace

bool valid_world_folder(std::string_view name) {
    if (!plain_text(name) || name == "." || name == "..") return false;
    return all_code_points(
        name, [](UChar32 c) { return !control(c) && c != '/' && c != ':' && c != '\\'; });
}

bool valid_server_address(std::string_view address) {
    if (!plain_text(address)) return false;
    return all_code_points(address, [](UChar32 c) {
        return !control(c) && !u_isUWhiteSpace(c) && c != '#' && c != '/' && c != '?' && c != '@' &&
               c != '\\';
    });
}

bool valid_target(const Destination& destination) {
    return destination.kind == Kind::singleplayer ? valid_world_folder(destination.target)
                                                  : valid_server_address(destination.target);
}

} // namespace orvane_core::quick_play
