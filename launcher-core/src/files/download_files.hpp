#pragma once

// The file writes of downloads, the metadata cache and the receipt file: a temporary file in
// the target's folder that becomes the target by one rename, and the symbolic-link check of
// managed paths.

#include <filesystem>
#include <string_view>

namespace orvane_core::download_files {

/// A file named ".tmp" and 6 random letters or digits, mode 0600, in a given folder; removed
/// when destroyed unless it has been renamed into place.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& folder);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(std::string_view bytes);
    /// Flushes the data to storage.
    void sync();
    /// The file's length as the system sees it.
    std::uint64_t size() const;
    /// Renames the file over `target`; afterwards it is no longer removed.
    void commit(const std::filesystem::path& target);
    /// Renames the file to `target` unless something exists there: false then, and the file
    /// stays temporary. Other failures are the system error.
    bool commit_new(const std::filesystem::path& target);
    /// Makes the file read-only for everybody (mode 0444).
    void set_read_only();
    int descriptor() const { return fd_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

/// Writes `bytes` to `path` through a synced temporary file and a rename, creating the parent
/// folders first. Fails with "No parent directory" for a path without one.
void atomic_write(const std::filesystem::path& path, std::string_view bytes);

/// Fails with "Symlinks are not allowed in managed paths: {}" naming the first of the path and
/// its ancestors that is a symbolic link; parts that do not exist are passed over.
void reject_symlinks(const std::filesystem::path& path);

} // namespace orvane_core::download_files
