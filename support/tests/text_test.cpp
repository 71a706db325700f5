#include "support/text.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Text, Utf8LossyReplacesOnlyMalformedBytesWhereverTheyFall) {
    // ASCII runs are passed over a word at a time: a stray byte at every place in and around a
    // word, and a well-formed character beside it, must come out right.
    for (std::size_t at = 0; at < 18; ++at) {
        std::string text(19, 'a');
        text[at] = '\xff';
        EXPECT_EQ(utf8_lossy(text), text.substr(0, at) + "\xEF\xBF\xBD" + text.substr(at + 1))
            << at;
        text.replace(at, 1, "\xc3\xa9");
        EXPECT_EQ(utf8_lossy(text), text) << at;
    }
}

TEST(Text, Utf8PrefixNeverSplitsACharacter) {
    const struct {
        std::string_view text;
        std::size_t limit;
        std::string_view prefix;
    } cases[] = {
        {"h\xc3\xa9llo", 1, "h"},
        {"h\xc3\xa9llo", 2, "h"},
        {"h\xc3\xa9llo", 3, "h\xc3\xa9"},
        {"h\xc3\xa9llo", 99, "h\xc3\xa9llo"},
        {"\xe2\x82\xac", 2, ""},
        {"\xf0\x9f\x98\x80x", 4, "\xf0\x9f\x98\x80"},
        {"abc", 0, ""},
        {"", 5, ""},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(utf8_prefix(test.text, test.limit), test.prefix)
            << test.text << " " << test.limit;
    }
}

} // namespace
} // namespace orvane
