#include "support/shell_words.hpp"

namespace orvane {
namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool escapable_in_double_quotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

/// Reads one word starting at `at`, which holds no blank; nothing when its quoting is broken.
std::optional<std::string> read_word(std::string_view text, std::size_t& at) {
    std::string word;
    while (at < text.size() && !blank(text[at])) {
        const char c = text[at++];
        if (c == '\'') {
            const auto end = text.find('\'', at);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(text.substr(at, end - at));
            at = end + 1;
        } else if (c == '"') {
            while (true) {
                if (at >= text.size()) return std::nullopt;
                const char inner = text[at++];
                if (inner == '"') break;
                if (inner == '\\' && at < text.size() && escapable_in_double_quotes(text[at])) {
                    const char escaped = text[at++];
                    if (escaped != '\n') word += escaped;
                } else {
                    word += inner;
                }
            }
        } else if (c == '\\') {
            if (at >= text.size()) return std::nullopt;
            const char escaped = text[at++];
            if (escaped != '\n') word += escaped;
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace

std::optional<std::vector<std::string>> split_shell_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && blank(text[at])) ++at;
        if (at >= text.size()) return words;
        auto word = read_word(text, at);
        if (!word) return std::nullopt;
        words.push_back(std::move(*word));
    }
}

} // namespace orvane
