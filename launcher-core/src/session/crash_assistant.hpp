#pragma once

#include <filesystem>

namespace orvane_core::crash_assistant {

/// The folder, inside a game directory, of the crash assistant that some modpacks ship; it
/// offers help when the game ends unexpectedly.
inline constexpr const char* folder_name = "crash_assistant";
/// The file that tells it the launcher stopped the game on purpose, so no help is offered.
inline constexpr const char* signal_name = "launcher-stop-requested";

/// Writes the signal file when the game directory has the crash assistant's folder. Returns
/// false, after printing the reason, when it could not be written; a stop goes on regardless.
bool signal_requested_stop(const std::filesystem::path& game_directory) noexcept;

} // namespace orvane_core::crash_assistant
