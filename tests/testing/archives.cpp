/*
 * Makes the zip, tar and gzip archives that tests need, through libzip, libarchive and zlib or by
 * laying out the bytes by hand. Lists of Entry describe the contents, with the content field
 * doubling as a link's target. The tar builder collects its output in a string, which the header
 * forger then edits and the tar.gz writer compresses. Failures that are checked become exceptions
 * through one helper.
 */
#include "tests/testing/archives.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace orvane::testing {

Entry file_entry(std::string name, std::string content, mode_t mode) {
    return {std::move(name), std::move(content), Entry::Kind::file, mode};
}
Entry folder_entry(std::string name, mode_t mode) {
    return {std::move(name), {}, Entry::Kind::directory, mode};
}
Entry link_entry(std::string name, std::string target) {
    return {std::move(name), std::move(target), Entry::Kind::symlink, 0777};
}
Entry hardlink_entry(std::string name, std::string target) {
    // A tar hard link names another entry by its path, so the target should come earlier in the
    // list for extraction to find it.
    return {std::move(name), std::move(target), Entry::Kind::hardlink, 0644};
}

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("could not make the test archive: ") + what);
}

// Hard links take the default branch: write_zip stores one as a regular file whose bytes are the
// target's name, while tar_bytes handles them before it gets here.
mode_t type_bits(Entry::Kind kind) {
    switch (kind) {
    case Entry::Kind::directory: return S_IFDIR;
    case Entry::Kind::symlink: return S_IFLNK;
    default: return S_IFREG;
    }
}

} // namespace

void write_zip(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    int code = 0;
    // Truncating drops the entries of an archive already at this path, which ZIP_CREATE alone
    // would keep.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    check(archive != nullptr, "zip_open");
    for (const auto& entry : entries) {
        zip_int64_t index;
        if (entry.kind == Entry::Kind::directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
            // the entries must stay alive and unchanged until then.
            zip_source_t* source =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            check(source != nullptr, "zip_source_buffer");
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        check(index >= 0, zip_strerror(archive));
        // Unix modes sit in the upper 16 bits: a regular file with mode 0644 is 0x81A4, giving
        // 0x81A40000. The cast comes first so that the shift is done on an unsigned value.
        const auto attributes = static_cast<zip_uint32_t>(type_bits(entry.kind) | entry.mode) << 16;
        check(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                               ZIP_OPSYS_UNIX, attributes) == 0,
              "attributes");
    }
    // The contents are compressed and written here, so a write error appears at this call and not
    // when entries are added.
    check(zip_close(archive) == 0, "zip_close");
}

namespace {

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffff;
    for (const auto byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        // The term 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

/// Appends a little-endian number of `width` bytes.
void put(std::string& out, std::uint64_t value, int width) {
    // The lowest byte goes first: 0x1234 with width 2 appends 34, then 12. Bytes beyond the width
    // are dropped.
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::string stored_zip(const std::vector<Entry>& files) {
    constexpr std::uint32_t local_signature = 0x04034b50;
    constexpr std::uint32_t central_signature = 0x02014b50;
    constexpr std::uint32_t end_signature = 0x06054b50;
    constexpr std::uint16_t version = 20;
    // The day is in the low five bits, the month above it and the years since 1980 above that: (0
    // << 9) | (1 << 5) | 1 = 0x21.
    constexpr std::uint16_t date_1980_01_01 = 0x21;
    std::string archive;
    std::string directory;
    for (const auto& file : files) {
        check(file.kind == Entry::Kind::file, "stored_zip holds files only");
        // Taken before anything is appended, as the directory must point at the local header.
        // After a first file a.txt of 5 bytes the next offset is 30 + 5 + 5 = 40.
        const auto offset = archive.size();
        const auto crc = crc32(file.content);
        // The run of fields that local and central headers have in common. The size appears twice
        // because stored data is as long compressed as uncompressed.
        const auto header = [&](std::string& out) {
            put(out, version, 2);
            put(out, 0, 2); // flags
            put(out, 0, 2); // stored
            put(out, 0, 2); // time
            put(out, date_1980_01_01, 2);
            put(out, crc, 4);
            put(out, file.content.size(), 4);
            put(out, file.content.size(), 4);
            put(out, file.name.size(), 2);
            put(out, 0, 2); // extra field
        };
        put(archive, local_signature, 4);
        header(archive);
        archive += file.name;
        archive += file.content;

        put(directory, central_signature, 4);
        put(directory, version, 2); // made by
        header(directory);
        put(directory, 0, 2); // comment
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        put(directory, 0, 4); // external attributes
        put(directory, offset, 4);
        directory += file.name;
    }
    // Must be read before the directory is appended, or it would point past the directory's start.
    const auto directory_offset = archive.size();
    archive += directory;
    put(archive, end_signature, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    // The count for this disk, then for the whole archive, equal because there is one disk. Two
    // bytes limit it to 65,535 files; an empty list gives just the 22-byte end record.
    put(archive, files.size(), 2);
    put(archive, files.size(), 2);
    put(archive, directory.size(), 4);
    put(archive, directory_offset, 4);
    put(archive, 0, 2);
    return archive;
}

std::string tar_bytes(const std::vector<Entry>& entries) {
    std::string bytes;
    struct archive* archive = archive_write_new();
    // This format adds an extended header only to entries that need one, so a short plain name
    // gives a single 512-byte header first, which tar_header_claiming relies on.
    archive_write_set_format_pax_restricted(archive);
    // Keeps libarchive from padding the output to a whole output block.
    archive_write_set_bytes_in_last_block(archive, 1);
    const auto take = [](struct archive*, void* out, const void* block, std::size_t size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(block), size);
        return static_cast<la_ssize_t>(size);
    };
    check(archive_write_open2(archive, &bytes, nullptr, take, nullptr, nullptr) == ARCHIVE_OK,
          "open");
    for (const auto& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, item.mode);
        // A fixed time, so that the bytes do not depend on when the test runs.
        archive_entry_set_mtime(entry, 1'600'000'000, 0);
        if (item.kind == Entry::Kind::hardlink) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.content.c_str());
            // A hard link has no data of its own, so its size is zero and content supplies only
            // the target.
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, type_bits(item.kind));
            if (item.kind == Entry::Kind::symlink)
                archive_entry_set_symlink(entry, item.content.c_str());
            if (item.kind == Entry::Kind::file)
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
        }
        check(archive_write_header(archive, entry) == ARCHIVE_OK, archive_error_string(archive));
        if (item.kind == Entry::Kind::file)
            archive_write_data(archive, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the end-of-archive blocks through the callback, so it must come before the
    // string is returned.
    archive_write_close(archive);
    archive_write_free(archive);
    return bytes;
}

std::string tar_header_claiming(const std::string& name, std::uint64_t size) {
    auto header = tar_bytes({file_entry(name, "")}).substr(0, 512);
    // Eleven octal digits hold 33 bits, hence the limit of 2^33 bytes.
    check(size < (1ULL << 33), "an octal size field holds less than 8 GiB");
    // The size field takes 12 bytes at offset 124: 1024 becomes 00000002000 and a NUL.
    header.replace(124, 12, fmt::format("{:011o}", size) + '\0');
    // The checksum is defined with its own eight bytes counted as spaces, so they are blanked
    // before summing. The last space stays behind the six digits and NUL.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const auto byte : header) sum += static_cast<unsigned char>(byte);
    header.replace(148, 7, fmt::format("{:06o}", sum) + '\0');
    return header;
}

void write_gzip(const std::filesystem::path& file, std::string_view bytes) {
    gzFile out = gzopen(file.c_str(), "wb");
    check(out != nullptr, "gzopen");
    // gzwrite returns 0 for an error and also for no bytes, so empty input skips the call.
    const bool written =
        bytes.empty() || gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) > 0;
    // gzclose stands first in the condition so that the file is closed even when the write failed.
    check(gzclose(out) == Z_OK && written, "gzwrite");
}

void write_tar_gz(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    write_gzip(file, tar_bytes(entries));
}

} // namespace orvane::testing
