/*
 * Checks single JVM options and merges an instance's preset and player options into one list.
 * Validation comes first, so the merge handles only permitted options; arg_key then decides which
 * of them replace each other, and the heap limits are appended last.
 */
#include "model/jvm_args.hpp"

#include "model/instance.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace orvane_core::model {

using orvane::Error;
using namespace std::string_view_literals;

namespace {

// These match as prefixes, so "-XX:MaxRAM" also covers "-XX:MaxRAMPercentage=50" and "-Xmx" covers
// "-Xmx4G".
constexpr std::array managed_prefixes{
    "-Xmx"sv,
    "-Xms"sv,
    "-Xmn"sv,
    "-XX:MaxHeapSize"sv,
    "-XX:InitialHeapSize"sv,
    "-XX:MaxRAM"sv,
    "-XX:MinRAM"sv,
    "-XX:InitialRAM"sv,
    "-XX:RAMPercentage"sv,
    "-cp"sv,
    "-classpath"sv,
    "--class-path"sv,
    "-jar"sv,
    "--module"sv,
    "-m"sv,
    "-Djava.library.path"sv,
    "-Dorg.lwjgl.librarypath"sv,
    "-Djava.class.path"sv,
    "-Dlog4j.configurationFile"sv,
    "-Dlog4j2."sv,
    "-Dlog4j."sv,
    "-Duser.dir"sv,
};

constexpr std::array accepted_prefixes{"-D"sv, "-X"sv, "-ea"sv, "-da"sv, "-verbose"sv};

constexpr std::array garbage_collectors{
    "-XX:+UseG1GC"sv,     "-XX:+UseZGC"sv,          "-XX:+UseParallelGC"sv,
    "-XX:+UseSerialGC"sv, "-XX:+UseShenandoahGC"sv, "-XX:+UseConcMarkSweepGC"sv,
};

constexpr std::string_view add_option = "--add-";

bool starts_with_any(std::string_view argument, std::span<const std::string_view> prefixes) {
    return std::ranges::any_of(
        prefixes, [&](std::string_view prefix) { return argument.starts_with(prefix); });
}

bool accepted(std::string_view argument) {
    if (starts_with_any(argument, accepted_prefixes)) return true;
    // The search for "=" starts after "--add-": "--add-opens=java.base/java.lang=ALL-UNNAMED" is
    // accepted, a bare "--add-opens" is not.
    return argument.starts_with(add_option) &&
           argument.find('=', add_option.size()) != std::string_view::npos;
}

} // namespace

void validate_jvm_arg(std::string_view argument) {
    // The explicit length 3 keeps the leading NUL in the search set; without it the literal would
    // end there and be empty. An empty argument fails the dash test.
    if (argument.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos ||
        !argument.starts_with('-'))
        throw Error("Each JVM argument must be a single option, one per line");
    // This test and the next must precede the general one, whose "-X" prefix would accept "-Xmx4G"
    // and "-XX:Flags=" alike.
    if (starts_with_any(argument, managed_prefixes))
        throw Error(fmt::format("Launcher-managed JVM option is not allowed: {}", argument));
    if (argument.starts_with("-XX:Flags="))
        throw Error("External JVM flag files are not supported");
    if (!accepted(argument))
        throw Error("Unsupported JVM option; use -D, -X, -XX or --add-…=value");
}

std::string arg_key(std::string_view argument) {
    if (argument.size() > 4 && (argument.starts_with("-XX:+") || argument.starts_with("-XX:-")))
        return "-XX:" + std::string(argument.substr(5));
    if (argument.starts_with(add_option)) return std::string(argument);
    // Without "=", find returns npos and the whole argument becomes the key.
    return std::string(argument.substr(0, argument.find('=')));
}

std::vector<std::string> extra_jvm_args(const Instance& instance) {
    instance.validate();
    std::vector<std::string> merged;
    const auto add = [&](const std::string& argument) {
        const auto key = arg_key(argument);
        // Removing the earlier entry before appending moves the option to its last place:
        // "-Dfoo=1", "-Dbar", "-Dfoo=2" becomes "-Dbar", "-Dfoo=2".
        std::erase_if(merged, [&](const std::string& kept) { return arg_key(kept) == key; });
        merged.push_back(argument);
    };
    std::ranges::for_each(instance.preset_jvm_args, add);
    std::ranges::for_each(instance.user_jvm_args, add);
    // Counted after merging, so a player's "-XX:-UseG1GC" first replaces a preset "-XX:+UseG1GC",
    // and adding "-XX:+UseZGC" then leaves one collector.
    const auto collectors = std::ranges::count_if(garbage_collectors, [&](std::string_view flag) {
        return std::ranges::find(merged, flag) != merged.end();
    });
    if (collectors > 1)
        throw Error("Multiple garbage collectors selected; remove the conflicting preset or user "
                    "JVM option");
    // Validation has already refused "-Xms" and "-Xmx" among the options, so these cannot be
    // duplicates.
    merged.push_back(fmt::format("-Xms{}M", instance.memory_min_mb));
    merged.push_back(fmt::format("-Xmx{}M", instance.memory_max_mb));
    return merged;
}

} // namespace orvane_core::model
