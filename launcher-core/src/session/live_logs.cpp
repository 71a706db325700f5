/*
 * Keeps a growing list of log messages as JSON records in an unnamed temporary file, with the
 * newest bytes still in memory. `append` serialises into `unwritten_` and notes where the record
 * starts; `flush` moves the batch to the file; `read` joins both places. Offsets count over the
 * whole stream, so `size_ - unwritten_.size()` is always the length already in the file.
 */
#include "session/live_logs.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace orvane_core::live_logs {

using orvane::errno_error;

Journal Journal::create(const std::filesystem::path& folder) {
    const auto where = folder.empty() ? std::filesystem::temp_directory_path() : folder;
    // `O_TMPFILE` gives the file no name in the folder, so the system frees it once its last
    // descriptor is closed.
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw errno_error("Could not create the live log");
    Journal journal;
    journal.file_ = orvane::UniqueFd(fd);
    return journal;
}

void Journal::append(const process::LogMessage& message) {
    const auto before = unwritten_.size();
    orvane::json::write(message, unwritten_);
    // The record starts at the old total. Records of 10 and 20 bytes give starts 0 and 10 and a
    // size of 30.
    starts_.push_back(size_);
    size_ += unwritten_.size() - before;
    if (unwritten_.size() >= write_batch) flush();
}

std::uint64_t Journal::end_of(std::uint64_t index) const {
    // A record ends where the next one starts; the last ends at `size_`.
    return index + 1 < starts_.size() ? starts_[index + 1] : size_;
}

void Journal::flush() {
    const auto written = size_ - unwritten_.size();
    std::size_t done = 0;
    while (done < unwritten_.size()) {
        const auto count = ::pwrite(file_.get(), unwritten_.data() + done, unwritten_.size() - done,
                                    static_cast<off_t>(written + done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw errno_error("Could not write the live log");
        done += static_cast<std::size_t>(count);
    }
    // Reached only when everything is written. After a failure the batch stays, and the next flush
    // writes the same bytes to the same offsets.
    unwritten_.clear();
}

std::vector<process::LogMessage> Journal::read(std::uint64_t start, std::uint64_t end) const {
    std::vector<process::LogMessage> messages;
    if (start >= end) return messages;
    // Indexes are not checked: `end` must not exceed the number of appended messages.
    const auto first = starts_[start];
    const auto last = end_of(end - 1);
    const auto written = size_ - unwritten_.size();
    std::string bytes(last - first, '\0');
    // With 100 bytes in the file and a range from 80 to 130, 20 bytes come from the file and the
    // copy below adds 30 from memory.
    const auto from_file = first < written ? std::min(last, written) - first : 0;
    std::size_t done = 0;
    while (done < from_file) {
        const auto count = ::pread(file_.get(), bytes.data() + done, from_file - done,
                                   static_cast<off_t>(first + done));
        if (count < 0 && errno == EINTR) continue;
        // A zero count is an error too, because these bytes were already written and the file
        // cannot end before them.
        if (count <= 0) throw errno_error("Could not read the live log");
        done += static_cast<std::size_t>(count);
    }
    if (last > written) {
        const auto begin = std::max(first, written);
        unwritten_.copy(bytes.data() + (begin - first), last - begin, begin - written);
    }
    messages.reserve(end - start);
    for (auto i = start; i < end; ++i) {
        const std::string_view record(bytes.data() + (starts_[i] - first), end_of(i) - starts_[i]);
        messages.push_back(orvane::json::parse<process::LogMessage>(record));
    }
    return messages;
}

} // namespace orvane_core::live_logs
