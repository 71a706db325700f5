#include "tests/testing/archives.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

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
    return {std::move(name), std::move(target), Entry::Kind::hardlink, 0644};
}

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("could not make the test archive: ") + what);
}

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
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    check(archive != nullptr, "zip_open");
    for (const auto& entry : entries) {
        zip_int64_t index;
        if (entry.kind == Entry::Kind::directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            check(source != nullptr, "zip_source_buffer");
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        check(index >= 0, zip_strerror(archive));
        const auto attributes = static_cast<zip_uint32_t>(type_bits(entry.kind) | entry.mode) << 16;
        check(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                               ZIP_OPSYS_UNIX, attributes) == 0,
              "attributes");
    }
    check(zip_close(archive) == 0, "zip_close");
}

void write_tar_gz(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    struct archive* archive = archive_write_new();
    archive_write_add_filter_gzip(archive);
    archive_write_set_format_pax_restricted(archive);
    check(archive_write_open_filename(archive, file.c_str()) == ARCHIVE_OK, "open");
    for (const auto& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, item.mode);
        archive_entry_set_mtime(entry, 1'600'000'000, 0);
        if (item.kind == Entry::Kind::hardlink) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.content.c_str());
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
    archive_write_close(archive);
    archive_write_free(archive);
}

} // namespace orvane::testing
