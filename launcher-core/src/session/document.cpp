/*
 * Replaces and reads whole files through plain POSIX calls. `write_document` puts the text under a
 * temporary name, syncs it and renames it, so a reader opening the path gets either the old
 * document or the new one. `read_if_exists` treats absence as an ordinary answer and other
 * failures as errors.
 */
#include "session/document.hpp"

#include "support/error.hpp"
#include "support/uuid.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

namespace orvane_core::session_files {

using orvane::errno_error;

namespace {

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // `write` may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with
        // the remaining 6.
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw errno_error("Could not write a file");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void write_document(const std::filesystem::path& path, std::string_view text) {
    // The temporary file sits in the target's own folder because `rename` cannot cross file
    // systems. The random part keeps simultaneous writers apart, and `O_EXCL` refuses a name that
    // already exists.
    const auto temporary = path.parent_path() / ("." + path.filename().string() + "." +
                                                 orvane::to_string(orvane::random_uuid()) + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw errno_error("Could not write " + path.filename().string());
    try {
        write_all(fd, text);
        // The data must reach the disk before the rename; otherwise a crash could leave the new
        // name on an incomplete file.
        if (::fdatasync(fd) != 0) throw errno_error("Could not write " + path.filename().string());
        ::close(fd);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, since `unlink` may overwrite `errno`.
        const int code = errno;
        ::unlink(temporary.c_str());
        throw errno_error("Could not write " + path.filename().string(), code);
    }
    // By now the new document is in place, so a failure here must not be reported as a failed
    // write. The sync makes the rename itself last through a crash.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0) {
        std::cerr << "Could not sync the folder of " << path.filename().string() << "\n";
    }
    if (folder >= 0) ::close(folder);
}

std::optional<std::string> read_if_exists(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw errno_error("Could not open " + path.filename().string());
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int code = errno;
            ::close(fd);
            throw errno_error("Could not read " + path.filename().string(), code);
        }
        // Zero bytes mean the end of the file; an empty file therefore gives an empty string, not
        // `nullopt`.
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

} // namespace orvane_core::session_files
