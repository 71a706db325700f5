#include "files/atomic_write.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace orvane_core::store {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::UniqueFd;

namespace {

constexpr int temporary_name_attempts = 100;

std::string random_letters(std::size_t count) {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string letters(count, ' ');
    for (auto& letter : letters) letter = alphabet[pick(random)];
    return letters;
}

struct Temporary {
    fs::path path;
    UniqueFd fd;
};

/// A new file beside the target that nobody else has opened.
Temporary create_temporary(const fs::path& folder) {
    for (int attempt = 1;; ++attempt) {
        auto path = folder / (".tmp" + random_letters(6));
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return {std::move(path), UniqueFd(fd)};
        if (errno != EEXIST || attempt == temporary_name_attempts) throw orvane::errno_error();
    }
}

void fill(Temporary& temporary, std::string_view bytes) {
    try {
        orvane::write_all(temporary.fd.get(), bytes);
    } catch (const Error& error) {
        throw Error(fmt::format("{} at path \"{}\"", error.message(), temporary.path.string()));
    }
    orvane::sync_data(temporary.fd.get());
}

} // namespace

void rename_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, orvane::system_path(from), AT_FDCWD, orvane::system_path(to),
                    RENAME_NOREPLACE) != 0)
        throw orvane::errno_error();
}

void sync_folder_after_commit(const fs::path& folder) {
    try {
        orvane::sync_all(orvane::open_file(folder, O_RDONLY | O_DIRECTORY).get());
    } catch (const Error& error) {
        fmt::print(stderr, "Could not sync folder {}: {}\n", folder.string(), error.text());
    }
}

void atomic_write(const fs::path& target, std::string_view bytes, Durability durability) {
    const auto* target_name = orvane::system_path(target);
    const auto folder = target.parent_path();
    if (folder.empty() || !target.has_filename()) throw Error("No parent directory");
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) throw orvane::system_error(code);

    auto temporary = create_temporary(folder);
    try {
        fill(temporary, bytes);
        if (::rename(temporary.path.c_str(), target_name) != 0) throw orvane::errno_error();
    } catch (...) {
        ::unlink(temporary.path.c_str());
        throw;
    }
    if (durability == Durability::document) sync_folder_after_commit(folder);
}

} // namespace orvane_core::store
