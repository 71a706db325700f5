/*
 * Tests how a Java runtime is chosen: an explicit path, one already installed, or one downloaded
 * and unpacked under the runtimes folder. The fixture answers the Adoptium query and the archive
 * download from local services, and both replies are built when the request arrives. A test
 * therefore fills `answer` and `served` first, then calls resolve and looks at the result, the
 * recorded requests and the files left on disk.
 */
#include "fake_java.hpp"
#include "install/java_resolve.hpp"
#include "support/digest.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;
using namespace orvane_core;
using namespace orvane_core::testing;
using namespace orvane::testing;

namespace {

// The single top folder inside the archive. The unpacked runtime keeps this name below the managed
// folder, so expected paths are built from it as well.
constexpr std::string_view top = "jdk-21.0.5+11-jre";
/// Stands for the SHA-256 of the archive served when the answer is sent.
constexpr std::string_view served_checksum = "checksum of the served archive";
constexpr std::string_view link = "https://github.com/adoptium/temurin21-binaries/r.tar.gz";

struct JavaResolve : ::testing::Test {
    TempDir dir;
    fs::path runtimes = dir / "runtimes";
    fs::path managed = runtimes / "java-21-x86_64";
    // The host identity is fixed, so inspections can be kept in java-checks-v1.json between calls.
    java::Cache cache{[] { return std::optional<std::string>("linux:x86_64:test"); }};
    std::vector<std::string> statuses;
    standins::StandIn services;
    std::shared_ptr<verification::Cache> receipts = std::make_shared<verification::Cache>();
    // Members are initialized in declaration order, so `services` has to stand above `network`,
    // which asks it for its certificate and proxy. `statuses` stands above it too, because the
    // callback appends to it.
    net::Network network{[this](const std::string& line) { statuses.push_back(line); },
                         net::Connection{services.authority_pem(), services.proxy()}};
    json::Value answer;
    fs::path served = dir / "served";

    JavaResolve() {
        network.verification = verification::Cache::open(receipts, dir.path(), false);
        // The prefix covers whatever major version is asked for; the exact path and query are
        // checked from the recorded requests.
        services.route_prefix("GET", "api.adoptium.net", "/v3/assets/latest/",
                              [this](const standins::Recorded&) {
                                  return standins::Reply::json(json::write_value(answered()));
                              });
        // The file is read anew for each request, so a test can replace the archive between two
        // calls of resolve.
        standins::serve(services, link, [this](const standins::Recorded&) {
            return standins::Reply::bytes(read_file(served));
        });
    }

    /// The answer, with the placeholder checksum replaced by the served archive's.
    json::Value answered() const {
        // Works on a copy, so the placeholders in `answer` are still there for the next request,
        // when the archive may be a different one.
        auto sent = answer;
        // Each level is checked before it is entered, because some tests send an empty array, an
        // object or a package with members missing. Such answers go out unchanged.
        if (sent.is_array() && !sent.as_array().empty()) {
            auto* found = sent.as_array()[0].is_object()
                              ? sent.as_array()[0].as_object().if_contains("binary")
                              : nullptr;
            auto* inner =
                found && found->is_object() ? found->as_object().if_contains("package") : nullptr;
            if (inner && inner->is_object() && fs::exists(served)) {
                auto& object = inner->as_object();
                if (const auto* sum = object.if_contains("checksum");
                    sum && sum->is_string() && sum->as_string() == served_checksum)
                    object["checksum"] = orvane::digest_file(orvane::DigestKind::sha256, served);
                // Only the integer 1234 is replaced by the real size. A size given as the string
                // "1234" passes through untouched, which the test of non-numeric sizes depends on.
                if (const auto* size = object.if_contains("size");
                    size && size->is_int64() && size->as_int64() == 1234)
                    object["size"] = fs::file_size(served);
            }
        }
        return sent;
    }

    // Lists only the queries to the Adoptium API, as path and query joined by "?". Archive
    // downloads are counted separately by downloads().
    std::vector<std::string> requests() const {
        std::vector<std::string> made;
        for (const auto& request : services.requests()) {
            if (request.host == "api.adoptium.net")
                made.push_back(request.path + "?" + request.query);
        }
        return made;
    }
    std::size_t downloads() const { return requests_for(services, link).size(); }

    void SetUp() override { answer = asset("OpenJDK21U-jre_x64_linux_hotspot_21.0.5_11.tar.gz"); }

    static json::Value asset(std::string_view name, json::Value size = 1234) {
        // The shape of a latest-release answer: an array whose first element holds binary.package
        // with the download's link, name, checksum and size.
        return json::Array{json::Object{
            {"binary", json::Object{{"package", json::Object{{"link", link},
                                                             {"name", name},
                                                             {"checksum", served_checksum},
                                                             {"size", size}}}}}}};
    }
    /// A runtime archive as Temurin lays it out, reporting `version` once unpacked.
    std::vector<Entry> runtime_entries(const std::string& version = "21.0.5") {
        // The script is given the home it will have after unpacking, since the java.home a runtime
        // reports decides the path recorded for it.
        const auto home = managed / top;
        return {folder_entry(std::string(top) + "/"),
                file_entry(std::string(top) + "/bin/java",
                           fake_java_script(home, {.version = version}), 0755),
                file_entry(std::string(top) + "/lib/server/libjvm.so", "elf"),
                link_entry(std::string(top) + "/legal/base", "../lib")};
    }
    // Without arguments this asks for any Java 21, which leads to provisioning when none is
    // installed. An explicit path limits the choice to that one executable.
    java::Java resolve(std::optional<fs::path> explicit_java = {}, std::uint32_t major = 21) {
        return java::resolve(explicit_java, major, runtimes, network, cache);
    }
};

} // namespace

TEST_F(JavaResolve, AnExplicitRuntimeMustHaveTheRequiredVersionAndArchitecture) {
    // Needs a real Java 17 at this path on the test machine. The same executable is refused on the
    // next line, when 21 is required.
    EXPECT_EQ(resolve("/usr/lib/jvm/java-17-openjdk-amd64/bin/java", 17).major, 17u);
    EXPECT_THAT([&] { resolve("/usr/lib/jvm/java-17-openjdk-amd64/bin/java", 21); },
                FailsWith("Minecraft requires Java 21; selected Java is 17. Choose Auto or an "
                          "appropriate executable."));
    // The version fits here, so only the reported architecture can be the reason for the refusal.
    const auto arm = make_fake_java(dir / "arm", {.arch = "aarch64"});
    EXPECT_THAT([&] { resolve(arm); }, FailsWith("This profile requires x86_64 Java"));
    EXPECT_THAT([&] { resolve(dir / "missing"); }, FailsWith("Java executable not found"));
    // A refused explicit choice is an error and does not fall back to a download.
    EXPECT_TRUE(requests().empty());
}

TEST_F(JavaResolve, AnInstalledRuntimeOfTheRightVersionIsUsedWithoutDownloading) {
    // Relies on the machine's own x86_64 Java 17. The provisioning tests need the opposite, that
    // discovery finds no Java 21.
    const auto java = resolve(std::nullopt, 17);
    EXPECT_EQ(java.major, 17u);
    EXPECT_EQ(java.platform.arch, "x86_64");
    EXPECT_TRUE(requests().empty());
}

TEST_F(JavaResolve, ProvisionsAVerifiedRuntimeKeepsItsModesAndLinksAndUsesItLater) {
    write_tar_gz(served, runtime_entries());
    const auto java = resolve();
    EXPECT_EQ(statuses.at(0), "Provisioning Temurin Java 21 (x86_64)");
    // The platform's x86_64 is sent as x64. The whole query is compared as text, so the order of
    // its parameters matters as well.
    EXPECT_EQ(requests(), std::vector<std::string>{"/v3/assets/latest/21/hotspot?architecture=x64&"
                                                   "image_type=jre&os=linux&vendor=eclipse"});
    EXPECT_EQ(downloads(), 1u);

    EXPECT_EQ(java.path, managed / top / "bin/java");
    EXPECT_EQ(java.major, 21u);
    // runtime.json must read back as exactly the value that resolve returned.
    EXPECT_EQ(json::parse<java::Java>(read_file(managed / "runtime.json")), java);
    // The link's target is kept as written, relative to legal/, and so points to the lib folder
    // inside the runtime.
    EXPECT_EQ(fs::read_symlink(managed / top / "legal/base"), "../lib");
    // The archive stays in downloads after it has been unpacked.
    EXPECT_TRUE(
        fs::exists(runtimes / "downloads/OpenJDK21U-jre_x64_linux_hotspot_21.0.5_11.tar.gz"));

    EXPECT_EQ(resolve(), java);
    EXPECT_EQ(requests().size(), 1u) << "the managed runtime answers the second time";
    // Counts the starts of the fake runtime before and after a further call; equal counts mean the
    // stored inspection was used.
    const auto starts = starts_of(managed / top);
    resolve();
    EXPECT_EQ(starts_of(managed / top), starts) << "and the inspection cache spares its start";
}

TEST_F(JavaResolve, AManagedRuntimeWhoseExecutableIsGoneIsProvisionedAgain) {
    write_tar_gz(served, runtime_entries());
    resolve();
    // runtime.json stays in place, so the record alone must not be enough to accept the runtime.
    // The stored inspections are removed as well, leaving no earlier check to answer from.
    fs::remove(managed / top / "bin/java");
    fs::remove(runtimes / "java-checks-v1.json");
    resolve();
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_TRUE(fs::exists(managed / top / "bin/java"));
}

TEST_F(JavaResolve, AProvisionedRuntimeOfTheWrongVersionIsNotRecorded) {
    // The answer promises Java 21, but the unpacked executable reports 17.0.2. The version is
    // taken from running it, and the record is written only after that check.
    write_tar_gz(served, runtime_entries("17.0.2"));
    EXPECT_THAT([&] { resolve(); }, FailsWith("Minecraft requires Java 21; selected Java is 17"));
    EXPECT_FALSE(fs::exists(managed / "runtime.json"));
}

TEST_F(JavaResolve, RefusesUnusableAnswers) {
    // Builds an otherwise valid answer that lacks one member of the package.
    const auto without = [](std::string_view key) {
        auto value = asset("a.tar.gz");
        value.as_array()[0].as_object()["binary"].as_object()["package"].as_object().erase(key);
        return value;
    };
    auto blank = asset("a.tar.gz");
    // A checksum of blanks counts as missing.
    blank.as_array()[0].as_object()["binary"].as_object()["package"].as_object()["checksum"] = " ";
    const std::vector<std::pair<json::Value, const char*>> cases{
        {json::Array{}, "No compatible Temurin runtime available; select Java explicitly"},
        {json::Object{}, "No compatible Temurin runtime available; select Java explicitly"},
        {without("link"), "Missing Java download"},
        {without("name"), "Missing Java filename"},
        {without("checksum"), "Missing runtime checksum"},
        {blank, "Missing runtime checksum"},
        {asset("../escape.tar.gz"), "Unsafe artifact path: ../escape.tar.gz"},
    };
    // The answer is replaced for each case, and the message shows which member was refused.
    for (const auto& [value, message] : cases) {
        answer = value;
        EXPECT_THAT([&] { resolve(); }, FailsWith(message)) << json::write_value(value);
    }
    // Every one of these answers is refused before the archive is requested, including the file
    // name that would leave the downloads folder.
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(JavaResolve, ASizeThatIsNoNumberIsNotChecked) {
    // Because the size is a string, answered() does not correct it to the archive's real length.
    answer = asset("r.tar.gz", "1234");
    write_tar_gz(served, runtime_entries());
    resolve(); // the archive is not 1234 bytes long, and no size was checked
}

TEST_F(JavaResolve, BadArchivesLeaveNoTemporaryFolderAndNothingOutside) {
    // Returns a writer that picks the archive format from the file name. The entries are captured
    // by value, since the writer runs long after this call has ended.
    const auto written = [](std::vector<Entry> entries) {
        return [entries](const fs::path& file, std::string_view name) {
            name.ends_with(".zip") ? write_zip(file, entries) : write_tar_gz(file, entries);
        };
    };
    // A runtime whose executable inflates to 1 MiB, its size in both headers set to `size`.
    const auto declaring = [](std::uint32_t size) {
        // The uncompressed size is stored at offset 22 of a zip entry's local header and at offset
        // 24 of its central directory header, low byte first. A size of 2 is written as 02 00 00
        // 00, and 2 GiB plus one as 01 00 00 80.
        return [size](const fs::path& file, std::string_view) {
            write_zip(file, {file_entry("jdk/bin/java", std::string(1 << 20, 'x'), 0755)});
            auto bytes = read_file(file);
            for (const auto& [signature, offset] : {std::pair{"PK\3\4", 22}, {"PK\1\2", 24}}) {
                for (int i = 0; i < 4; ++i)
                    bytes[bytes.find(signature) + offset + i] = static_cast<char>(size >> (8 * i));
            }
            write_file(file, bytes);
        };
    };
    std::vector<Entry> crowd;
    // The loop includes 20000 itself and so makes 20001 entries, one more than allowed.
    for (int i = 0; i <= 20000; ++i) crowd.push_back(file_entry("jdk/" + std::to_string(i), ""));
    // In the third case a link named jdk points two levels up, so a file written through it would
    // land outside the unpack folder; its empty message asks only for some failure. The last case
    // declares 2 bytes for an entry that inflates to 1 MiB, which is a mismatch and not an excess.
    const std::vector<std::tuple<
        const char*, std::function<void(const fs::path&, std::string_view)>, const char*>>
        cases{
            {"r.tar.gz", written({file_entry("jdk/java", "x", 0755)}),
             "Java archive has no executable"},
            {"r.zip", written({file_entry("jdk/bin/java", "x", 0755), link_entry("jdk/lib", "/")}),
             "Archive contains a symlink"},
            {"r.tar.gz", written({link_entry("jdk", "../.."), file_entry("jdk/planted", "x")}), ""},
            // What a runtime may unpack to: 20000 entries and 2 GiB.
            {"r.zip",
             [&](const fs::path& file, std::string_view) { write_file(file, stored_zip(crowd)); },
             "The archive has too many entries"},
            {"r.tar.gz",
             [](const fs::path& file, std::string_view) {
                 // 2 GiB is 2147483648 bytes, and the header claims one more than that.
                 write_gzip(file, tar_header_claiming("jdk/bin/java", (2ULL << 30) + 1));
             },
             "The archive unpacks to too many bytes"},
            {"r.zip", declaring((2ULL << 30) + 1), "The archive unpacks to too many bytes"},
            {"r.zip", declaring(2), "Archive entry size mismatch"},
        };
    for (const auto& [name, write, message] : cases) {
        answer = asset(name);
        // The archive must exist before resolve runs, because the answer's checksum and size are
        // computed from it. With both correct, the download is accepted and the failure comes from
        // the unpacking.
        write(served, name);
        EXPECT_THAT([&] { resolve(); }, FailsWith(message)) << name;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(runtimes))
            left.push_back(entry.path().filename().string());
        // The inspection file may or may not exist after a failure, so it is taken out before the
        // comparison. What remains must be exactly "downloads", which rules out a temporary folder
        // and a half-made managed runtime alike.
        std::erase(left, "java-checks-v1.json");
        EXPECT_EQ(left, std::vector<std::string>{"downloads"}) << name;
        EXPECT_FALSE(fs::exists(dir / "planted"));
    }
}

TEST_F(JavaResolve, ReadsTheAdoptiumAnswer) {
    const char* samples = std::getenv("ORVANE_TEST_SAMPLES");
    // Runs only where recorded answers are at hand; elsewhere the test is skipped and does not
    // fail.
    if (!samples) GTEST_SKIP() << "ORVANE_TEST_SAMPLES is not set";
    const auto releases =
        json::parse_value(read_file(fs::path(samples) / "adoptium/assets-by-version.json"));
    // Each release lists its binaries; the latest-release answer holds one "binary" each.
    const auto& binary = releases.as_array().at(0).as_object().at("binaries").as_array().at(0);
    const auto& package = binary.as_object().at("package").as_object();
    // Wraps the recorded binary in the form the latest-release query returns, leaving its members
    // as they were recorded.
    answer = json::Array{json::Object{{"binary", binary}}};
    write_tar_gz(served, runtime_entries());
    const auto& real_link = package.at("link").as_string();
    // The recorded link is served with the fake archive, so the download itself succeeds and only
    // its verification can fail.
    standins::serve(services, std::string_view(real_link), [this](const standins::Recorded&) {
        return standins::Reply::bytes(read_file(served));
    });
    // The recorded checksum and size are the real archive's, which is not served here.
    EXPECT_THAT(
        [&] { resolve(); },
        FailsWith("Unable to download " +
                  (runtimes / "downloads" / std::string(package.at("name").as_string())).string()));
    // A download that fails verification is requested three times in all before the error is
    // reported.
    EXPECT_EQ(requests_for(services, std::string_view(real_link)).size(), 3u);
}
