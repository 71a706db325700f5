#pragma once

// Reading zip archives and unpacking gzip-compressed tar archives.
//
// The zip reader only reads: where an entry goes, and whether it may go there at all, is the
// caller's decision. The tar unpacker writes a whole archive into one folder and never writes
// outside it.

#include "support/error.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane::archive {

/// One entry of a zip archive, as its central directory records it.
struct ZipEntry {
    std::string name;
    /// The permission and type bits, when the archive was made on a Unix system and says so.
    std::optional<mode_t> unix_mode;

    bool is_directory() const { return name.ends_with('/'); }
    bool is_symlink() const { return unix_mode && S_ISLNK(*unix_mode); }
};

/// An entry whose decompressed bytes pass the limit its reader set.
class EntryTooLarge : public Error {
public:
    EntryTooLarge() : Error("The archive entry is too large") {}
};

/// A zip archive open for reading.
class ZipReader {
public:
    /// Opens the file (a failure is the system's error) and reads its central directory (a
    /// failure is "The file is not a readable zip archive", the zip reader's error its cause).
    explicit ZipReader(const std::filesystem::path& file);
    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    std::size_t size() const;
    ZipEntry entry(std::size_t index) const;
    /// Writes the decompressed bytes of the entry to the open descriptor.
    void copy_to(std::size_t index, int descriptor) const;
    /// Writes at most `limit` decompressed bytes of the entry and says how many it wrote; the
    /// rest of the entry is never read.
    std::uint64_t copy_at_most(std::size_t index, int descriptor, std::uint64_t limit) const;
    /// The index of the entry called `name`; nothing when there is none.
    std::optional<std::size_t> find(const std::string& name) const;
    /// The decompressed bytes of the entry; fails with `EntryTooLarge` once they pass `limit`.
    std::string read(std::size_t index, std::size_t limit) const;
    /// The uncompressed size the archive declares for the entry.
    std::uint64_t declared_size(std::size_t index) const;
    /// True when the entry can be opened for reading (no password, a known method).
    bool opens(std::size_t index) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

/// The most that unpacking one archive may write: its entries, and the decompressed bytes of all
/// of them together.
struct UnpackLimits {
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
};

/// Counts what an unpacking writes against its limits, failing before either is passed.
class UnpackBudget {
public:
    explicit UnpackBudget(UnpackLimits limits) : limits_(limits) {}
    /// Counts `count` more entries: "The archive has too many entries" past the limit.
    void add_entries(std::size_t count);
    /// Counts `count` more bytes: "The archive unpacks to too many bytes" past the limit.
    void add_bytes(std::uint64_t count);

private:
    UnpackLimits limits_;
    std::size_t entries_ = 0;
    std::uint64_t bytes_ = 0;
};

/// Unpacks every entry of a gzip-compressed tar archive into `destination`, which must exist,
/// within `limits` (entries skipped count too; an entry is refused before any of it is written
/// when its recorded size passes the limit).
///
/// Permission bits are the lowest nine of each entry's mode, modification times are restored,
/// existing files are replaced, owners and extended attributes are not restored, and symbolic
/// and hard links are made as recorded. An entry whose path holds a ".." component is skipped
/// and a leading "/" is dropped. Nothing is written outside `destination`: an entry that would
/// be (through a link unpacked earlier, or a hard link to a path outside) fails the unpacking,
/// and so does a damaged entry header.
void extract_tar_gz(const std::filesystem::path& file, const std::filesystem::path& destination,
                    UnpackLimits limits);

} // namespace orvane::archive
