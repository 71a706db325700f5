/*
 * Builds a shell script that passes for a Java runtime. When started, it adds a line to a counter
 * file and prints the property listing taken from FakeReport, so a test can choose what a Java
 * check sees and use starts_of to learn how often the script ran.
 */
#pragma once

#include "tests/testing/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace orvane_core::testing {

/// What a stand-in Java runtime reports of itself.
struct FakeReport {
    std::string version = "21.0.5";
    std::string arch = "amd64";
    std::string os_version = "6.1.0";
    bool with_library = true; // lib/server/libjvm.so under the home
};

namespace fs = std::filesystem;

inline std::string fake_java_script(const fs::path& home, const FakeReport& report) {
    // For /t/jdk this is /t/jdk.starts, beside the home and not in it; starts_of has to build the
    // same name.
    const auto counter = (home.parent_path() / (home.filename().string() + ".starts")).string();
    // The values enter the script unescaped, so they must not contain quotes, dollar signs or
    // backticks. The listing goes to stderr, where Java prints its settings.
    return "#!/bin/sh\n"
           "echo x >> '" +
           counter +
           "'\n"
           "cat >&2 <<END\n"
           "Property settings:\n"
           "    java.version.date = 2024-10-15\n"
           "    java.home = " +
           home.string() +
           "\n"
           "    java.version = " +
           report.version +
           "\n"
           "    os.arch = " +
           report.arch +
           "\n"
           "    os.version = " +
           report.os_version +
           "\n"
           "END\n";
}

inline fs::path make_fake_java(const fs::path& home, const FakeReport& report = {}) {
    const auto java = home / "bin/java";
    orvane::testing::write_file(java, fake_java_script(home, report));
    // Without the execute bit the script could not be started.
    fs::permissions(java, fs::perms::owner_all);
    if (report.with_library) orvane::testing::write_file(home / "lib/server/libjvm.so", "elf");
    return java;
}

inline int starts_of(const fs::path& home) {
    // If the runtime never ran there is no file, the first getline fails and the count is 0.
    std::ifstream in(home.parent_path() / (home.filename().string() + ".starts"));
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

} // namespace orvane_core::testing
