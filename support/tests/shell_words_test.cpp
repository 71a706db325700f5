#include "support/shell_words.hpp"

#include <gmock/gmock.h>

namespace orvane {
namespace {

using testing::ElementsAreArray;

TEST(ShellWords, SplitsByPosixQuoting) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"  --a  b\t c\n", {"--a", "b", "c"}},
        {R"(--title 'My "big" world' x)", {"--title", R"(My "big" world)", "x"}},
        {R"("a \"b\" \$c \d" e)", {R"(a "b" $c \d)", "e"}},
        {R"(a\ b c'd'"e")", {"a b", "cde"}},
        {R"('' "")", {"", ""}},
        {"", {}},
    };
    for (const auto& [text, words] : cases) {
        const auto split = split_shell_words(text);
        ASSERT_TRUE(split) << text;
        EXPECT_THAT(*split, ElementsAreArray(words)) << text;
    }
}

TEST(ShellWords, RefusesOpenQuotesAndATrailingBackslash) {
    for (const auto* text : {"'open", "\"open", "a \\", R"("a\")"}) {
        EXPECT_FALSE(split_shell_words(text)) << text;
    }
}

} // namespace
} // namespace orvane
