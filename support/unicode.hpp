#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

/// `text` without the Unicode white space (the White_Space property) at either end.
std::string_view trim_white_space(std::string_view text);
/// `text` without the Unicode white space at its end.
std::string_view trim_white_space_end(std::string_view text);

/// The full Unicode lower-case form of UTF-8 `text`, the same in every locale.
std::string lower_case(std::string_view text);

} // namespace orvane
