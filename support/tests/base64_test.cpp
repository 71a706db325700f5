/*
 * Checks encoding and decoding against fixed pairs, in the standard and the URL alphabet, with and
 * without padding.
 */
#include "support/base64.hpp"

#include <gmock/gmock.h>

namespace orvane {
namespace {

TEST(Base64, EncodesBothAlphabetsAndDecodesEither) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(base64_encode(raw), encoded);
        EXPECT_EQ(base64_decode(encoded), raw);
    }
    // The bits split into 62, 63 and 60: `+/8` in the standard alphabet, `-_8` in this one.
    EXPECT_EQ(base64_encode("\xfb\xff", Base64::url, false), "-_8");
    EXPECT_EQ(base64_decode("-_8"), "\xfb\xff");
    // A lone character holds only 6 bits, `$` is in neither alphabet, and a trailing newline is
    // not skipped.
    for (const auto* bad : {"a", "ab$c", "Zm9v\n"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

} // namespace
} // namespace orvane
