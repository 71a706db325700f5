#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::java::detail {

/// What a finished child process wrote and how it ended.
struct Finished {
    bool succeeded = false; // exited with status 0
    std::string output;
    std::string errors;
};

/// Runs `program` with `arguments`, no input and the launcher's environment without the
/// variables that would change how a Java runtime starts, and waits until it ends, capturing
/// both its output streams. Fails with the system error when it cannot be started.
Finished run_captured(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments);

} // namespace orvane_core::java::detail
