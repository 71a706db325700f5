#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class Base64 { standard, url };

/// Base64 of `bytes`; `padded` adds the "=" padding.
std::string base64_encode(std::string_view bytes, Base64 alphabet = Base64::standard,
                          bool padded = true);

/// Decodes base64 of either alphabet, with or without padding; line breaks are not accepted.
/// Nothing when the text is not base64.
std::optional<std::string> base64_decode(std::string_view text);

} // namespace orvane
