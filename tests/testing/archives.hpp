#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

/// One entry of an archive that a test makes.
struct Entry {
    enum class Kind { file, directory, symlink, hardlink };
    std::string name;
    std::string content; // a file's bytes, or a link's target
    Kind kind = Kind::file;
    mode_t mode = 0644;
};

Entry file_entry(std::string name, std::string content, mode_t mode = 0644);
Entry folder_entry(std::string name, mode_t mode = 0755);
Entry link_entry(std::string name, std::string target);
Entry hardlink_entry(std::string name, std::string target);

/// Writes a zip archive holding the entries in order, with Unix modes.
void write_zip(const std::filesystem::path& file, const std::vector<Entry>& entries);
/// The bytes of a zip archive of the files, stored uncompressed and dated 1980, so that the same
/// entries always give the same bytes (and the same hashes).
std::string stored_zip(const std::vector<Entry>& files);
/// The bytes of an uncompressed tar archive holding the entries in order.
std::string tar_bytes(const std::vector<Entry>& entries);
/// The header block of a tar entry, a file called `name` that claims `size` bytes (less than
/// 8 GiB) though none follow.
std::string tar_header_claiming(const std::string& name, std::uint64_t size);
/// Writes the bytes gzip-compressed.
void write_gzip(const std::filesystem::path& file, std::string_view bytes);
/// Writes a gzip-compressed tar archive holding the entries in order.
void write_tar_gz(const std::filesystem::path& file, const std::vector<Entry>& entries);

} // namespace orvane::testing
