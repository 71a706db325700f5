#pragma once

// The records that the install pipeline hands to the process manager: the platform the game
// runs on, the Java runtime that starts it and the launch plan itself.

#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::metadata {

/// The platform against which version rules are evaluated: the one of the selected Java.
struct Platform {
    std::string os;      // as version rules spell it: "linux" here
    std::string arch;    // "x86_64" for the host; a runtime's record carries its own
    std::string version; // the operating-system version the runtime reports; empty for the host

    /// "linux", "x86_64" and an empty version. Nothing is asked of the system: Java
    /// inspection replaces the architecture and version with the runtime's own report.
    static Platform host();

    bool operator==(const Platform&) const = default;
};
BOOST_DESCRIBE_STRUCT(Platform, (), (os, arch, version))

} // namespace orvane_core::metadata

namespace orvane_core::java {

/// An inspected runtime.
struct Java {
    /// The executable to start.
    std::filesystem::path path;
    /// The feature release: 8 for Java 8, 21 for Java 21.
    std::uint32_t major = 0;
    /// The game's system name, the runtime's architecture and its report of the system version.
    metadata::Platform platform;
    bool operator==(const Java&) const = default;
};
BOOST_DESCRIBE_STRUCT(Java, (), (path, major, platform))

} // namespace orvane_core::java

namespace orvane_core::install {

/// The launch plan. Its arguments still hold the account placeholders ("${auth_access_token}"
/// and five more), which the process side fills in; it never holds an account's secrets.
struct Prepared {
    java::Java java;
    std::filesystem::path directory; // the game directory, the game's working directory
    std::vector<std::string> args;   // JVM arguments, main class, game and window arguments
    std::string game_version;
    std::string main_class;

    /// A copy whose arguments show "<account>" in place of every account placeholder.
    Prepared redacted() const;

    bool operator==(const Prepared&) const = default;
};
BOOST_DESCRIBE_STRUCT(Prepared, (), (java, directory, args, game_version, main_class))

} // namespace orvane_core::install
