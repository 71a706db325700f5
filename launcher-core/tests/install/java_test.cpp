/*
 * Tests finding Java executables, reading the properties a runtime reports, and caching those
 * inspections. Small shell scripts take the place of real runtimes, except where the machine's own
 * Java 17 is used. In the cache tests starts_of counts how often the fake runtime was started, so
 * an unchanged count means that the cache answered. The cache is tried both within one object and
 * through its file, with a second object acting as a later process.
 */
#include "fake_java.hpp"
#include "install/java.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <stdlib.h>

namespace fs = std::filesystem;
using namespace orvane_core;
using namespace orvane_core::testing;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::ScopedVariable;
using orvane::testing::TempDir;
using orvane::testing::write_file;

namespace {

// The mode must be set after writing, since a newly written file cannot be executed. It becomes
// read, write and execute for the owner alone.
fs::path script(const fs::path& file, const std::string& text) {
    write_file(file, "#!/bin/sh\n" + text);
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

const fs::path system_jvm = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";

} // namespace

TEST(JavaDiscovery, FindsAndInspectsTheMachinesJvm) {
    ASSERT_TRUE(fs::exists(system_jvm));
    const auto found = java::discover();
    // Discovery lists resolved paths, so the expected path is made canonical before it is
    // compared.
    const auto jvm = std::ranges::find(found, fs::canonical(system_jvm), &java::Java::path);
    ASSERT_NE(jvm, found.end());
    EXPECT_EQ(jvm->major, 17u);
    EXPECT_EQ(jvm->platform.os, "linux");
    EXPECT_EQ(jvm->platform.arch, "x86_64");
    EXPECT_FALSE(jvm->platform.version.empty());

    const auto inspection = java::inspect_runtime(system_jvm);
    // The home lies two levels above the resolved executable, as home/bin/java.
    EXPECT_EQ(fs::path(inspection.home), fs::canonical(system_jvm).parent_path().parent_path());
}

TEST(JavaDiscovery, ListsOneRuntimeOnceWhateverPathsNameIt) {
    TempDir dir;
    const auto java = make_fake_java(dir / "jdk");
    fs::create_directory(dir / "bin");
    fs::create_symlink(java, dir / "bin/java");
    // PATH reaches the runtime through a symlink and JAVA_HOME reaches it directly. Both resolve
    // to one file, which must be listed first and only once.
    ScopedVariable path("PATH", (dir / "bin").c_str());
    ScopedVariable home("JAVA_HOME", (dir / "jdk").c_str());
    const auto found = java::candidates();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], fs::canonical(java));
    EXPECT_EQ(std::ranges::count(found, fs::canonical(java)), 1);
}

TEST(JavaDiscovery, BareNameNeedsThePath) {
    // With PATH unset a bare name has nowhere to be looked up. A full path to a missing file also
    // gives no value, and neither case throws.
    ScopedVariable path("PATH", nullptr);
    EXPECT_EQ(java::executable("java"), std::nullopt);
    EXPECT_EQ(java::executable("/no/such/java"), std::nullopt);
}

TEST(JavaInspection, ReadsTheMajorVersion) {
    // In the old form the leading "1." is skipped, so 1.8.0_402 gives 8. Otherwise the number ends
    // at the first character that is no digit, as in 17-ea and 21+35.
    const std::vector<std::pair<const char*, std::uint32_t>> versions{
        {"1.8.0_402", 8}, {"21.0.5", 21}, {"17-ea", 17}, {"9", 9}, {"21+35", 21}};
    for (const auto& [text, major] : versions) EXPECT_EQ(java::major_version(text), major) << text;
    // "1" alone fails just like the empty string, because nothing follows the old prefix.
    // 99999999999 is above 4294967295, the largest 32-bit value.
    const std::vector<std::pair<const char*, const char*>> failures{
        {"1", "cannot parse integer from empty string"},
        {"", "cannot parse integer from empty string"},
        {"x1", "invalid digit found in string"},
        {"99999999999", "number too large to fit in target type"}};
    for (const auto& [text, message] : failures)
        EXPECT_THAT([&] { java::major_version(text); }, FailsWith(message)) << text;
}

TEST(JavaInspection, ReadsPropertiesByExactNameAndMapsArchitectures) {
    // java.version.date comes first and must not be mistaken for java.version. The indented line
    // and the carriage return show that names and values are trimmed.
    const auto report = [](std::string arch) {
        return "java.version.date = 2024\n  java.version = 17.0.2\r\nos.arch = " + arch +
               "\nos.version = 6.1\njava.home = /j\n";
    };
    const std::vector<std::pair<const char*, const char*>> arches{
        {"x86", "x86"},       {"i386", "x86"},      {"amd64", "x86_64"},
        {"x86_64", "x86_64"}, {"arm64", "aarch64"}, {"aarch64", "aarch64"}};
    for (const auto& [reported, arch] : arches) {
        const auto inspection = java::read_report(report(reported), "java");
        EXPECT_EQ(inspection.java.platform.arch, arch);
        EXPECT_EQ(inspection.java.major, 17u);
        EXPECT_EQ(inspection.java.path, "/j/bin/java") << "a relative path is taken from the home";
    }
    EXPECT_THAT([&] { java::read_report(report("ppc64"), "/j/bin/java"); },
                FailsWith("Unsupported Java architecture"));
    EXPECT_THAT([&] { java::read_report("os.arch = amd64\n", "/j"); },
                FailsWith("Java did not report java.version"));
    // The architecture x is unsupported too, but the missing os.version is what gets reported.
    EXPECT_THAT([&] { java::read_report("java.version = 17\nos.arch = x\n", "/j"); },
                FailsWith("Java did not report os.version"));
}

TEST(JavaInspection, FailsWhenTheRuntimeCannotRunFailsOrReportsElsewhere) {
    TempDir dir;
    // The exit status outweighs the output: a version is printed, yet the inspection fails.
    const auto failing = script(dir / "failing", "echo 'java.version = 17' >&2\nexit 1\n");
    // The report is expected on standard error, so the same text on standard output counts as no
    // report.
    const auto to_stdout = script(dir / "stdout", "echo 'java.version = 17'\n");
    write_file(dir / "not-executable", "");
    EXPECT_THAT([&] { java::inspect(failing); }, FailsWith("Java executable failed"));
    EXPECT_THAT([&] { java::inspect(to_stdout); }, FailsWith("Java did not report java.version"));
    EXPECT_THAT([&] { java::inspect(dir / "not-executable"); }, FailsWith("Cannot run Java: "));
    EXPECT_THAT([&] { java::inspect(dir / "not-executable"); }, FailsWith("Permission denied"));
}

TEST(JavaInspection, StartsTheRuntimeWithoutOptionInjectingVariables) {
    TempDir dir;
    // The shell expands the variables inside the here-document. Were the four option variables
    // passed on, the version would read 171234 and not 17.
    const auto java = script(dir / "java", "cat >&2 <<END\njava.version = 17${JAVA_TOOL_OPTIONS}"
                                           "${_JAVA_OPTIONS}${JDK_JAVA_OPTIONS}${CLASSPATH}\n"
                                           "os.arch = amd64\nos.version = $KEPT\njava.home = /j\n"
                                           "END\n");
    ScopedVariable a("JAVA_TOOL_OPTIONS", "1"), b("_JAVA_OPTIONS", "2"), c("JDK_JAVA_OPTIONS", "3"),
        d("CLASSPATH", "4"), kept("KEPT", "kept");
    const auto inspected = java::inspect(java);
    EXPECT_EQ(inspected.major, 17u);
    // KEPT arrives unchanged, so the rest of the environment still reaches the runtime.
    EXPECT_EQ(inspected.platform.version, "kept");
}

// ---- the inspection cache ----

namespace {

// The members build on each other in this order: the folder, the home in it, then the fake
// runtime. The cache asks for `host` through the callback, so a test can change the identity after
// the fixture is built.
struct JavaCache : ::testing::Test {
    TempDir dir;
    fs::path runtimes = dir / "runtimes";
    fs::path home = dir / "jdk";
    fs::path java = make_fake_java(home);
    fs::path file = runtimes / "java-checks-v1.json";
    std::optional<std::string> host = "linux:x86_64:test 1";
    java::Cache cache{[this] { return host; }};

    java::Java inspect(bool recheck = false) { return cache.inspect(java, recheck, runtimes); }
};

} // namespace

TEST_F(JavaCache, AnswersFromTheCacheUntilTheRuntimesFilesChange) {
    EXPECT_EQ(inspect().major, 21u);
    EXPECT_EQ(inspect().path, fs::canonical(java));
    // Two inspections have been made so far, but only the first started the runtime.
    EXPECT_EQ(starts_of(home), 1);
    EXPECT_TRUE(fs::exists(file));

    // A recheck starts the runtime even though its entry is still valid.
    inspect(/*recheck=*/true);
    EXPECT_EQ(starts_of(home), 2);

    // Moving the time by a whole hour makes the change plain whatever the file system's time
    // resolution. The library's content stays the same.
    fs::last_write_time(home / "lib/server/libjvm.so",
                        fs::last_write_time(home / "lib/server/libjvm.so") + std::chrono::hours(1));
    inspect();
    EXPECT_EQ(starts_of(home), 3);

    // The appearance of a file that was absent counts as a change. The first call after it starts
    // the runtime and the second uses the new entry, so the total is 4 and not 5.
    write_file(home / "release", "JAVA_VERSION=21"); // missing when the entry was made
    inspect();
    inspect();
    EXPECT_EQ(starts_of(home), 4);
}

TEST_F(JavaCache, ALaterProcessReadsTheFileUnderTheSameHostOnly) {
    inspect();
    // A new object has nothing in memory, so the unchanged count shows that the file answered.
    java::Cache same{[this] { return host; }};
    same.inspect(java, false, runtimes);
    EXPECT_EQ(starts_of(home), 1);

    const auto other_java = make_fake_java(dir / "other");
    // Entries made under another host identity are not used, even though the runtime's files are
    // the same.
    java::Cache updated{[] { return std::optional<std::string>("linux:x86_64:test 2"); }};
    updated.inspect(java, false, runtimes);
    EXPECT_EQ(starts_of(home), 2);
    updated.inspect(other_java, false, runtimes);
    const auto written = orvane::json::parse<java::InspectionReceipt>(read_file(file));
    EXPECT_EQ(written.host, "linux:x86_64:test 2");
    // Both runtimes were inspected under the new identity, and the second entry is added beside
    // the first.
    EXPECT_EQ(written.entries.as_object().size(), 2u);
}

TEST_F(JavaCache, WithoutAHostIdentityNothingIsWritten) {
    // The identity is removed before the first inspection. The second call is still answered from
    // memory, but no file appears.
    host.reset();
    inspect();
    inspect();
    EXPECT_EQ(starts_of(home), 1);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(JavaCache, IgnoresUnusableFilesAndEntries) {
    // One file is not JSON and the other has a different format number. Each is ignored without an
    // error, costing one start, which makes two.
    for (const auto* text :
         {"not json", R"({"format":2,"host":"linux:x86_64:test 1","entries":{}})"}) {
        write_file(file, text);
        java::Cache fresh{[this] { return host; }};
        fresh.inspect(java, false, runtimes);
    }
    EXPECT_EQ(starts_of(home), 2);
    // An entry keyed by another path than its own is not trusted.
    auto receipt = orvane::json::parse_value(read_file(file));
    auto& entries = receipt.as_object()["entries"].as_object();
    // Copies the entry, since clearing the object would destroy the value it came from.
    const auto entry = entries.begin()->value();
    entries.clear();
    entries["/elsewhere/bin/java"] = entry;
    write_file(file, orvane::json::write_value(receipt));
    java::Cache fresh{[this] { return host; }};
    fresh.inspect(java, false, runtimes);
    EXPECT_EQ(starts_of(home), 3);
}

TEST_F(JavaCache, ARuntimeWithoutItsLibraryIsInspectedEveryTime) {
    const auto bare_home = dir / "bare";
    // Without the JVM library next to it the result is not kept, so both calls start the runtime.
    const auto bare = make_fake_java(bare_home, {.with_library = false});
    cache.inspect(bare, false, runtimes);
    cache.inspect(bare, false, runtimes);
    EXPECT_EQ(starts_of(bare_home), 2);
}

TEST_F(JavaCache, FailedInspectionsAndInvalidationForgetTheRuntime) {
    inspect();
    cache.invalidate(java);
    // The home folder is named jdk, so its absence from the text means that the entry is gone from
    // the file as well.
    EXPECT_EQ(read_file(file).find("jdk"), std::string::npos);
    inspect();
    EXPECT_EQ(starts_of(home), 2);

    // The runtime was recorded again just above. Now it fails with status 3, and the failed
    // recheck must remove that entry.
    script(java, "exit 3\n");
    EXPECT_THAT([&] { inspect(/*recheck=*/true); }, FailsWith("Java executable failed"));
    EXPECT_EQ(read_file(file).find("jdk"), std::string::npos);
    EXPECT_THAT([&] { cache.inspect(dir / "missing", false, runtimes); },
                FailsWith("Java executable not found"));
    cache.invalidate(dir / "missing"); // never fails
}
