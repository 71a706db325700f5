/*
 * Checks the two text helpers behind a skin export: the file name made from a skin's name, and the
 * path taken from a file URL. Both are called directly on literal input, without a shell or a
 * display.
 */
#include "commands/skins.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_desktop {
namespace {

using orvane::testing::FailsWith;

// Reserved and control characters become one underscore each, then the name is cut, then blanks
// and dots go from its ends; an empty rest becomes "skin". The limit counts characters, not bytes:
// the last case keeps é and 63 letters, which are 65 bytes.
TEST(SkinFileName, KeepsAtMost64CharactersWithoutReservedOnesOrBlankEnds) {
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"Steve", "Steve.png"},
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j.png"},
        {"tab\there\x7f and \xc2\x85 next", "tab_here_ and _ next.png"},
        {" . Steve . ", "Steve.png"},
        {"Ünïcødé 名前 skin", "Ünïcødé 名前 skin.png"},
        {" ... ", "skin.png"},
        {"", "skin.png"},
        // The cut comes first: 63 letters then a blank and more, and the blank is stripped.
        {std::string(63, 'x') + " tail", std::string(63, 'x') + ".png"},
        {std::string(70, 'x'), std::string(64, 'x') + ".png"},
        {std::string(70, 'x').replace(0, 2, "\xc3\xa9"), "é" + std::string(63, 'x') + ".png"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(skin_file_name(name), file) << name;
}

TEST(SkinFileName, TakesOnlyFileUrlsAsPaths) {
    EXPECT_EQ(path_of_file_url("file:///home/alex/My%20Skin.png"), "/home/alex/My Skin.png");
    EXPECT_EQ(path_of_file_url("file://localhost/tmp/a.png"), "/tmp/a.png");
    // Another scheme, a foreign host, a bare path and an encoded NUL all fail with the same
    // message.
    for (const auto* url : {"https://example.com/a.png", "file://elsewhere/a.png", "/tmp/a.png",
                            "file:///tmp/a%00.png", "not a url"}) {
        EXPECT_THAT([&] { path_of_file_url(url); }, FailsWith("URL is not a valid path")) << url;
    }
}

} // namespace
} // namespace orvane_desktop
