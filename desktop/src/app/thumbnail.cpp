/*
 * Turns encoded image bytes into a small JPEG in separate steps: `sniff` picks the format,
 * `decode` yields packed RGB, `scale` resamples it and `encode_jpeg` writes the result. `Picture`
 * is the common currency, with three bytes per pixel and no padding between rows, and the index
 * arithmetic throughout relies on that. The decoders compare the pixel size with the memory limit
 * before they allocate the pixels. Failures leave as `Error`; libjpeg's arrive by `longjmp` and
 * are turned into exceptions only after its state is destroyed.
 */
#include "app/thumbnail.hpp"

#include "support/error.hpp"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace orvane_desktop::thumbnail {
namespace {

using orvane::Error;

// The length is counted up to the first NUL, so a signature that contains one could not be written
// this way.
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view jpeg_signature = "\xFF\xD8\xFF";

void check_size(std::uint64_t width, std::uint64_t height, std::uint64_t channels,
                std::size_t memory_limit) {
    if (width == 0 || height == 0) throw Error("The image has no pixels");
    // Callers pass the channels of the buffer they really allocate: 1000 × 1000 counts as
    // 4,000,000 bytes for PNG, which is read as RGBA, and as 3,000,000 for WebP.
    if (width * height * channels > memory_limit) {
        throw Error("The image is too large to decode");
    }
}

Picture decode_png(std::string_view bytes, std::size_t memory_limit) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Owns only what libpng hangs on the struct, not the struct itself, which is on the stack. It
    // runs on the throws below as well as on return.
    const auto finish = std::unique_ptr<png_image, void (*)(png_image*)>(&image, png_image_free);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw Error(std::string("Could not read the PNG image: ") + image.message);
    }
    // Read with alpha, then drop it: transparent pixels keep their colour, unblended.
    image.format = PNG_FORMAT_RGBA;
    check_size(image.width, image.height, 4, memory_limit);
    // `PNG_IMAGE_SIZE` depends on the format, so the format must be set before this line.
    Picture picture{image.width, image.height, std::string(PNG_IMAGE_SIZE(image), '\0')};
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        throw Error(std::string("Could not read the PNG image: ") + image.message);
    }
    // In place, front to back: a pixel's three bytes never land beyond its four.
    const auto count = std::size_t{image.width} * image.height;
    // Pixel 0 is already in place. Pixel 1 moves from bytes 4–6 to 3–5, which overlap, hence
    // `memmove` and not `memcpy`.
    for (std::size_t pixel = 1; pixel < count; ++pixel) {
        std::memmove(&picture.pixels[pixel * 3], &picture.pixels[pixel * 4], 3);
    }
    picture.pixels.resize(count * 3);
    return picture;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and `jpeg_fail` casts
// that to the whole struct.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error handler never returns, and the default one ends the process. The
// text is formatted first, then the jump lands in `jpeg_guarded`, whose frame must still be
// active.
void jpeg_fail(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Swallows warnings and trace output. Damage that libjpeg only warns about therefore still gives a
// picture.
void jpeg_quiet(j_common_ptr, int) {}

/// Runs the libjpeg steps in `body` with its errors turned into a message; `body` must hold
/// no object with a destructor, as an error jumps out of it.
template <class Body>
bool jpeg_guarded(JpegFailure& failure, Body&& body) {
    // Returns zero on the direct call and 1 when `jpeg_fail` jumps back, so false means that
    // `failure.message` is filled.
    if (setjmp(failure.jump)) return false;
    body();
    return true;
}

Picture decode_jpeg(std::string_view bytes, std::size_t memory_limit) {
    // Zeroed so that `jpeg_destroy_decompress` below is valid even when creation itself fails.
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    // The error manager goes in before creation, since `jpeg_create_decompress` already reports
    // through it.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    failure.manager.emit_message = jpeg_quiet;
    Picture picture;
    bool sized = true;
    const bool read = jpeg_guarded(failure, [&] {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&info, TRUE);
        // Greyscale files are expanded to three channels as well, so each row takes `width * 3`
        // bytes.
        info.out_color_space = JCS_RGB;
        info.mem->max_memory_to_use = static_cast<long>(memory_limit);
        // Fills in the output size without starting to decode, which lets the limit be checked
        // before the pixels are allocated.
        jpeg_calc_output_dimensions(&info);
        const std::uint64_t size = std::uint64_t{info.output_width} * info.output_height * 3;
        if (info.output_width == 0 || info.output_height == 0 || size > memory_limit) {
            // Returns instead of throwing so that the libjpeg state is destroyed first. `read` is
            // true in this case, and `sized` alone tells it apart from success.
            sized = false;
            return;
        }
        picture.width = info.output_width;
        picture.height = info.output_height;
        picture.pixels.resize(size);
        jpeg_start_decompress(&info);
        // `jpeg_read_scanlines` advances `output_scanline`, which both picks the next row and ends
        // the loop.
        while (info.output_scanline < info.output_height) {
            auto* row = reinterpret_cast<JSAMPROW>(
                &picture.pixels[std::size_t{info.output_scanline} * picture.width * 3]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    });
    jpeg_destroy_decompress(&info);
    if (!read) throw Error(std::string("Could not read the JPEG image: ") + failure.message);
    if (!sized) throw Error("The image is too large to decode");
    return picture;
}

Picture decode_webp(std::string_view bytes, std::size_t memory_limit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0;
    int height = 0;
    // Reads only the header, so the dimensions are known and checked before the pixels are
    // allocated.
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) {
        throw Error("Could not read the WebP image");
    }
    check_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 3,
               memory_limit);
    Picture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    picture.pixels.resize(std::size_t{picture.width} * picture.height * 3);
    auto* out = reinterpret_cast<std::uint8_t*>(picture.pixels.data());
    if (!WebPDecodeRGBInto(data, bytes.size(), out, picture.pixels.size(),
                           static_cast<int>(picture.width * 3))) {
        throw Error("Could not read the WebP image");
    }
    return picture;
}

/// For each output position along one axis: the source positions it covers, with weights
/// that add up to one.
struct Span {
    std::uint32_t first = 0;
    std::vector<double> weights;
};

// Output position `out` covers the source from `out * ratio` to `(out + 1) * ratio`. From 5 to 2
// the ratio is 2.5: position 0 takes sources 0, 1 and 2 with weights 0.4, 0.4 and 0.2, position 1
// takes 2, 3 and 4 with 0.2, 0.4 and 0.4. When enlarging from 2 to 4, each position lies within
// one source pixel and gets a single weight of 1.
std::vector<Span> spans(std::uint32_t source, std::uint32_t target) {
    std::vector<Span> result(target);
    const double ratio = double(source) / target;
    for (std::uint32_t out = 0; out < target; ++out) {
        const double begin = out * ratio;
        const double end = (out + 1) * ratio;
        auto& span = result[out];
        span.first = static_cast<std::uint32_t>(begin);
        // `in < source` matters when rounding leaves the last `end` slightly above the source
        // size.
        for (auto in = span.first; in < source && in < end; ++in) {
            const double covered = std::min<double>(in + 1, end) - std::max<double>(in, begin);
            span.weights.push_back(covered / ratio);
        }
    }
    return result;
}

/// One source row resampled to `columns.size()` pixels, in floating point.
std::vector<double> across(const Picture& picture, std::uint32_t y,
                           const std::vector<Span>& columns) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(picture.pixels.data() +
                                                               std::size_t{y} * picture.width * 3);
    std::vector<double> row(columns.size() * 3);
    for (std::size_t x = 0; x < columns.size(); ++x) {
        double sum[3] = {0, 0, 0};
        const auto& span = columns[x];
        for (std::size_t i = 0; i < span.weights.size(); ++i) {
            const auto* pixel = source + (span.first + i) * 3;
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c] * span.weights[i];
        }
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = sum[c];
    }
    return row;
}

} // namespace

Format sniff(std::string_view bytes) {
    if (bytes.starts_with(png_signature)) return Format::png;
    if (bytes.starts_with(jpeg_signature)) return Format::jpeg;
    // Bytes 4 to 7 hold the RIFF length and are not compared. The size test comes first because
    // `substr(8, 4)` throws on fewer than 8 bytes.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return Format::webp;
    }
    throw Error("The image format could not be determined");
}

Picture decode(std::string_view bytes, Format format, std::size_t memory_limit) {
    switch (format) {
    case Format::png: return decode_png(bytes, memory_limit);
    case Format::jpeg: return decode_jpeg(bytes, memory_limit);
    case Format::webp: return decode_webp(bytes, memory_limit);
    }
    // Reached only by a value outside the enumeration.
    throw Error("Unknown image format");
}

Picture scale(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    const auto columns = spans(picture.width, width);
    const auto rows = spans(picture.height, height);
    // Rows first, into floating point, then columns. Only the band of source rows under the
    // current output row is kept; the bands of later rows start no earlier.
    std::deque<std::vector<double>> band;
    std::uint32_t band_first = 0;
    Picture scaled{width, height, std::string(std::size_t{width} * height * 3, '\0')};
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto& span = rows[y];
        // After these two loops `band[0]` is source row `span.first`, which the indexing below
        // relies on. Scaling 5 rows to 2, output row 1 drops source rows 0 and 1, keeps row 2 and
        // adds rows 3 and 4. When enlarging, neighbouring output rows can reuse the same band.
        while (!band.empty() && band_first < span.first) {
            band.pop_front();
            ++band_first;
        }
        if (band.empty()) band_first = span.first;
        while (band_first + band.size() < span.first + span.weights.size()) {
            band.push_back(
                across(picture, band_first + static_cast<std::uint32_t>(band.size()), columns));
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (std::size_t i = 0; i < span.weights.size(); ++i) {
                    sum += band[i][std::size_t{x} * 3 + c] * span.weights[i];
                }
                // Adding 0.5 before the truncating cast rounds to nearest: 127.6 becomes 128. The
                // clamp keeps 255 from turning into 255.5, or rounding errors from leaving the
                // byte range.
                const double value = std::clamp(sum + 0.5, 0.0, 255.0);
                scaled.pixels[(std::size_t{y} * width + x) * 3 + c] =
                    static_cast<char>(static_cast<std::uint8_t>(value));
            }
        }
    }
    return scaled;
}

std::string encode_jpeg(const Picture& picture, int quality) {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = jpeg_guarded(failure, [&] {
        jpeg_create_compress(&info);
        // With a null buffer and size zero, libjpeg allocates the output itself.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = picture.width;
        info.image_height = picture.height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Needs the input colour space set above, and must precede `jpeg_set_quality`, whose
        // tables it would otherwise overwrite.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // libjpeg's row type is not const, though compression only reads the row.
            auto* row = reinterpret_cast<JSAMPROW>(const_cast<char*>(
                &picture.pixels[std::size_t{info.next_scanline} * picture.width * 3]));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
    });
    jpeg_destroy_compress(&info);
    // The buffer comes from libjpeg's `malloc`, so it is released with `free`, after the return
    // value has copied it.
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(buffer, std::free);
    if (!written) throw Error(std::string("Could not write the JPEG image: ") + failure.message);
    return std::string(reinterpret_cast<const char*>(buffer), size);
}

} // namespace orvane_desktop::thumbnail
