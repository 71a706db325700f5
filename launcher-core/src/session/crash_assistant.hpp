#pragma once

#include "support/time.hpp"

#include <cstdint>
#include <filesystem>

namespace orvane_core::crash_assistant {

/// The folder, inside a game directory, of the crash assistant that some modpacks ship; it
/// offers help when the game ends unexpectedly.
inline constexpr const char* folder = "local/crash_assistant";

/// The file that tells the crash assistant that the game with process id `pid` was stopped on
/// purpose: "normal_stop_pid{pid}.tmp" in its folder. Only its existence counts.
std::filesystem::path signal_file(const std::filesystem::path& game_directory, std::uint32_t pid);

/// Writes the signal file, holding `now` in Unix milliseconds, when the game directory has the
/// crash assistant's folder; call it before killing the game. Returns false, after printing the
/// reason, when it could not be written: the stop goes on regardless.
bool signal_requested_stop(const std::filesystem::path& game_directory, std::uint32_t pid,
                           orvane::SystemTime now) noexcept;

} // namespace orvane_core::crash_assistant
