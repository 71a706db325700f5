#include "content/curseforge_downloads.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_core::curseforge {
namespace {

namespace cf = orvane::standins::curseforge_catalogue;
using orvane::standins::Reply;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;

using test_services::KeyVariable;

TEST(DownloadHost, AcceptsOnlyTheFileHostsOverPlainHttps) {
    const auto host = net::addresses().curseforge_file_hosts.front();
    struct Case {
        std::string url;
        bool accepted;
    };
    // Capitals in the host and an explicit port 443 change nothing about the address. The last
    // case merely begins with a valid host name, so comparing by prefix would let it through.
    for (const auto& [url, accepted] : {
             Case{"https://" + host + "/files/1/2/a.jar", true},
             Case{"https://EDGE." + host.substr(host.find('.') + 1) + "/a.jar", true},
             Case{"https://" + host + ":443/a.jar", true},
             Case{"http://" + host + "/a.jar", false},
             Case{"https://user@" + host + "/a.jar", false},
             Case{"https://" + host + ":8443/a.jar", false},
             Case{"https://" + host + ".example/a.jar", false},
         }) {
        EXPECT_EQ(download_host(*orvane::parse_url(url)), accepted) << url;
    }
}

struct CurseForgeDownload : ::testing::Test, test_services::Catalogues {
    // Members are built in this order and destroyed in reverse, so the key variable exists before
    // the client and outlives it.
    KeyVariable key{curseforge_key};
    TempDir root;
    CurseForge client{network};
    content::ContentStore store;
    std::string file_host = addresses.curseforge_file_hosts.front();

    /// The catalogue's file record of `id`, with its address replaced by `url`.
    File file(std::uint64_t id, std::optional<std::string> url) {
        // Only the address is swapped. Size and hashes stay those of the catalogue, so the bytes
        // served at the end must still be the real file.
        auto record = client.file(std::to_string(id));
        record.download_url = std::move(url);
        return record;
    }
    std::string on_host(std::string_view path) const {
        return fmt::format("https://{}{}", file_host, path);
    }
};

TEST_F(CurseForgeDownload, FollowsRedirectsOnTheFileHostsOnly) {
    const auto original = client.file(std::to_string(cf::ember_release));
    const auto real = orvane::parse_url(*original.download_url)->path;
    // The chain mixes relative and absolute targets. Four redirects plus the final file make five
    // requests, which is exactly the limit the loop below runs into.
    services.route("GET", file_host, "/hop/1", Reply::redirect("/hop/2"));
    services.route("GET", file_host, "/hop/2", Reply::redirect(on_host("/hop/3")));
    services.route("GET", file_host, "/hop/3", Reply::redirect("/hop/4"));
    services.route("GET", file_host, "/hop/4", Reply::redirect(real));
    const auto object =
        client.fetch(file(cf::ember_release, on_host("/hop/1")), store, root.path());
    EXPECT_EQ(read_file(object), orvane::standins::catalogue_file("ember-core-1.0.jar"));

    services.route("GET", file_host, "/loop", Reply::redirect("/loop"));
    // The beta is fetched from here on, since the release is already stored and could be served
    // without any request.
    EXPECT_THAT([&] { client.fetch(file(cf::ember_beta, on_host("/loop")), store, root.path()); },
                FailsWith("Too many CurseForge download redirects"));
    EXPECT_EQ(services.requests(file_host, "/loop").size(), 5u);

    services.route("GET", file_host, "/away", Reply::redirect("https://files.example.org/a.jar"));
    EXPECT_THAT([&] { client.fetch(file(cf::ember_beta, on_host("/away")), store, root.path()); },
                FailsWith("Unsupported CurseForge download host"));
    EXPECT_TRUE(services.requests("files.example.org", "/a.jar").empty())
        << "the key never leaves the file hosts";

    // A redirect status without a target is an error of its own and does not count as a finished
    // download.
    services.route("GET", file_host, "/nowhere", Reply{.status = 302});
    EXPECT_THAT(
        [&] { client.fetch(file(cf::ember_beta, on_host("/nowhere")), store, root.path()); },
        FailsWith("Missing download redirect"));
}

TEST_F(CurseForgeDownload, AFileWithoutAnAddressNeedsTheBrowserUntilItIsImported) {
    const auto manual = client.file(std::to_string(cf::hearth_manual));
    EXPECT_THAT([&] { client.fetch(manual, store, root.path()); },
                FailsWith("hearth-tools-0.9.jar requires a manual download from CurseForge."));
    // The release has an address and is filtered out, which leaves one entry for the manual file.
    const auto listed = client.manual_downloads(
        {manual, client.file(std::to_string(cf::ember_release))}, root.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "cf:" + std::to_string(cf::hearth_manual));
    EXPECT_FALSE(listed[0].verified);
    EXPECT_THAT(listed[0].url,
                ::testing::EndsWith("/hearth-tools/download/" + std::to_string(cf::hearth_manual)));

    TempDir downloads;
    // The local name differs from the catalogue's. The version id and the bytes tie the import to
    // the file, not its name.
    orvane::testing::write_file(downloads / "hearth.jar",
                                orvane::standins::catalogue_file("hearth-tools-0.9.jar"));
    client.import_download(root.path(), manual.version().id, downloads / "hearth.jar");
    EXPECT_TRUE(client.manual_downloads({manual}, root.path()).empty());
    // The record still has no address, so this fetch can only succeed from the imported object.
    EXPECT_NO_THROW(client.fetch(manual, store, root.path()));
}

TEST_F(CurseForgeDownload, AFileReplacedSinceResolutionIsRefused) {
    auto changed = client.file(std::to_string(cf::ember_release)).version();
    // One byte of difference in size is enough to count as changed metadata.
    changed.files[0].size += 1;
    auto same = client.file(std::to_string(cf::hearth_release)).version();
    auto& sha1 = same.files[0].hashes["sha1"];
    // Hex digests compare without regard to case, so the capitals must not make this version look
    // changed.
    std::ranges::transform(sha1, sha1.begin(), [](char c) { return std::toupper(c); });
    EXPECT_THAT(
        [&] {
            // The unchanged version comes first in the list, yet the changed one fails the whole
            // call.
            client.download_mods(store, root.path(), {same, changed});
        },
        FailsWith("CurseForge file metadata changed during resolution; retry the "
                  "installation"));
    const auto downloads = client.download_mods(store, root.path(), {same});
    ASSERT_EQ(downloads.size(), 1u);
    // The returned file carries a SHA-512 that matches the stored object's own digest.
    EXPECT_EQ(downloads[0].file.hashes.at("sha512"), content::digest(downloads[0].object));
    EXPECT_TRUE(client.download_mods(store, root.path(), {}).empty());
}

} // namespace
} // namespace orvane_core::curseforge
