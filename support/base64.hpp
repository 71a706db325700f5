#pragma once

#include <string>
#include <string_view>

namespace orvane {

/// Standard Base64 of `bytes` (A-Z, a-z, 0-9, "+", "/", "=" padding), on one line.
std::string base64(std::string_view bytes);

} // namespace orvane
