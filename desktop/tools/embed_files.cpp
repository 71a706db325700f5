// Writes a C++ source holding every file below a folder, each compressed with Brotli, as the
// table `orvane_desktop::embedded_web_files()`: embed_files <folder> <output.cpp>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return text.str();
}

std::string compress(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    auto size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

/// A string literal of `bytes`, in lines of at most 32 bytes.
void write_literal(std::ostream& out, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); i += 32) {
        out << "    \"";
        for (std::size_t j = i; j < std::min(bytes.size(), i + 32); ++j) {
            const auto byte = static_cast<unsigned char>(bytes[j]);
            out << "\\x" << digits[byte >> 4] << digits[byte & 15];
        }
        out << "\"\n";
    }
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_files <folder> <output.cpp>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    if (!fs::is_regular_file(folder / "index.html")) {
        std::cerr << "The web front end is not built: run `npx vite build` in desktop/web "
                     "(or scripts/build) first; "
                  << (folder / "index.html").string() << " is missing\n";
        return 1;
    }
    try {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());

        std::ostringstream out;
        out << "// Generated from the web front end's build output; do not edit.\n"
               "#include \"shell/embedded_files.hpp\"\n\n"
               "namespace orvane_desktop {\nnamespace {\n\n";
        std::vector<std::pair<std::string, std::size_t>> entries;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto compressed = compress(read_file(files[i]));
            out << "constexpr char file" << i << "[] =\n";
            write_literal(out, compressed);
            out << ";\n";
            entries.emplace_back("/" + fs::relative(files[i], folder).generic_string(),
                                 compressed.size());
        }
        out << "\nconstexpr shell::EmbeddedFile table[] = {\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << "    {\"" << escaped(entries[i].first) << "\", {file" << i << ", "
                << entries[i].second << "}},\n";
        }
        out << "};\n\n} // namespace\n\n"
               "std::span<const shell::EmbeddedFile> embedded_web_files() { return table; }\n\n"
               "} // namespace orvane_desktop\n";

        const fs::path output = argv[2];
        const auto text = out.str();
        // An unchanged table keeps its file time, so nothing that includes it is rebuilt.
        if (fs::exists(output) && read_file(output) == text) return 0;
        std::ofstream(output, std::ios::binary) << text;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "embed_files: " << error.what() << "\n";
        return 1;
    }
}
