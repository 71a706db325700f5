#pragma once

#include "session/log_message.hpp"
#include "support/subprocess.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::live_logs {

/// A page of a live log, as the log view reads it.
struct Page {
    std::uint64_t session = 0;
    std::uint64_t next = 0;
    std::uint64_t total = 0;
    std::vector<process::LogMessage> messages;
};
BOOST_DESCRIBE_STRUCT(Page, (), (session, next, total, messages))

/// The most messages one page carries.
inline constexpr std::uint64_t page_size = 1024;

/// Every message of one game session, kept in an unlinked temporary file so that a long session
/// costs no memory and leaves nothing behind. Messages are stored as they are given (already
/// redacted). Not thread-safe: the process manager guards it.
class Journal {
public:
    /// Creates the journal's file in `folder` (the system's temporary folder by default).
    static Journal create(const std::filesystem::path& folder = {});

    void append(const process::LogMessage& message);
    std::uint64_t total() const noexcept { return starts_.size(); }
    /// The messages from `start` up to, not including, `end` (both within `total()`).
    std::vector<process::LogMessage> read(std::uint64_t start, std::uint64_t end) const;

private:
    /// Records are written to the file in batches of about this many bytes; the newest ones are
    /// read from memory until then.
    static constexpr std::size_t write_batch = 64 * 1024;

    void flush();
    std::uint64_t end_of(std::uint64_t index) const;

    orvane::UniqueFd file_;
    std::uint64_t size_ = 0;
    std::string unwritten_; // the last records, from offset size_ - unwritten_.size()
    /// Where each record begins in the file; a record ends where the next begins. Eight bytes
    /// a message are all the memory that a long session costs.
    std::vector<std::uint64_t> starts_;
};

} // namespace orvane_core::live_logs
