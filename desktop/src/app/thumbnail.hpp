#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small previews of pictures: decoding under a memory bound, scaling and JPEG encoding.
namespace orvane_desktop::thumbnail {

enum class Format { png, jpeg, webp };

/// 8-bit RGB pixels, row after row.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string pixels;
};

/// The format that the leading bytes announce (the PNG, JPEG or WebP signature); fails when
/// they announce none of them.
Format sniff(std::string_view bytes);

/// Decodes `bytes` as `format`, dropping any alpha channel. A picture whose decoded pixels
/// would take more than `memory_limit` bytes is refused before anything is allocated for it.
Picture decode(std::string_view bytes, Format format, std::size_t memory_limit);

/// `picture` resampled to `width` × `height` by averaging the source area under each pixel;
/// it enlarges as well as shrinks.
Picture scale(const Picture& picture, std::uint32_t width, std::uint32_t height);

/// Encodes `picture` as a baseline JPEG of the given quality (1 to 100).
std::string encode_jpeg(const Picture& picture, int quality);

} // namespace orvane_desktop::thumbnail
