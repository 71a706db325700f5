#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace orvane_core::local_cache {

/// Satisfies downloads below "libraries", "versions" and "assets" of the game file root by
/// copying a verified file from the same place in the official game folder, which is only read.
/// Copies share the counters, so they count over every worker of one installation.
class LocalCache {
public:
    LocalCache(std::filesystem::path source, std::filesystem::path target);

    /// The official game folder ("~/.minecraft") for `target`; nothing when `HOME` is unset or
    /// not absolute. Whether the folder exists is not checked.
    static std::optional<LocalCache> minecraft(const std::filesystem::path& target);

    /// Copies the file for `destination` when the official folder has one with `checksum`
    /// (40 or 64 hex digits, already checked) and, when given, `size`: true when copied, false
    /// when the folder cannot supply it. Failures on this launcher's side are errors.
    bool copy(const std::filesystem::path& destination, std::string_view checksum,
              std::optional<std::uint64_t> size) const;

    const std::filesystem::path& source() const { return source_; }
    const std::filesystem::path& target() const { return target_; }
    /// Files copied so far.
    std::uint64_t files() const { return files_->load(); }
    /// Bytes copied so far.
    std::uint64_t bytes() const { return bytes_->load(); }

private:
    std::filesystem::path source_;
    std::filesystem::path target_;
    std::shared_ptr<std::atomic<std::uint64_t>> files_;
    std::shared_ptr<std::atomic<std::uint64_t>> bytes_;
};

} // namespace orvane_core::local_cache
