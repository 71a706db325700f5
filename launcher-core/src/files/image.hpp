#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_core::image {

/// A small square icon as a self-contained "data:image/png;base64,…" URL, or nothing when the
/// bytes are not a 64 × 64 PNG of 33 to 65,536 bytes. Only the signature and the size in the
/// first chunk header are examined; the rest is passed on whole.
std::optional<std::string> png_icon(std::string_view bytes);

} // namespace orvane_core::image
