#pragma once

#include <filesystem>

namespace orvane_desktop::shell {

/// The path of the running executable; empty when the system cannot tell it.
std::filesystem::path running_executable();

/// Replaces the process with a fresh start of `executable`. Returns only when that fails.
void replace_process(const std::filesystem::path& executable);

} // namespace orvane_desktop::shell
