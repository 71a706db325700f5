/*
 * Pins the request signing and the PKCE helper to fixed values, then checks that fresh keys and
 * verifiers behave consistently. Signing joins a timestamp, path, authorization text and body into
 * bytes, and verification rebuilds them from the published key, the header and the request.
 */
#include "auth/proof_key.hpp"
#include "support/base64.hpp"
#include "support/digest.hpp"

#include <gmock/gmock.h>

namespace orvane_core::auth {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

TEST(ProofKey, SignedBytesMatchTheProtocolsTestVector) {
    // Counted in 100-nanosecond ticks since 1601: (1700000000 + 11644473600) × 10000000 =
    // 133444736000000000, which is 01da1747c66d0000 in hex.
    const auto time = windows_time(system_clock::time_point(seconds(1700000000)));
    EXPECT_EQ(
        orvane::to_hex(std::string{static_cast<char>(time >> 56), static_cast<char>(time >> 48),
                                   static_cast<char>(time >> 40), static_cast<char>(time >> 32),
                                   static_cast<char>(time >> 24), static_cast<char>(time >> 16),
                                   static_cast<char>(time >> 8), static_cast<char>(time)}),
        "01da1747c66d0000");
    const auto bytes = signed_bytes(time, "/device/authenticate", "", R"({"a":1})");
    // A lost or added field shows up here as a plain size difference; the digest below also fixes
    // the content and order.
    EXPECT_EQ(bytes.size(), 49u);
    EXPECT_EQ(orvane::digest_hex(orvane::DigestKind::sha256, bytes),
              "93b67b72f325b23b8839eb2c4a130608ae2335e900a6adffb844de49005eb988");
}

TEST(ProofKey, SignaturesVerifyWithThePublishedKeyAndOnlyForTheirRequest) {
    const ProofKey key;
    const auto proof = key.proof_json();
    const auto now = system_clock::now();
    const auto header = key.sign(now, "/device/authenticate", "", R"({"a":1})");
    EXPECT_EQ(orvane::base64_decode(header)->size(), 76u);
    // No time is passed to verify, so the header itself has to carry the signing time.
    EXPECT_TRUE(ProofKey::verify(proof, header, "/device/authenticate", "", R"({"a":1})"));
    EXPECT_FALSE(ProofKey::verify(proof, header, "/device/authenticate", "", R"({"a":2})"));
    EXPECT_FALSE(ProofKey::verify(proof, header, "/authorize", "", R"({"a":1})"));
    EXPECT_FALSE(ProofKey::verify(ProofKey().proof_json(), header, "/device/authenticate", "",
                                  R"({"a":1})"));
    // Only the first 8192 bytes of the body are signed.
    const std::string long_body(9000, 'x');
    // The last 808 of the 9000 bytes lie past the limit, so replacing them with "tail" leaves the
    // signature valid.
    const auto long_header = key.sign(now, "/p", "", long_body);
    EXPECT_TRUE(ProofKey::verify(proof, long_header, "/p", "", long_body.substr(0, 8192) + "tail"));
}

TEST(ProofKey, PkceChallengeMatchesTheKnownPair) {
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const auto pair = make_pkce();
    // 32 bytes in unpadded base64url take 43 characters, as 256 bits at 6 bits each round up to
    // 43.
    EXPECT_EQ(pair.verifier.size(), 43u);
    EXPECT_EQ(pair.challenge, pkce_challenge(pair.verifier));
    EXPECT_NE(make_pkce().verifier, pair.verifier);
}

} // namespace
} // namespace orvane_core::auth
