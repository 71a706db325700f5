/*
 * Feeds png_icon hand-made byte strings and checks which ones it accepts and what text it returns.
 * The png helper writes just a signature, the start of the first chunk and filler, so acceptance
 * here depends on those leading bytes and the total size. The encoding test reverses the base64
 * part with decode and compares it with the input.
 */
#include "files/image.hpp"

#include <gmock/gmock.h>
#include <openssl/evp.h>

namespace orvane_core::image {
namespace {

constexpr std::string_view prefix = "data:image/png;base64,";

/// A PNG signature and a first chunk header for a `width` × `height` image, padded to `size`.
std::string png(std::size_t size, std::uint32_t width = 64, std::uint32_t height = 64) {
    // The length 16 is needed because the literal contains NULs: 8 signature bytes, 4 length bytes
    // and the 4 letters of IHDR.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const auto side : {width, height}) {
        // PNG stores sizes big-endian, so the highest byte goes first: 64 becomes 00 00 00 40.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(side >> shift);
    }
    bytes.resize(size, '\x5a');
    return bytes;
}

std::string decode(std::string_view text) {
    std::string bytes(text.size(), '\0');
    const auto length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as decoded zero bytes. For 34 input bytes the text has 48
    // characters ending in ==, the call returns 36, and taking off 2 gives 34.
    bytes.resize(static_cast<std::size_t>(length) - (text.ends_with("==")  ? 2
                                                     : text.ends_with('=') ? 1
                                                                           : 0));
    return bytes;
}

TEST(PngIcon, AcceptsOnlySixtyFourSquarePngsWithinTheSizeLimits) {
    auto jpeg = png(100);
    jpeg.replace(0, 3, "\xff\xd8\xff");
    auto chunk = png(100);
    chunk.replace(12, 4, "IDAT");
    // Sizes sit on both sides of each limit; the other refusals use 100 bytes, so size cannot be
    // their cause.
    const std::pair<std::string, bool> cases[] = {
        {png(33), true},
        {png(32), false},
        {png(65'536), true},
        {png(65'537), false},
        {png(100, 32, 32), false},
        {png(100, 128, 128), false},
        {png(100, 64, 63), false},
        {jpeg, false},
        {chunk, false},
    };
    for (const auto& [bytes, accepted] : cases) {
        EXPECT_EQ(png_icon(bytes).has_value(), accepted) << bytes.size();
    }
}

TEST(PngIcon, EncodesTheWholeFile) {
    // 33, 34 and 35 leave remainders 0, 1 and 2 modulo 3, covering each base64 padding.
    for (const std::size_t size : {33u, 34u, 35u, 4'096u}) {
        auto bytes = png(size);
        // Bytes 0 to 23 hold the header and must stay intact for png_icon to accept the file.
        for (std::size_t i = 24; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
        const auto url = png_icon(bytes);
        ASSERT_TRUE(url) << size;
        ASSERT_TRUE(url->starts_with(prefix));
        const auto text = std::string_view(*url).substr(prefix.size());
        EXPECT_EQ(text.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string_view::npos);
        EXPECT_EQ(decode(text), bytes) << size;
    }
}

} // namespace
} // namespace orvane_core::image
