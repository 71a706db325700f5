/*
 * Pins the life of launcher-settings.json: load fills gaps with defaults and refuses unusable
 * text, validate checks the values, save writes them in a fixed order, and apply copies them into
 * an instance. Each case works in its own temporary folder, so the checks can compare the exact
 * text on disk. A failed load or save must leave that folder as it was.
 */
#include "model/settings.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::settings {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

// Expected for text that does not parse or holds a value of the wrong type. Values that parse but
// break a rule are reported with the rule's own message.
constexpr auto invalid = "Launcher settings are invalid; the original file was preserved";

TEST(Settings, AMissingOrSparseFileLoadsAsTheDefaults) {
    const TempDir data;
    EXPECT_EQ(Settings::load(data.path()), Settings::defaults());
    // Loading must not create the file as a side effect.
    EXPECT_TRUE(fs::is_empty(data.path()));

    write_file(data / "launcher-settings.json", "{}");
    EXPECT_EQ(Settings::load(data.path()), Settings::defaults());

    // Unknown keys such as "later" are ignored, and keys that are absent keep their defaults.
    write_file(data / "launcher-settings.json", R"({"updateChannel":"stable","later":[1]})");
    auto expected = Settings::defaults();
    expected.update_channel = Channel::stable;
    EXPECT_EQ(Settings::load(data.path()), expected);
}

TEST(Settings, SavesEveryKeyInOrderAndReadsItBack) {
    const TempDir data;
    // An explicit null means no retention period and is written back as null, while the unknown
    // key is gone from the saved text.
    write_file(data / "launcher-settings.json", R"({"unknown":true,"cacheRetentionDays":null})");
    auto settings = Settings::load(data.path());
    EXPECT_FALSE(settings.cache_retention_days);
    // The versions are given as 17 then 8 but must be saved as 8 then 17. That is numeric order;
    // sorted as text, "17" would come first.
    settings.java_overrides = {{17, "/usr/lib/jvm/17/bin/java"}, {8, "/opt/java8/bin/java"}};
    settings.jvm_args = {"-Dfoo=1"};
    settings.save(data.path());
    EXPECT_EQ(read_file(data / "launcher-settings.json"), R"({
  "minimizeOnLaunch": true,
  "restoreOnExit": true,
  "memoryMode": "auto",
  "memoryMinMb": 512,
  "memoryMaxMb": 2048,
  "window": {
    "width": 1280,
    "height": 720,
    "fullscreen": false
  },
  "javaOverrides": {
    "8": "/opt/java8/bin/java",
    "17": "/usr/lib/jvm/17/bin/java"
  },
  "jvmArgs": [
    "-Dfoo=1"
  ],
  "cacheRetentionDays": null,
  "automaticUpdateDownloads": true,
  "updateChannel": "preview"
})");
    EXPECT_EQ(Settings::load(data.path()), settings);
}

TEST(Settings, ValidationRefusesWhatNoInstanceCouldHold) {
    // Each call starts from fresh defaults, so a case breaks one rule only and the message can be
    // tied to it.
    const auto with = [](auto change) {
        auto settings = Settings::defaults();
        change(settings);
        return settings;
    };
    // The Java versions 7 and 100 sit just outside the accepted range, whose ends 8 and 99 are
    // checked below. The minimum of 4096 fails because the maximum is still at its default of
    // 2048.
    const std::pair<Settings, std::string_view> cases[] = {
        {with([](Settings& s) { s.cache_retention_days = 14; }),
         "Choose a supported retention period"},
        {with([](Settings& s) {
             s.java_overrides = {{7, "/java7"}};
         }),
         "Java overrides require an absolute executable path and a Java major version"},
        {with([](Settings& s) {
             s.java_overrides = {{100, "/java100"}};
         }),
         "Java overrides require an absolute executable path and a Java major version"},
        {with([](Settings& s) {
             s.java_overrides = {{17, "bin/java"}};
         }),
         "Java overrides require an absolute executable path and a Java major version"},
        {with([](Settings& s) { s.memory_min_mb = 4096; }), "Memory must satisfy"},
        {with([](Settings& s) { s.window.width = 100; }), "Window size must be between"},
        {with([](Settings& s) { s.jvm_args = {"-Xmx4G"}; }),
         "Launcher-managed JVM option is not allowed: -Xmx4G"},
    };
    for (const auto& [settings, message] : cases) {
        EXPECT_THAT([&] { settings.validate(); }, FailsWith(std::string(message))) << message;
        // Saving validates before it touches the disk, so a refused save leaves not even a partial
        // file behind.
        const TempDir data;
        EXPECT_THAT([&] { settings.save(data.path()); }, FailsWith(std::string(message)));
        EXPECT_TRUE(fs::is_empty(data.path()));
    }
    // Zero days is a supported value of its own, distinct from the null that means no period.
    for (const auto days : {0u, 7u, 30u, 90u}) {
        EXPECT_NO_THROW(with([&](Settings& s) {
                            s.cache_retention_days = days;
                            s.java_overrides = {{8, "/java8"}, {99, "/java99"}};
                        }).validate());
    }
}

TEST(Settings, AFileThatCannotBeUsedFailsTheLoadAndStaysAsItWas) {
    // The number 4294967296 is 2^32, one more than an unsigned 32-bit field can hold, and must be
    // refused instead of wrapping to 0. A repeated key is an error too; neither the first nor the
    // last value wins silently.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"minimizeOnLaunch": tru)", invalid},
        {"", invalid},
        {R"({"restoreOnExit":"yes"})", invalid},
        {R"({"updateChannel":"nightly","fromANewerLauncher":{}})", "unknown variant `nightly`"},
        {R"({"memoryMode":"manual"})", invalid},
        {R"({"memoryMaxMb":4294967296})", invalid},
        {R"({"javaOverrides":{"seventeen":"/java"}})", invalid},
        {R"({"jvmArgs":[],"jvmArgs":[]})", "duplicate field `jvmArgs`"},
        {R"({"cacheRetentionDays":14})", "Choose a supported retention period"},
        {R"({"memoryMinMb":4096,"memoryMaxMb":1024})", "Memory must satisfy"},
    };
    for (const auto& [text, message] : cases) {
        const TempDir data;
        write_file(data / "launcher-settings.json", text);
        EXPECT_THAT([&] { Settings::load(data.path()); }, FailsWith(std::string(message))) << text;
        // The user's text must survive byte for byte, so that it can still be repaired by hand.
        EXPECT_EQ(read_file(data / "launcher-settings.json"), text);
    }
    const TempDir data;
    write_file(data / "launcher-settings.json", R"({"cacheRetentionDays":14})");
    // A file that parses but breaks a rule must not be reported with the general message, which
    // would hide the setting to correct.
    EXPECT_THAT([&] { Settings::load(data.path()); },
                ::testing::Not(FailsWith(std::string(invalid))));
}

TEST(Settings, AnUnreadableOrRedirectedFileIsNotTouched) {
    const TempDir data;
    // A directory stands where the file should be, and its child shows whether loading removed or
    // replaced it.
    fs::create_directories(data / "launcher-settings.json" / "inside");
    EXPECT_THAT([&] { Settings::load(data.path()); }, FailsWith("directory"));
    EXPECT_TRUE(fs::exists(data / "launcher-settings.json" / "inside"));

    const TempDir linked;
    write_file(linked / "elsewhere.json", R"({"updateChannel":"stable"})");
    // The link points to valid settings, so a refusal can only come from the link itself. The text
    // read at the end shows that saving did not write through it.
    fs::create_symlink(linked / "elsewhere.json", linked / "launcher-settings.json");
    EXPECT_THAT([&] { Settings::load(linked.path()); },
                FailsWith("Symlinks are not allowed in managed paths"));
    EXPECT_THAT([&] { Settings::defaults().save(linked.path()); },
                FailsWith("Symlinks are not allowed in managed paths"));
    EXPECT_EQ(read_file(linked / "elsewhere.json"), R"({"updateChannel":"stable"})");
}

TEST(Settings, ApplyGivesAnInstanceTheDefaultsAndNothingElse) {
    auto settings = Settings::defaults();
    settings.memory_mode = model::MemoryMode::custom;
    settings.memory_min_mb = 1024;
    settings.memory_max_mb = 3072;
    settings.window = {800, 600, true};
    settings.java_overrides = {{21, "/java21"}};
    settings.jvm_args = {"-Da=1"};
    model::Instance instance("Mine", "/games/mine");
    instance.preset_jvm_args = {"-Dpreset=1"};
    instance.recommended_memory_mb = 4096;
    // Copied before apply runs, so the preset options and the recommended memory have to come
    // through unchanged. The launcher's own JVM options go into the user list, not the preset one.
    auto expected = instance;
    expected.memory_mode = model::MemoryMode::custom;
    expected.memory_min_mb = 1024;
    expected.memory_max_mb = 3072;
    expected.window = model::WindowConfig{800, 600, true};
    expected.java_overrides = {{21, "/java21"}};
    expected.user_jvm_args = {"-Da=1"};
    settings.apply(instance);
    EXPECT_EQ(instance, expected);
}

} // namespace
} // namespace orvane_core::settings
