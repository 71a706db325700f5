/*
 * Answers a request path with an embedded file, unpacked on each request. `serve` normalises the
 * path, tries a few spellings of it through `find`, and falls back to the index page. The file
 * that was found, not the path that was asked for, decides the content type and whether the policy
 * goes along. The table is held as a span, so the embedded files must outlive the `AppFiles`.
 */
#include "shell/app_files.hpp"

#include "support/error.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

namespace orvane_desktop::shell {
namespace {

constexpr std::array content_types{
    std::pair{".html", "text/html; charset=utf-8"},
    std::pair{".js", "text/javascript; charset=utf-8"},
    std::pair{".mjs", "text/javascript; charset=utf-8"},
    std::pair{".css", "text/css; charset=utf-8"},
    std::pair{".json", "application/json"},
    std::pair{".svg", "image/svg+xml"},
    std::pair{".png", "image/png"},
    std::pair{".jpg", "image/jpeg"},
    std::pair{".jpeg", "image/jpeg"},
    std::pair{".webp", "image/webp"},
    std::pair{".ico", "image/x-icon"},
    std::pair{".woff2", "font/woff2"},
    std::pair{".woff", "font/woff"},
    std::pair{".otf", "font/otf"},
    std::pair{".ttf", "font/ttf"},
    std::pair{".wasm", "application/wasm"},
};

std::string content_type_of(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // The dot must come after the last slash: "/v1.2/notes" has its dot in a folder name, so it
    // has no extension and is served as plain text.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const auto extension = path.substr(dot);
        for (const auto& [known, type] : content_types) {
            if (extension == known) return type;
        }
    }
    // Licences, notes and everything else travel as plain text.
    return "text/plain; charset=utf-8";
}

} // namespace

AppFiles::AppFiles(std::span<const EmbeddedFile> files, std::string policy)
    : files_(files), policy_(std::move(policy)) {}

const EmbeddedFile* AppFiles::find(std::string_view path) const {
    for (const auto& file : files_) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

std::optional<ServedFile> AppFiles::serve(std::string_view path) const {
    std::string key(path);
    if (key.size() > 1 && key.ends_with('/')) key.pop_back();
    if (key.empty() || key[0] != '/') key.insert(key.begin(), '/');
    const EmbeddedFile* file = nullptr;
    // For "/help/" the key is "/help", and the tries are "/help", "/help.html" and
    // "/help/index.html". For "/" the key is dropped from the last one, which would otherwise read
    // "//index.html".
    for (const auto& candidate : {key, key + ".html", (key == "/" ? "" : key) + "/index.html"}) {
        if ((file = find(candidate))) break;
    }
    if (!file) {
        // The interface never asks for other paths: a stray one is worth a line in the log.
        std::fprintf(stderr, "Asset `%s` not found; fallback to index.html\n", key.c_str());
        file = find("/index.html");
        if (!file) return std::nullopt;
    }
    ServedFile served{brotli_decompress(file->compressed), content_type_of(file->path), {}};
    if (file->path.ends_with(".html")) served.policy = policy_;
    return served;
}

std::string brotli_decompress(std::string_view compressed) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) throw orvane::Error("Could not start the Brotli decoder");
    std::string out;
    auto available_in = compressed.size();
    auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
    std::array<uint8_t, 64 * 1024> buffer;
    while (true) {
        auto available_out = buffer.size();
        auto next_out = buffer.data();
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        // Whatever the decoder wrote is kept before the result is looked at, since the final round
        // can also carry output.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // All the input was given at the start, so a decoder that asks for more has met a
        // truncated file and fails like a corrupt one.
        throw orvane::Error("Embedded file is damaged");
    }
}

} // namespace orvane_desktop::shell
