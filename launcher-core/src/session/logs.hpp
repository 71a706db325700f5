#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::logs {

/// A saved log file of a game directory's "logs" folder.
struct LogFile {
    std::string name;
    std::uint64_t modified = 0; // Unix milliseconds, 0 before 1970
};
BOOST_DESCRIBE_STRUCT(LogFile, (), (name, modified))

/// The end of a saved log, as the log view shows it.
struct SavedLog {
    std::vector<std::string> lines;
    bool truncated = false;
};
BOOST_DESCRIBE_STRUCT(SavedLog, (), (lines, truncated))

inline constexpr std::size_t max_saved_lines = 5000;
inline constexpr std::size_t max_log_bytes = 8 * 1024 * 1024;

/// The saved logs, newest first (ties by name); an absent folder has none.
std::vector<LogFile> list(const std::filesystem::path& game_directory);
/// The last `max_saved_lines` lines of a saved log, each redacted.
SavedLog read(const std::filesystem::path& game_directory, std::string_view name);
/// The whole text of a saved log, decompressed, at most `max_log_bytes`.
std::string read_text(const std::filesystem::path& game_directory, std::string_view name);

/// The lines of a log's text, split at line feeds; a carriage return before one is dropped.
std::vector<std::string_view> lines_of(std::string_view text);

/// `line` with anything shaped like a sign-in secret replaced: JSON web tokens, and the values
/// after "--accessToken", "--session", "Bearer " and "Session ID is".
std::string redact(std::string_view line);

} // namespace orvane_core::logs
