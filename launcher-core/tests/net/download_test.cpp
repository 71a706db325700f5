#include "net/network.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <thread>

namespace orvane_core::net {
namespace {

using orvane::digest_hex;
using orvane::DigestKind;
using orvane::standins::GeneratedBody;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
namespace fs = std::filesystem;

constexpr auto host = "libraries.minecraft.net";
// Its length of 13 bytes reappears in the expected progress report.
const std::string content = "library bytes";
const std::string url = "https://libraries.minecraft.net/a/lib.jar";

/// A network client that reaches the stand-ins and remembers its status lines.
struct Fixture {
    StandIn services;
    TempDir folder;
    // Guards lines, since the status callback may run on several download threads at once.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Declared after the members it depends on: its initializer reads services, and its callback
    // uses mutex and lines. Members are destroyed in reverse order, so the client also goes before
    // them.
    Network network{[this](const std::string& line) {
                        std::lock_guard lock(mutex);
                        lines.push_back(line);
                    },
                    Connection{services.authority_pem(), services.proxy()}};
    fs::path target = folder / "libraries/a/lib.jar";

    std::size_t requests() const { return services.requests(host, "/a/lib.jar").size(); }
    /// Every name in the target's folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // With an error code, a folder that was never created gives an empty list instead of an
        // exception. The failure cases rely on that.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(target.parent_path(), ignored))
            found.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, and callers compare the whole list.
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST(Download, WritesTheFileWithItsSidecarAndKeepsAGoodFileWithoutARequest) {
    Fixture f;
    f.services.route("GET", host, "/a/lib.jar", Reply::bytes(content));
    const auto sha1 = digest_hex(DigestKind::sha1, content);

    f.network.download(url, f.target, sha1, content.size());
    EXPECT_EQ(read_file(f.target), content);
    EXPECT_EQ(read_file(f.folder / "libraries/a/lib.jar.orvane-sha256"),
              digest_hex(DigestKind::sha256, content));
    struct stat status {};
    ::stat(f.target.c_str(), &status);
    // The finished file is readable and writable by its owner only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(f.lines, std::vector<std::string>{"Downloading lib.jar (attempt 1)"});

    // With the sidecar gone, only the given checksum can vouch for the file. It is accepted in
    // upper case and with surrounding whitespace, no request is made, and the sidecar is not
    // written again.
    fs::remove(f.folder / "libraries/a/lib.jar.orvane-sha256");
    std::string upper = sha1;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    f.network.download(url, f.target, "  " + upper + "\n", std::nullopt);
    EXPECT_EQ(f.requests(), 1u);
    EXPECT_FALSE(fs::exists(f.folder / "libraries/a/lib.jar.orvane-sha256"));

    // the digest matches, but a given size that differs is not kept
    EXPECT_THAT([&] { f.network.download(url, f.target, sha1, content.size() + 1); },
                FailsWith("Download size mismatch"));
    // One request from the first download plus three failed attempts.
    EXPECT_EQ(f.requests(), 4u);
}

TEST(Download, WithoutAChecksumKeepsAFileOnlyByItsSidecar) {
    Fixture f;
    f.services.route("GET", host, "/a/lib.jar", Reply::bytes(content));
    write_file(f.target, content);
    // A checksum of only whitespace counts as none, so the correct content on disk is not enough
    // without a sidecar.
    f.network.download(url, f.target, "   ", std::nullopt);
    EXPECT_EQ(f.requests(), 1u); // no sidecar: fetched again
    f.network.download(url, f.target, std::nullopt, std::nullopt);
    EXPECT_EQ(f.requests(), 1u);
    // The sidecar still holds the digest of the old content, so the edited file no longer matches
    // and is replaced.
    write_file(f.target, "changed by hand");
    f.network.download(url, f.target, std::nullopt, std::nullopt);
    EXPECT_EQ(f.requests(), 2u);
    EXPECT_EQ(read_file(f.target), content);
}

TEST(Download, RefusesChecksumsThatAreNotSha1OrSha256BeforeAnyRequest) {
    Fixture f;
    // In turn: one digit short of SHA-1, the length of SHA-256 but not hexadecimal, the length of
    // SHA-512, and far too short.
    for (const auto& checksum :
         {std::string(39, 'a'), std::string(64, 'g'), std::string(128, 'a'), std::string("abc")}) {
        EXPECT_THAT([&] { f.network.download(url, f.target, checksum, std::nullopt); },
                    FailsWith("Invalid artifact checksum"))
            << checksum;
    }
    EXPECT_TRUE(f.services.requests().empty());
}

TEST(Download, LeavesNeitherTargetNorTemporaryFileWhenEveryAttemptFails) {
    const auto sha256 = digest_hex(DigestKind::sha256, content);
    Reply cut = Reply::bytes(content);
    cut.cut_after = 4;
    Reply corrupt = Reply::bytes(content);
    corrupt.corrupt_at = 3;
    struct Case {
        const char* name;
        Reply reply;
        std::optional<std::uint64_t> size;
        const char* cause;
    };
    // In the wrong size case the digest would match, so only the declared 12 bytes against the 13
    // received can fail it. The redirect leads to the same path over plain HTTP and must not be
    // followed.
    const std::vector<Case> cases{
        {"cut", cut, std::nullopt, "failed"},
        {"corrupt", corrupt, std::nullopt, "Download checksum mismatch"},
        {"wrong size", Reply::bytes(content), content.size() - 1, "Download size mismatch"},
        {"refused", Reply::refuse(503), std::nullopt, "HTTP status 503"},
        {"redirected to HTTP", Reply::redirect("http://libraries.minecraft.net/a/lib.jar"),
         std::nullopt, "failed"},
    };
    for (const auto& test : cases) {
        // A new fixture for each case keeps request counts and leftover files from carrying over.
        Fixture f;
        f.services.route("GET", host, "/a/lib.jar", test.reply);
        const auto error = orvane::testing::error_of(
            [&] { f.network.download(url, f.target, sha256, test.size); });
        EXPECT_THAT(error, testing::StartsWith("Unable to download " + f.target.string() + ": "))
            << test.name;
        EXPECT_THAT(error, testing::HasSubstr(test.cause)) << test.name;
        EXPECT_EQ(f.requests(), 3u) << test.name;
        EXPECT_EQ(f.lines.back(), "Downloading lib.jar (attempt 3)") << test.name;
        // An empty list rules out the target, its sidecar and a temporary file together.
        EXPECT_TRUE(f.names().empty()) << test.name;
    }

    Fixture f; // a certificate from an authority the client does not know
    f.services.route("GET", host, "/a/lib.jar", Reply::bytes(content));
    f.services.untrusted(host);
    EXPECT_THAT([&] { f.network.download(url, f.target, sha256, std::nullopt); },
                FailsWith("Unable to download"));
    // The TLS handshake fails before any HTTP request is sent, so the count is 0 and not 3.
    EXPECT_EQ(f.requests(), 0u);
    EXPECT_TRUE(f.names().empty());
}

TEST(Download, RetriesAfterAFailedAttemptAndSucceeds) {
    Fixture f;
    std::atomic<int> calls{0};
    f.services.route("GET", host, "/a/lib.jar", [&](const auto&) {
        Reply reply = Reply::bytes(content);
        if (++calls == 1) reply.cut_after = 2;
        return reply;
    });
    f.network.download(url, f.target, digest_hex(DigestKind::sha1, content), std::nullopt);
    EXPECT_EQ(read_file(f.target), content);
    EXPECT_EQ(f.lines.size(), 2u);
    // The exact list also shows that the first, cut attempt left no temporary file.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"lib.jar", "lib.jar.orvane-sha256"}));
}

TEST(Download, AcceptsAnEmptyBodyOfSizeZeroAndNamesSidecarsOfNamesWithoutExtension) {
    Fixture f;
    f.services.route("GET", "resources.download.minecraft.net", "/ab/abcdef", Reply::bytes(""));
    const auto target = f.folder / "assets/objects/ab/abcdef";
    // The size 0 is a real expectation that the empty body meets; an unknown size is passed as
    // nullopt.
    f.network.download("https://resources.download.minecraft.net/ab/abcdef", target, std::nullopt,
                       0);
    EXPECT_EQ(read_file(target), "");
    // A name without an extension gets two dots before the suffix, while lib.jar and a.tar.gz get
    // one. Sidecars already on disk are found only while this naming stays the same.
    EXPECT_EQ(read_file(f.folder / "assets/objects/ab/abcdef..orvane-sha256"),
              digest_hex(DigestKind::sha256, ""));
    EXPECT_EQ(sidecar_path("/x/a.tar.gz"), "/x/a.tar.gz.orvane-sha256");
}

TEST(Download, ReportsProgressInBytesEndingWithTheFinalCount) {
    Fixture f;
    f.services.route("GET", host, "/a/lib.jar", Reply::bytes(content));
    std::vector<ProgressDetail> reports;
    f.network.progress = [&](const ProgressDetail& detail) { reports.push_back(detail); };
    f.network.download(url, f.target, std::nullopt, std::nullopt);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(orvane::json::write(reports.back()),
              R"({"label":"lib.jar","completed":13,"total":13,"unit":"bytes"})");
}

TEST(Download, EightThreadsReuseTheirConnections) {
    Fixture f;
    constexpr int threads = 8;
    constexpr int files = 12;
    f.services.route_prefix("GET", host, "/many/", [](const auto& request) {
        return Reply::bytes("content of " + request.path);
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker downloads through its own copy of the client.
            const Network copy = f.network;
            for (int i = 0; i < files; ++i) {
                // Thread and file number together make each name unique, so no two workers write
                // the same target.
                const auto name = std::to_string(t) + "-" + std::to_string(i) + ".jar";
                copy.download("https://libraries.minecraft.net/many/" + name,
                              f.folder / "libraries/many" / name, std::nullopt, std::nullopt);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(f.services.requests().size(), static_cast<std::size_t>(threads * files));
    // 96 requests fit into at most 8 connections only if a connection is kept open from one file
    // to the next.
    EXPECT_LE(f.services.connections(host), static_cast<std::size_t>(threads));
    EXPECT_EQ(read_file(f.folder / "libraries/many/3-7.jar"), "content of /many/3-7.jar");
}

// Reads the process's peak resident size from the VmHWM line. The six characters of the label are
// cut off, and stoull skips the blanks before the number and stops at the unit. The result is 0
// when the line or the file is absent.
std::uint64_t peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
    }
    return 0;
}

TEST(Download, StreamsALargeFileToDiskWithoutHoldingItInMemory) {
    Fixture f;
    // 192 MiB, far above the growth of 32 MiB tolerated at the end, so a client that buffered the
    // whole body would be noticed.
    constexpr std::uint64_t size = 192ull << 20;
    const auto body = GeneratedBody::noise(size, 7);
    orvane::Hasher expected(DigestKind::sha256);
    std::vector<char> piece(1 << 20);
    // Hashes the body in pieces so that the test itself does not hold it in memory. The size is an
    // exact multiple of the 1 MiB buffer, giving 192 full pieces and no short last one.
    for (std::uint64_t offset = 0; offset < size; offset += piece.size()) {
        body.fill(offset, piece.data(), piece.size());
        expected.update(std::string_view(piece.data(), piece.size()));
    }
    Reply reply;
    reply.generated = body;
    f.services.route("GET", host, "/a/lib.jar", reply);

    { std::ofstream("/proc/self/clear_refs") << "5"; } // restart the peak count
    const auto before = peak_resident_kib();
    f.network.download(url, f.target, expected.hex(), size);
    // The kernel raises the recorded peak lazily, so the reading taken just after the reset can
    // exceed a later one; only growth counts.
    const auto after = peak_resident_kib();
    // The values are unsigned, so a lower second reading must become 0 instead of wrapping to a
    // huge number. The variable goes unused when the check below is compiled out.
    [[maybe_unused]] const auto grown_mib = (after > before ? after - before : 0) / 1024;
    EXPECT_EQ(fs::file_size(f.target), size);
#ifndef __SANITIZE_ADDRESS__ // its quarantine keeps every freed buffer resident
    EXPECT_LT(grown_mib, 32u) << "the peak resident size grew with the file";
#endif
}

} // namespace
} // namespace orvane_core::net
