#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the game and the Java runtimes call this operating system.
namespace orvane::platform {

/// The system's name in the game's version rules and natives: "linux".
std::string_view game_os_name();
/// The system's name in the Adoptium API's `os` query key.
std::string_view adoptium_os_name();

/// A folder whose every entry may hold a Java runtime, and where its executable lies inside.
struct JavaFolder {
    std::filesystem::path folder;
    std::filesystem::path executable;
};
/// The system's folders of installed Java runtimes, in search order.
std::vector<JavaFolder> java_folders();
/// The file name of the Java virtual machine's shared library: "libjvm.so".
std::string_view jvm_library_name();

/// The release of the system as it reports itself (the distribution's os-release text and the
/// kernel release), trimmed; nothing when either cannot be read. A system update changes it.
std::optional<std::string> release_report();

} // namespace orvane::platform
