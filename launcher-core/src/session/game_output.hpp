#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_core::process {

/// The longest message kept; a longer one is cut at a character boundary.
inline constexpr std::size_t max_message_bytes = 64 * 1024;

/// Makes one line or event of the game's output fit for the log: invalid UTF-8 replaced, the
/// session's token (when not empty) redacted, then cut at `max_message_bytes`.
std::string clean_message(std::string_view text, std::string_view token);

/// Turns the game's output, line by line, into messages. Its XML log events, which span several
/// lines, become one message each: "[12:00:01] [Render thread/INFO]: text", the time in local
/// time; other lines stay as they are.
class OutputFolder {
public:
    /// The message that `line` completes, if any.
    std::optional<std::string> line(std::string_view line);
    /// What is left at the end of the output (an unfinished event, as raw text).
    std::optional<std::string> finish();

private:
    std::string event_;
    bool in_event_ = false;
};

} // namespace orvane_core::process
