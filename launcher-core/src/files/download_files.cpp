/*
 * Writes files through a temporary one that is renamed into place, and refuses paths that run
 * through symbolic links. A TempFile owns both its descriptor and its name: use it in the order
 * write, sync, commit, and if it is destroyed before a commit the file goes with it.
 * `atomic_write` is that sequence for content already in memory.
 */
#include "files/download_files.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace orvane_core::download_files {

using orvane::errno_error;
using orvane::Error;
namespace fs = std::filesystem;

namespace {

constexpr int attempts_at_a_free_name = 100;

std::string random_suffix() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw Error("Could not name a temporary file");
    std::string suffix;
    // `sizeof alphabet` counts the closing NUL, so one less, 62, is the number of characters: a
    // byte of 200 gives 200 % 62 = 14, the letter O.
    for (const unsigned char byte : bytes) suffix += alphabet[byte % (sizeof alphabet - 1)];
    return suffix;
}

} // namespace

TempFile::TempFile(const fs::path& folder) {
    for (int attempt = 0; attempt < attempts_at_a_free_name; ++attempt) {
        auto candidate = folder / (".tmp" + random_suffix());
        // O_EXCL makes the open fail when the name exists, so a file made by somebody else is not
        // taken over.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            path_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) throw errno_error();
    }
    throw Error("Could not create a temporary file");
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
}

void TempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw errno_error();
        }
        // The kernel may accept fewer bytes than offered; the rest goes out in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TempFile::sync() {
    if (::fdatasync(fd_) != 0) throw errno_error();
}

std::uint64_t TempFile::size() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) throw errno_error();
    return static_cast<std::uint64_t>(status.st_size);
}

void TempFile::commit(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw errno_error();
    committed_ = true;
}

bool TempFile::commit_new(const fs::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, orvane::system_path(target),
                    RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        throw errno_error();
    }
    committed_ = true;
    return true;
}

void TempFile::set_read_only() {
    if (::fchmod(fd_, 0444) != 0) throw errno_error();
}

void atomic_write(const fs::path& path, std::string_view bytes) {
    const auto parent = path.parent_path();
    if (parent.empty()) throw Error("No parent directory");
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) throw orvane::system_error(error);
    TempFile file(parent);
    file.write(bytes);
    // The data has to reach storage before the rename, or a power cut could leave `path` naming an
    // incomplete file.
    file.sync();
    file.commit(path);
}

void reject_symlinks(const fs::path& path) {
    for (auto current = path; !current.empty(); current = current.parent_path()) {
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(current, error)))
            throw Error("Symlinks are not allowed in managed paths: " + current.string());
        // The parent of / is / itself, so without this an absolute path would loop forever; a
        // relative one ends at the empty path.
        if (current == current.parent_path()) break;
    }
}

} // namespace orvane_core::download_files
