#include "support/digest.hpp"
#include "support/url.hpp"

#include <gmock/gmock.h>

namespace orvane {
namespace {

TEST(Url, ParsesLikeTheFetcherAndLowersTheHost) {
    const auto url = parse_url("HTTPS://User:pw@CDN.Modrinth.com:8443/data/a b.jar?x=1#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->user, "User");
    EXPECT_EQ(url->password, "pw");
    EXPECT_EQ(url->host, "cdn.modrinth.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/data/a%20b.jar");
    EXPECT_EQ(url->query, "x=1");
    for (const auto* text : {"", "not a url", "/relative/path", "https://"}) {
        EXPECT_FALSE(parse_url(text)) << text;
    }
    EXPECT_EQ(parse_url("https://[::1]/x")->host, "::1");
}

TEST(Url, ResolvesRedirectTargets) {
    const auto base = parse_url("https://github.com/a/b/c");
    EXPECT_EQ(resolve_url(*base, "../d")->text(), "https://github.com/a/d");
    EXPECT_EQ(resolve_url(*base, "https://objects.example/x")->host, "objects.example");
}

TEST(Url, EncodesAndDecodes) {
    EXPECT_EQ(percent_encode("a b/é~"), "a%20b%2F%C3%A9~");
    EXPECT_EQ(percent_decode("a%20b%2f"), "a b/");
    EXPECT_FALSE(percent_decode("a%2"));
    EXPECT_FALSE(percent_decode("%zz"));
    EXPECT_EQ(form_encode({{"q", "fabric api*"}, {"f", R"(["a~b"])"}, {"e", ""}}),
              "q=fabric+api*&f=%5B%22a%7Eb%22%5D&e=");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(form_decode("code=M.C5%2Fx&state=a+b&flag&e="),
              (Fields{{"code", "M.C5/x"}, {"state", "a b"}, {"flag", ""}, {"e", ""}}));
    EXPECT_EQ(form_decode(""), Fields{});
    EXPECT_FALSE(form_decode("a=%zz"));
}

TEST(Digest, HashesAndNamesKindsByLength) {
    EXPECT_EQ(digest_hex(DigestKind::sha1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(digest_hex(DigestKind::sha256, ""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest_kind_of(std::string(40, 'A')), DigestKind::sha1);
    EXPECT_EQ(digest_kind_of(std::string(128, 'f')), DigestKind::sha512);
    EXPECT_FALSE(digest_kind_of(std::string(64, 'g')));
    EXPECT_FALSE(digest_kind_of("abc"));
    EXPECT_TRUE(is_hex("09afAF"));
    EXPECT_FALSE(is_hex("0x1"));
    EXPECT_FALSE(is_hex("\xb9"));
    EXPECT_TRUE(same_hex("ABcd", "abCD"));
    EXPECT_FALSE(same_hex("abcd", "abce"));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(StampHasher, IsSipHash13UnderAZeroKey) {
    // SipHash-1-3 with key 0 of the bytes 00 01 … 0e, as the algorithm's definition gives it.
    StampHasher hasher;
    std::string bytes;
    for (char c = 0; c < 15; ++c) bytes.push_back(c);
    hasher.update(bytes.substr(0, 4));
    hasher.update(bytes.substr(4));
    EXPECT_EQ(hasher.hex(), "f30eb725bb91c9ea");
    StampHasher a, b;
    a.u64(1);
    b.update(std::string_view("\x01\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(a.finish(), b.finish());
}

} // namespace
} // namespace orvane
