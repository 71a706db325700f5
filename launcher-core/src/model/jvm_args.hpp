#pragma once

#include <string>
#include <string_view>
#include <vector>

// The instance's own JVM options: which single option a player may give, when two options are
// the same option, and the list the launch places among the game's JVM arguments.
namespace orvane_core::model {

struct Instance;

/// Fails unless `argument` is one option the launcher lets a player set: a "-D", "-X", "-ea",
/// "-da" or "-verbose" option, or "--add-…=value", and none that the launcher manages itself.
void validate_jvm_arg(std::string_view argument);

/// The text that two options share when one overrides the other: "-XX:UseG1GC" for both
/// "-XX:+UseG1GC" and "-XX:-UseG1GC", "-Dfoo" for "-Dfoo=1". Every "--add-…" option is its own
/// key, since the JVM applies each of them.
std::string arg_key(std::string_view argument);

/// The preset options, then the player's, each key kept once at its last place, followed by
/// the heap options of the memory limits. Fails when the instance is invalid or selects more
/// than one garbage collector.
std::vector<std::string> extra_jvm_args(const Instance& instance);

} // namespace orvane_core::model
