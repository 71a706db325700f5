/*
 * Answers with fixed Linux names and paths, except for the release report, which is read from the
 * running system on each call.
 */
#include "platform/system.hpp"

#include "support/text.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace orvane::platform {

std::string_view game_os_name() {
    return "linux";
}

std::string_view adoptium_os_name() {
    return "linux";
}

std::vector<JavaFolder> java_folders() {
    return {{"/usr/lib/jvm", "bin/java"}};
}

std::string_view jvm_library_name() {
    return "libjvm.so";
}

std::optional<std::string> release_report() {
    std::ifstream file("/etc/os-release", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const auto report = text.str();
    const auto distribution = trim(report);
    struct utsname kernel {};
    // Copying through rdbuf leaves the stream's own state alone, so `!file` still tells of a
    // failed open; a blank file is caught by the empty check.
    if (!file || distribution.empty() || ::uname(&kernel) != 0) return std::nullopt;
    return utf8_lossy(std::string(distribution) + "\n" + kernel.release);
}

} // namespace orvane::platform
