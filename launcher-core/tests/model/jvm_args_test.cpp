/*
 * Pins how an instance's JVM options become the extra arguments of a launch, and which options may
 * be set at all. The helper fills an Instance with preset and user options and runs extra_jvm_args
 * on it, so the merge cases differ only in those two lists. The remaining cases call
 * validate_jvm_arg and arg_key directly. The keys expected from arg_key agree with the merge
 * results: options with equal keys collapse into one, the others stand side by side.
 */
#include "model/instance.hpp"
#include "model/jvm_args.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::model {
namespace {

using orvane::testing::FailsWith;
using ::testing::ElementsAre;
using Args = std::vector<std::string>;

std::vector<std::string> merged(Args presets, Args user) {
    Instance instance("Args", "/games/args");
    instance.preset_jvm_args = std::move(presets);
    instance.user_jvm_args = std::move(user);
    return extra_jvm_args(instance);
}

TEST(ExtraJvmArgs, LaterOptionsOverrideEarlierOnesWithTheSameKey) {
    EXPECT_THAT(merged({"-XX:+UseG1GC", "-Dfoo=1"}, {"-Dfoo=2"}),
                ElementsAre("-XX:+UseG1GC", "-Dfoo=2", "-Xms512M", "-Xmx2048M"));
    // The surviving option takes the place of the later one: -Dfoo=1 is dropped from the front, so
    // -Dbar=1 moves ahead of -Dfoo=2.
    EXPECT_THAT(merged({"-Dfoo=1", "-Dbar=1"}, {"-Dfoo=2"}),
                ElementsAre("-Dbar=1", "-Dfoo=2", "-Xms512M", "-Xmx2048M"));
    EXPECT_THAT(merged({"-Dfoo=1", "-Dfoo=2"}, {}),
                ElementsAre("-Dfoo=2", "-Xms512M", "-Xmx2048M"));
    // The key of -Xss includes its value, so 1M and 2M count as different options and both stay,
    // the user's last.
    EXPECT_THAT(merged({"-Xss1M"}, {"-Xss2M"}),
                ElementsAre("-Xss1M", "-Xss2M", "-Xms512M", "-Xmx2048M"));
    EXPECT_THAT(merged({"-XX:+UseG1GC"}, {"-XX:-UseG1GC"}),
                ElementsAre("-XX:-UseG1GC", "-Xms512M", "-Xmx2048M"));
    // The heap limits come from the instance's memory fields and close the list even when no
    // option is given.
    EXPECT_THAT(merged({}, {}), ElementsAre("-Xms512M", "-Xmx2048M"));
}

TEST(ExtraJvmArgs, KeepsEveryAddOption) {
    // An --add option is keyed by its whole text. The java.util and java.lang entries therefore
    // both stay, and only the exact repeat of java.lang collapses into the later one.
    EXPECT_THAT(merged({"--add-opens=java.base/java.lang=ALL-UNNAMED"},
                       {"--add-opens=java.base/java.util=ALL-UNNAMED",
                        "--add-opens=java.base/java.lang=ALL-UNNAMED"}),
                ElementsAre("--add-opens=java.base/java.util=ALL-UNNAMED",
                            "--add-opens=java.base/java.lang=ALL-UNNAMED", "-Xms512M",
                            "-Xmx2048M"));
}

TEST(ExtraJvmArgs, RefusesTwoGarbageCollectorsAndInvalidInstances) {
    EXPECT_THAT([] { merged({"-XX:+UseZGC"}, {"-XX:+UseG1GC"}); },
                FailsWith("Multiple garbage collectors selected; remove the conflicting preset or "
                          "user JVM option"));
    // The same collector named twice is one key and no conflict.
    EXPECT_NO_THROW(merged({"-XX:+UseZGC", "-Dx"}, {"-XX:+UseZGC"}));
    EXPECT_THAT([] { merged({}, {"-jar"}); },
                FailsWith("Launcher-managed JVM option is not allowed: -jar"));
}

TEST(ValidateJvmArg, AcceptsOnlySingleOptionsThePlayerMaySet) {
    for (const auto* argument :
         {"-Duser.home=/tmp", "-D", "-Dflag", "-XX:+UseG1GC", "-Xlog:gc", "-ea", "-da:com.example",
          "-verbose:gc", "--add-opens=java.base/java.lang=ALL-UNNAMED", "-Dname=a b", "-XX:Flags"})
        EXPECT_NO_THROW(validate_jvm_arg(argument)) << argument;

    // The explicit length of 5 keeps the NUL inside the view; a plain literal would end at "-Da"
    // and be accepted.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"", "Each JVM argument must be a single option, one per line"},
        {"@args.txt", "Each JVM argument must be a single option, one per line"},
        {"-Da\nb", "Each JVM argument must be a single option, one per line"},
        {std::string_view("-Da\0b", 5), "Each JVM argument must be a single option, one per line"},
        {"-XX:Flags=/tmp/flags", "External JVM flag files are not supported"},
    };
    for (const auto& [argument, message] : refused) {
        EXPECT_THAT([&] { validate_jvm_arg(argument); }, FailsWith(std::string(message)))
            << argument;
    }
    // The two -D entries show that the general permission for -D has exceptions for properties the
    // launcher sets itself.
    for (const auto* argument :
         {"-Xmx4G", "-XX:MaxRAMPercentage=75", "--module-path=mods", "-mx512m",
          "-Dlog4j2.formatMsgNoLookups=true", "-Duser.dir=/tmp", "-cp", "-jar", "-Xmn1G"}) {
        EXPECT_THAT(
            [&] { validate_jvm_arg(argument); },
            FailsWith("Launcher-managed JVM option is not allowed: " + std::string(argument)));
    }
    // A bare --add-opens fails because the form needs "=value" in the same argument.
    for (const auto* argument :
         {"-", "-server", "-esa", "-javaagent:agent.jar", "--add-opens", "--enable-preview"}) {
        EXPECT_THAT([&] { validate_jvm_arg(argument); },
                    FailsWith("Unsupported JVM option; use -D, -X, -XX or --add-…=value"))
            << argument;
    }
}

TEST(ArgKey, NamesTheOptionAnArgumentSets) {
    // The sign is left out of the key, so switching a flag off replaces switching it on.
    EXPECT_EQ(arg_key("-XX:+UseG1GC"), "-XX:UseG1GC");
    EXPECT_EQ(arg_key("-XX:-UseG1GC"), "-XX:UseG1GC");
    EXPECT_EQ(arg_key("-Dfoo=1"), "-Dfoo");
    EXPECT_EQ(arg_key("-Xss1M"), "-Xss1M");
    EXPECT_EQ(arg_key("--add-exports=a/b=c"), "--add-exports=a/b=c");
}

} // namespace
} // namespace orvane_core::model
