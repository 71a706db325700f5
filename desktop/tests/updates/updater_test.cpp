// The updater facility's release query against a stand-in server (which documents offer an
// update, which answers fail and how), its version order, its configuration and its writing of
// the new program, also with its system calls faulted.

#include "launcher-core/tests/instances/fault_run.hpp"
#include "support/file_io.hpp"
#include "support/json.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/updater.hpp"

#include <gmock/gmock.h>
#include <sys/utsname.h>

#include <cerrno>
#include <fstream>

namespace orvane_desktop::updater {
namespace {

namespace fs = std::filesystem;
using orvane::standins::Reply;
using orvane::testing::FailsWith;

constexpr auto host = "updates.orvane.invalid";
constexpr auto path = "/channels/preview/latest.json";

/// The architecture of the machine the tests run on, which is the one they were built for.
std::string machine() {
    utsname name{};
    ::uname(&name);
    return name.machine;
}
/// The platform key of the tests' machine, with `suffix` after it ("-app" or "").
std::string key(const std::string& suffix = "") {
    // The quotes are part of the result so that it can be pasted into JSON: on x86_64,
    // `key("-app")` gives `"linux-x86_64-app"`.
    return "\"linux-" + machine() + suffix + "\"";
}

// The name goes into both fields: `entry("app")` has a URL ending in `/app` and the signature
// `sig-app`. A test can thus tell which entry was chosen and that both values came from the same
// one.
std::string entry(const std::string& name) {
    return R"({"url":"https://)" + std::string(host) + "/" + name + R"(","signature":"sig-)" +
           name + R"("})";
}

// `services` must be declared before `client`, whose initializer asks it for the certificate
// authority and the proxy.
struct ReleaseQuery : ::testing::Test {
    std::optional<updates::Release> ask(Reply reply) {
        // Tests call this repeatedly for the same host and path, so they rely on the newest reply
        // being the one served.
        services.route("GET", host, path, std::move(reply));
        // The running version is fixed at 1.0.0; the documents in the tests are higher, equal or
        // lower than that.
        return latest(client, {.endpoint = std::string("https://") + host + path}, "1.0.0");
    }
    std::optional<updates::Release> ask(const std::string& document) {
        return ask(Reply::json(document));
    }

    orvane::standins::StandIn services;
    orvane::http::Client client{client_options({services.authority_pem(), services.proxy()})};
};

TEST_F(ReleaseQuery, OffersOnlyAHigherVersionAndReadsItsPlatformEntry) {
    const auto platforms = [](const std::string& entries) {
        return R"({"version":"v1.1.0","notes":"Faster starts","platforms":{)" + entries + "}}";
    };
    struct Case {
        std::string document;
        std::optional<std::string> url; // none: no update
    };
    // The `-app` entry wins over the plain one, but an `-app` entry without a signature is passed
    // over for the plain one. Without `platforms`, the top-level `url` and `signature` are used,
    // and `name` can stand in for `version`. Equal and lower versions give no update.
    const std::vector<Case> cases{
        {platforms(key() + ":" + entry("plain")), "plain"},
        {platforms(key() + ":" + entry("plain") + "," + key("-app") + ":" + entry("app")), "app"},
        {platforms(key("-app") + R"(:{"url":"https://x/y"},)" + key() + ":" + entry("plain")),
         "plain"},
        {R"({"name":"1.1.0","url":"https://updates.orvane.invalid/top","signature":"sig-top"})",
         "top"},
        {R"({"version":"1.0.0","url":"https://x/y","signature":"s"})", std::nullopt},
        {R"({"version":"0.9.0","url":"https://x/y","signature":"s"})", std::nullopt},
    };
    for (const auto& [document, url] : cases) {
        const auto found = ask(document);
        ASSERT_EQ(found.has_value(), url.has_value()) << document;
        if (!found) continue;
        // The documents say `v1.1.0` or `1.1.0`; the `v` is gone from the result either way.
        EXPECT_EQ(found->version, "1.1.0") << document;
        EXPECT_EQ(found->url, std::string("https://") + host + "/" + *url) << document;
        EXPECT_EQ(found->signature, "sig-" + *url) << document;
        EXPECT_EQ(found->target, "linux");
    }
    const auto request = services.requests(host, path).back();
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.header("Authorization"));
}

TEST_F(ReleaseQuery, TakesThePackageOfTheArchitectureItRunsOn) {
    const std::vector<std::string> architectures{"x86_64", "aarch64", "i686", "armv7"};
    // Without the machine's own architecture in the list, no entry could match, and the test would
    // fail for a reason unrelated to the choice it checks.
    ASSERT_THAT(architectures, ::testing::Contains(machine()));
    // The first round offers `-app` keys alone, the second plain keys alone, so each form has to
    // work without the other.
    for (const auto* suffix : {"-app", ""}) {
        std::string entries;
        for (const auto& architecture : architectures) {
            entries += std::string(entries.empty() ? "" : ",") + "\"linux-" + architecture +
                       suffix + "\":" + entry(architecture);
        }
        const auto found = ask(R"({"version":"1.1.0","platforms":{)" + entries + "}}");
        ASSERT_TRUE(found) << suffix;
        EXPECT_EQ(found->url, std::string("https://") + host + "/" + machine()) << suffix;
    }
}

TEST_F(ReleaseQuery, NoContentIsNoUpdateAndOtherFailuresSayWhatIsWrong) {
    // Status 204 is a normal answer meaning no update, so it returns nothing; the statuses below
    // throw.
    EXPECT_FALSE(ask(Reply::refuse(204)));
    for (const int status : {404, 500}) {
        EXPECT_THAT([&] { ask(Reply::refuse(status)); },
                    FailsWith("Could not fetch a valid release JSON from the remote"))
            << status;
    }
    // Each document has one thing wrong with it: a version with two parts instead of three, an
    // unreadable date, a missing `url`, a missing `signature`, or no entry for this platform. The
    // last message lists the keys in the order they are tried, `-app` first.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"version":"1.1","url":"https://x/y","signature":"s"})", "Invalid semantic version"},
        {R"({"version":"1.1.0","pub_date":"soon","url":"https://x/y","signature":"s"})",
         "invalid value for `pub_date`: soon"},
        {R"({"version":"1.1.0","signature":"s"})",
         "the `url` field was not set on the updater response"},
        {R"({"version":"1.1.0","url":"https://x/y"})",
         "the `signature` field was not set on the updater response"},
        {R"({"version":"1.1.0","platforms":{"darwin-)" + machine() + R"(":)" + entry("mac") + "}}",
         "None of the fallback platforms `[" + key("-app") + ", " + key() +
             "]` were found in the response `platforms` object"},
    };
    for (const auto& [document, failure] : cases) {
        EXPECT_THAT([&] { ask(document); }, FailsWith(failure)) << document;
    }
}

TEST(ReleaseVersions, FollowSemanticVersionOrder) {
    // Each row holds the offered version, the running one and whether the first is higher. Numbers
    // compare as numbers, so 1.10.0 is above 1.9.0 and beta.11 above beta.2. A release is above
    // its pre-releases, a word above a number, and a longer pre-release above its own prefix.
    // Build metadata and a leading `v` do not count.
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"1.10.0", "1.9.0", true},
        {"2.0.0", "1.99.99", true},
        {"1.0.0", "1.0.0-beta.1", true},
        {"1.0.0-beta.1", "1.0.0", false},
        {"1.0.0-beta.11", "1.0.0-beta.2", true},
        {"1.0.0-beta", "1.0.0-1", true},
        {"1.0.0-beta.1.1", "1.0.0-beta.1", true},
        {"1.0.0+build.5", "1.0.0", false},
        {"v1.0.1", "1.0.0", true},
        {"1.0.0", "v1.0.0", false},
    };
    for (const auto& [version, running, higher] : cases) {
        EXPECT_EQ(newer(version, running), higher) << version << " against " << running;
    }
    // Semantic versions forbid leading zeros, so `01` is an error and not read as 1.
    EXPECT_THAT([] { newer("1.01.0", "1.0.0"); }, FailsWith("Invalid semantic version"));
}

TEST(UpdaterConfig, ComesFromTheUpdaterEntryWithSignedVersionsRequiredOnlyWhenSet) {
    // `configured` takes the object that contains `updater`, not the entry itself, which is why
    // `{}` gives no configuration.
    const auto plugins = [](std::string_view text) {
        return orvane::json::parse_value(text).as_object();
    };
    EXPECT_FALSE(configured(plugins("{}")));
    const auto plain = configured(plugins(R"({"updater":{"pubkey":"a2V5"}})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pubkey, "a2V5");
    EXPECT_FALSE(plain->require_signed_version);
    const auto strict =
        configured(plugins(R"({"updater":{"pubkey":"a2V5","requireSignedVersion":true}})"));
    ASSERT_TRUE(strict);
    EXPECT_TRUE(strict->require_signed_version);
}

/// A folder holding the running program, which an install replaces.
struct ProgramFolder {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test touches it.
    ProgramFolder() { std::ofstream(program) << "the running launcher"; }
    /// What stands beside the program when nothing is being installed.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        // A directory iterator promises no order, so the names are sorted to make them comparable
        // with a fixed list.
        std::ranges::sort(names);
        return names;
    }

    orvane::testing::TempDir folder;
    // Built from `folder`, so it must be declared after it; both are ready when the constructor
    // body writes the file.
    fs::path program = folder / "orvane-desktop";
};

TEST(ProgramReplacement, RefusesALinkWhereTheNewProgramIsWritten) {
    ProgramFolder files;
    const auto elsewhere = files.folder / "elsewhere";
    std::ofstream(elsewhere) << "another file";
    // `install` writes the new program to a neighbour named with `.update` added. Had it followed
    // a link there, the bytes would have landed in `elsewhere`.
    fs::create_symlink(elsewhere, files.folder / "orvane-desktop.update");
    EXPECT_THAT([&] { install(files.program, "the new launcher"); },
                FailsWith("Could not write " + files.program.string() + ".update"));
    EXPECT_EQ(orvane::read_file(elsewhere), "another file");
    EXPECT_EQ(orvane::read_file(files.program), "the running launcher");
    // The refusal also leaves the link in place: a failed install does not remove something it did
    // not create.
    EXPECT_TRUE(fs::is_symlink(files.folder / "orvane-desktop.update"));
}

TEST(ProgramReplacement, RetriesAnInterruptedWriteAndClosesAndRemovesAFailedOne) {
    ProgramFolder files;
    // The log gets a subfolder, so it adds just the one name `faults` to what `entries` lists.
    const auto log = files.folder / "faults" / "calls.log";
    fs::create_directories(log.parent_path());
    // `at` is the number of the call that is to fail and `error` the errno it reports. The install
    // runs as a separate process, so the faults do not touch the test itself.
    const auto run = [&](long at, int error) {
        // `env` takes the errno of the failed call before the program's name.
        return orvane_core::testing::run_with_faults(
            fmt::format("ORVANE_FAULT_ERRNO={} '{}' '{}' 'the new launcher'", error,
                        ORVANE_INSTALL_PACKAGE, files.program.string()),
            log, at, "fail");
    };
    // A run with no fault comes first; its log tells which number each system call has, so the
    // later runs can aim at one.
    const auto counted = run(0, 0);
    ASSERT_EQ(counted.output, "installed\n");
    // The counting run really installed the new program, so the old one is put back before the
    // faulted runs.
    std::ofstream(files.program) << "the running launcher";
    const auto number_of = [&](const std::string& call) {
        const auto found = orvane_core::testing::first_call(
            counted, [&](const auto& words) { return words[1] == call; });
        EXPECT_TRUE(found) << call << " in\n" << counted.log;
        // If the call is not in the log, the expectation above has already failed the test, and 0
        // merely lets it carry on with a run that faults nothing.
        return found.value_or(0);
    };

    const std::string failure = "failed: Could not write " + files.program.string() + ".update: ";
    struct Case {
        std::string call;
        int error;
        std::string output;
    };
    // An interrupted `write` is tried again and the install succeeds. `EIO` from `write` or
    // `fsync` ends it with the system's error text and no descriptor left open.
    const std::vector<Case> cases{
        {"write", EINTR, "installed\n"},
        {"write", EIO, failure + "Input/output error\ndescriptors left: 0\n"},
        {"fsync", EIO, failure + "Input/output error\ndescriptors left: 0\n"},
    };
    for (const auto& [call, error, output] : cases) {
        // The number comes from the fault-free run, which works because the calls before the
        // faulted one are the same each time.
        const auto faulted = run(number_of(call), error);
        EXPECT_EQ(faulted.output, output) << call << " " << error;
        // After `EIO` the old program must be intact, so the replacement may not happen before the
        // new file has been written and synced.
        EXPECT_EQ(orvane::read_file(files.program),
                  error == EINTR ? "the new launcher" : "the running launcher")
            << call << " " << error;
        // The exact list proves that no `.update` file remains, whether the install succeeded or
        // failed.
        EXPECT_THAT(files.entries(), ::testing::ElementsAre("faults", "orvane-desktop"))
            << call << " " << error;
        // Restored in each round, because the `EINTR` case replaces the program and the `EIO`
        // cases after it expect the old content.
        std::ofstream(files.program) << "the running launcher";
    }
}

} // namespace
} // namespace orvane_desktop::updater
