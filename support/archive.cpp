/*
 * Reads zip archives through libzip and unpacks gzip-compressed tar archives through libarchive.
 * On the zip side, decompression goes through `each_piece`, whose callback writes, cuts off or
 * collects the pieces. On the tar side, one loop charges each entry to an `UnpackBudget`, moves
 * its paths below the destination with `place`, and then writes its header and data to disk.
 */
#include "support/archive.hpp"

#include "support/error.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <type_traits>

namespace fs = std::filesystem;

namespace orvane::archive {

// ---- zip ----

namespace {

Error zip_error(zip_error_t* error) {
    return Error(zip_error_strerror(error));
}

Error zip_error_of(zip_t* archive) {
    return zip_error(zip_get_error(archive));
}

void write_all(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(descriptor, bytes, size);
        if (written < 0) {
            // A signal arrived before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            throw errno_error();
        }
        // A write may be partial: if 40000 of 65536 bytes went out, the next round sends the
        // remaining 25536.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

struct ZipReader::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        // Closes the archive without writing anything back. The pointer is null when the
        // constructor throws before the archive is open.
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(const fs::path& file) : handle_(std::make_unique<Handle>()) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw errno_error();
    int code = 0;
    handle_->archive = zip_fdopen(descriptor, ZIP_RDONLY, &code);
    if (!handle_->archive) {
        ::close(descriptor); // libzip takes the descriptor only when it succeeds
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Built before `zip_error_fini`, which frees the text that the cause is made from.
        const Error failure("The file is not a readable zip archive",
                            std::make_exception_ptr(zip_error(&error)));
        zip_error_fini(&error);
        throw failure;
    }
}

// Defaulted here and not in the header, because `Handle` is a complete type only in this file.
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

std::size_t ZipReader::size() const {
    const auto count = zip_get_num_entries(handle_->archive, 0);
    // A negative count would otherwise turn into a huge unsigned number.
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

ZipEntry ZipReader::entry(std::size_t index) const {
    // Raw means the name's bytes come as stored, with no character set conversion.
    const char* name = zip_get_name(handle_->archive, index, ZIP_FL_ENC_RAW);
    if (!name) throw zip_error_of(handle_->archive);
    ZipEntry entry{.name = name};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(handle_->archive, index, 0, &system, &attributes) < 0)
        throw zip_error_of(handle_->archive);
    // The Unix mode is the upper half: 0x81A40000 gives 0x81A4, octal 0100644, a regular file with
    // mode 0644.
    const auto mode = static_cast<mode_t>(attributes >> 16);
    // Archives made elsewhere, or by tools that leave the Unix half empty, carry no mode.
    if (system == ZIP_OPSYS_UNIX && mode != 0) entry.unix_mode = mode;
    return entry;
}

namespace {

/// Calls `take` with each piece of the entry's decompressed bytes.
template <class Take>
void each_piece(zip_t* archive, std::size_t index, Take&& take) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) throw zip_error_of(archive);
    // Closes the entry on every way out, including an exception thrown by `take`.
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};
    std::array<char, 64 * 1024> buffer;
    while (true) {
        const auto count = zip_fread(file, buffer.data(), buffer.size());
        if (count < 0) throw zip_error(zip_file_get_error(file));
        if (count == 0) return;
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(count));
        // A callback that returns `bool` can stop the reading with false; one that returns nothing
        // gets the entry to its end.
        if constexpr (std::is_same_v<decltype(take(piece)), bool>) {
            if (!take(piece)) return;
        } else {
            take(piece);
        }
    }
}

} // namespace

void ZipReader::copy_to(std::size_t index, int descriptor) const {
    each_piece(handle_->archive, index,
               [&](std::string_view piece) { write_all(descriptor, piece.data(), piece.size()); });
}

std::uint64_t ZipReader::copy_at_most(std::size_t index, int descriptor,
                                      std::uint64_t limit) const {
    std::uint64_t copied = 0;
    each_piece(handle_->archive, index, [&](std::string_view piece) {
        // Cannot wrap, as `copied` never passes `limit`. With a limit of 100000 and pieces of
        // 65536 bytes, the first is written whole, the second is cut to 34464, and the false
        // result then ends the reading.
        const auto room = limit - copied;
        const auto count = piece.size() < room ? piece.size() : static_cast<std::size_t>(room);
        write_all(descriptor, piece.data(), count);
        copied += count;
        return copied < limit;
    });
    return copied;
}

std::optional<std::size_t> ZipReader::find(const std::string& name) const {
    const auto index = zip_name_locate(handle_->archive, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
}

std::uint64_t ZipReader::declared_size(std::size_t index) const {
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(handle_->archive, index, 0, &status) != 0)
        throw zip_error_of(handle_->archive);
    // A result of 0 can mean an empty entry or a size that is not known.
    return (status.valid & ZIP_STAT_SIZE) ? status.size : 0;
}

bool ZipReader::opens(std::size_t index) const {
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    // No data is read here, so success says nothing about whether the contents are intact.
    if (!file) return false;
    zip_fclose(file);
    return true;
}

std::string ZipReader::read(std::size_t index, std::size_t limit) const {
    std::string bytes;
    each_piece(handle_->archive, index, [&](std::string_view piece) {
        // Counts the bytes really decompressed, not the declared size, and checks before
        // appending. With a limit of 10 and 6 bytes held, a piece of 4 fits and a piece of 5
        // throws.
        if (bytes.size() + piece.size() > limit) throw EntryTooLarge();
        bytes.append(piece);
    });
    return bytes;
}

// ---- limits ----

void UnpackBudget::add_entries(std::size_t count) {
    // Compares with what is left instead of adding first, so a huge `count` cannot overflow. The
    // subtraction cannot wrap, because `entries_` never passes its limit.
    if (count > limits_.entries - entries_) throw Error("The archive has too many entries");
    entries_ += count;
}

void UnpackBudget::add_bytes(std::uint64_t count) {
    if (count > limits_.bytes - bytes_) throw Error("The archive unpacks to too many bytes");
    bytes_ += count;
}

// ---- tar.gz ----

namespace {

// Frees the handle on every exit from `extract_tar_gz`, exceptions included, as `DiskWriter` does
// for its own.
struct ReadArchive {
    struct archive* handle = archive_read_new();
    ~ReadArchive() { archive_read_free(handle); }
};

struct DiskWriter {
    struct archive* handle = archive_write_disk_new();
    ~DiskWriter() { archive_write_free(handle); }
};

Error archive_error(struct archive* handle) {
    const char* text = archive_error_string(handle);
    return Error(text ? text : "Archive could not be read");
}

// No flag refuses absolute paths, since `place` puts each path below `destination`, which may
// itself be absolute.
constexpr int unpack_flags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                             ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

/// The entry path placed inside `destination`, or nothing when it holds a ".." component.
/// A leading "/" is dropped; an empty path stands for `destination` itself.
std::optional<fs::path> inside(const fs::path& destination, std::string_view name) {
    while (name.starts_with('/')) name.remove_prefix(1);
    // The slashes had to go first: appending an absolute path with `/` would discard
    // `destination`.
    fs::path relative(name);
    for (const auto& component : relative) {
        // Whole components are compared, so "a/../b" is refused while "a..b" is kept.
        if (component == "..") return std::nullopt;
    }
    return name.empty() ? destination : destination / relative;
}

/// Whether a status of libarchive lets the work go on: success (or a count of bytes) and a
/// warning do; a request to retry (a damaged header, whose entry then has no path) does not.
bool went_on(la_ssize_t status) {
    // Libarchive numbers retry (-10) between success (0) and warning (-20), so a single lower
    // bound would let it through. End of archive (1) also passes, which is why callers test for it
    // first.
    return status >= ARCHIVE_OK || status == ARCHIVE_WARN;
}

/// Moves an entry's paths into `destination`; false when the entry is to be skipped.
bool place(struct archive_entry* entry, const fs::path& destination) {
    const char* name = archive_entry_pathname(entry);
    if (!name) throw Error("An archive entry has no name");
    const auto target = inside(destination, name);
    if (!target) return false;
    archive_entry_copy_pathname(entry, target->c_str());
    // A hard link names another path of the archive, so it is moved below `destination` like the
    // entry's own; a symbolic link's target stays as recorded.
    if (const char* link = archive_entry_hardlink(entry)) {
        const auto source = inside(destination, link);
        if (!source) return false;
        archive_entry_copy_hardlink(entry, source->c_str());
    }
    // Drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    return true;
}

/// Copies an entry's data, which must lie within its recorded `size`.
void copy_data(struct archive* reader, struct archive* writer, std::uint64_t size) {
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    while (true) {
        const int status = archive_read_data_block(reader, &block, &length, &offset);
        if (status == ARCHIVE_EOF) return;
        if (!went_on(status)) throw archive_error(reader);
        // Only the recorded size was charged to the budget, so data beyond it must fail.
        // Subtracting avoids overflow: with a size of 100 and an offset of 90, a length of 10
        // passes and 11 does not.
        if (offset < 0 || static_cast<std::uint64_t>(offset) > size ||
            length > size - static_cast<std::uint64_t>(offset))
            throw Error("An archive entry holds more than its recorded size");
        if (!went_on(archive_write_data_block(writer, block, length, offset)))
            throw archive_error(writer);
    }
}

} // namespace

void extract_tar_gz(const fs::path& file, const fs::path& destination, UnpackLimits limits) {
    ReadArchive reader;
    archive_read_support_filter_gzip(reader.handle);
    archive_read_support_format_tar(reader.handle);
    if (archive_read_open_filename(reader.handle, file.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw archive_error(reader.handle);
    DiskWriter writer;
    archive_write_disk_set_options(writer.handle, unpack_flags);
    UnpackBudget budget(limits);
    while (true) {
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.handle, &entry);
        if (status == ARCHIVE_EOF) break;
        if (!went_on(status)) throw archive_error(reader.handle);
        budget.add_entries(1);
        const auto size = archive_entry_size(entry);
        // Charged before the header is written, so an entry over the limit leaves no file behind.
        if (size > 0) budget.add_bytes(static_cast<std::uint64_t>(size));
        // The skipped entry's data needs no reading, as the next header call passes over it.
        if (!place(entry, destination)) continue;
        if (!went_on(archive_write_header(writer.handle, entry)))
            throw archive_error(writer.handle);
        if (size > 0) copy_data(reader.handle, writer.handle, static_cast<std::uint64_t>(size));
        if (!went_on(archive_write_finish_entry(writer.handle))) throw archive_error(writer.handle);
    }
    // Closing applies postponed work such as folder permissions and times. It is called here
    // because the destructor could not report a failure.
    if (!went_on(archive_write_close(writer.handle))) throw archive_error(writer.handle);
}

} // namespace orvane::archive
