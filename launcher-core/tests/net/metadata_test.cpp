#include "files/verification.hpp"
#include "net/addresses.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::net {
namespace {

using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
namespace fs = std::filesystem;

const std::string manifest_url = addresses().version_manifest;
// Host and path must spell the same address as manifest_url, or the route and the count would miss
// its fetches.
constexpr auto host = "piston-meta.mojang.com";
constexpr auto path = "/mc/game/version_manifest_v2.json";

struct Fixture {
    // Declared before the network, which takes its certificate authority and proxy from it.
    StandIn services;
    TempDir data;
    Network network{[](const std::string&) {}, {services.authority_pem(), services.proxy()}};
    std::size_t requests() const { return services.requests(host, path).size(); }
};

TEST(MetadataText, AnswersFromTheCacheOnlyWithAVerifierThatTrustsReceipts) {
    Fixture f;
    f.services.route("GET", host, path, Reply::json(R"({"versions":[]})"));
    const auto root = f.data / "cache";

    EXPECT_EQ(f.network.metadata_text(root, manifest_url, false), R"({"versions":[]})");
    EXPECT_EQ(f.network.metadata_text(root, manifest_url, false), R"({"versions":[]})");
    EXPECT_EQ(f.requests(), 2u); // no verifier: always fetched

    // The digest of the URL names the entry, and its .sha256 file holds the digest of the body.
    const auto key = orvane::digest_hex(orvane::DigestKind::sha256, manifest_url);
    EXPECT_EQ(read_file(root / "metadata" / (key + ".sha256")),
              orvane::digest_hex(orvane::DigestKind::sha256, R"({"versions":[]})"));

    const auto cache = std::make_shared<verification::Cache>();
    // A copy, so that f.network stays without a verifier. This network and the rechecking one
    // share one verification cache and differ in the last flag of open: with false the count stays
    // at 2, with true even an unforced call fetches again.
    Network trusting = f.network;
    trusting.verification = verification::Cache::open(cache, f.data.path(), false);
    trusting.metadata_text(root, manifest_url, false);
    EXPECT_EQ(f.requests(), 2u);
    trusting.metadata_text(root, manifest_url, true);
    EXPECT_EQ(f.requests(), 3u);

    Network rechecking = f.network;
    rechecking.verification = verification::Cache::open(cache, f.data.path(), true);
    rechecking.metadata_text(root, manifest_url, false);
    EXPECT_EQ(f.requests(), 4u);
}

TEST(NetworkText, DecodesTheNamedCharsetAndFailsOnStatusesAndBadJson) {
    Fixture f;
    f.services.route("GET", host, "/latin",
                     Reply::text("caf\xe9", "text/plain; charset=ISO-8859-1"));
    // The byte 0xFF cannot occur in UTF-8, so it becomes the replacement character; the same body
    // later fails as JSON.
    f.services.route("GET", host, "/broken", Reply::text("a\xff"));
    f.services.route("GET", host, "/gone", Reply::refuse(410));
    EXPECT_EQ(f.network.text("https://piston-meta.mojang.com/latin"), "caf\u00e9");
    EXPECT_EQ(f.network.text("https://piston-meta.mojang.com/broken"), "a\uFFFD");
    EXPECT_THAT([&] { f.network.text("https://piston-meta.mojang.com/gone"); },
                FailsWith("HTTP status 410"));
    EXPECT_THAT(
        [&] { f.network.json<orvane::json::Value>("https://piston-meta.mojang.com/broken"); },
        FailsWith("Invalid remote JSON"));
    EXPECT_THAT([&] { f.network.text("http://piston-meta.mojang.com/latin"); },
                FailsWith("Only HTTPS"));
    // One request each for latin and gone and two for broken, so the 410 was not retried either.
    EXPECT_EQ(f.services.requests().size(), 4u); // none over plain HTTP
}

} // namespace
} // namespace orvane_core::net
