#pragma once

// Sharing a game log: the end of a saved or live log, redacted, uploaded to the public
// log-paste service, which answers the link under which it shows the log.

#include "model/instance.hpp"
#include "session/process.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>

namespace orvane_core::logs {

/// The live journal of one game session of the instance.
struct LiveSource {
    std::uint64_t session = 0;
};
BOOST_DESCRIBE_STRUCT(LiveSource, (), (session))

/// A saved log file of the instance's "logs" folder.
struct SavedSource {
    std::string name;
};
BOOST_DESCRIBE_STRUCT(SavedSource, (), (name))

/// Which log to share, written {"live": {"session": 3}} or {"saved": {"name": "latest.log"}}.
using LogSource = std::variant<LiveSource, SavedSource>;

/// What the paste service keeps of a log; it cuts the rest.
inline constexpr std::size_t max_shared_lines = 25'000;
inline constexpr std::size_t max_shared_bytes = 10 * 1024 * 1024;
inline constexpr std::chrono::seconds upload_limit{30};

/// The end of a log that fits the paste service, gathered from its last line backwards: at
/// most `max_shared_lines` lines and `max_shared_bytes` bytes, counting one line feed between
/// lines. Each line is redacted as it is taken.
class SharedTail {
public:
    /// Puts `line` before the lines taken so far; false, taking nothing, once it does not fit.
    bool prepend(std::string_view line);
    bool full() const noexcept { return full_; }
    /// The lines joined by line feeds; fails with "This log is empty" when that is nothing but
    /// white space.
    std::string text() const;

private:
    std::deque<std::string> lines_;
    std::size_t bytes_ = 0;
    bool full_ = false;
};

/// Uploads `text` as a log of "Project Orvane" and returns its link. Fails, naming the service,
/// when it cannot be reached, does not accept the log, answers unreadably or names no link (an
/// identifier of ASCII letters and digits). The deletion token in its answer is discarded.
std::string upload(const orvane::http::Client& client, std::string_view text);

/// Shares the end of the instance's log: a saved file read as `read_text` reads it, or the
/// messages of the live session, which must stay the instance's current one ("The live log
/// session has changed"). Fails with "This log is empty" and with the upload's failures.
std::string share(const orvane::http::Client& client, const process::Processes& processes,
                  const model::Instance& instance, const LogSource& source);

} // namespace orvane_core::logs

namespace orvane::json {

/// Tagged by its one key, as the interface sends it.
template <>
struct Codec<orvane_core::logs::LogSource> {
    static orvane_core::logs::LogSource read(const Value& value);
    static Value write(const orvane_core::logs::LogSource& source);
};

} // namespace orvane::json
