#include "session/live_logs.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace orvane_core::live_logs {

using orvane::errno_error;

Journal Journal::create(const std::filesystem::path& folder) {
    const auto where = folder.empty() ? std::filesystem::temp_directory_path() : folder;
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw errno_error("Could not create the live log");
    Journal journal;
    journal.file_ = orvane::UniqueFd(fd);
    return journal;
}

void Journal::append(const process::LogMessage& message) {
    const auto record = orvane::json::write(message);
    std::size_t done = 0;
    while (done < record.size()) {
        const auto written = ::pwrite(file_.get(), record.data() + done, record.size() - done,
                                      static_cast<off_t>(size_ + done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw errno_error("Could not write the live log");
        done += static_cast<std::size_t>(written);
    }
    spans_.push_back({size_, static_cast<std::uint32_t>(record.size())});
    size_ += record.size();
}

std::vector<process::LogMessage> Journal::read(std::uint64_t start, std::uint64_t end) const {
    std::vector<process::LogMessage> messages;
    if (start >= end) return messages;
    const auto first = spans_[start].offset;
    const auto last = spans_[end - 1].offset + spans_[end - 1].length;
    std::string bytes(last - first, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto count = ::pread(file_.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(first + done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw errno_error("Could not read the live log");
        done += static_cast<std::size_t>(count);
    }
    messages.reserve(end - start);
    for (auto i = start; i < end; ++i) {
        const std::string_view record(bytes.data() + (spans_[i].offset - first), spans_[i].length);
        messages.push_back(orvane::json::parse<process::LogMessage>(record));
    }
    return messages;
}

} // namespace orvane_core::live_logs
