/*
 * Puts files into the shared store under their SHA-512 and places the stored objects in content
 * folders. Placing tries a symbolic link, then a hard link, then a copy, and the path checks
 * accept a symbolic link only if it points at the very object its target name stands for. An index
 * from SHA-1 to SHA-512 lets downloads known only by SHA-1 find their object. Import and download
 * both write that index last, after the object has been checked.
 */
#include "content/linking.hpp"

#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane_core::content {

namespace fs = std::filesystem;
using TempFile = store::TemporaryFile;
using orvane::Error;

namespace {

constexpr std::size_t block_size = 64 * 1024;

void copy_into(const fs::path& source, TempFile& temporary) {
    const auto file = orvane::open_file(source, O_RDONLY);
    std::string block(block_size, '\0');
    for (;;) {
        const auto count = ::read(file.get(), block.data(), block.size());
        if (count < 0) {
            // A signal can interrupt the read before it delivers anything; that is no failure, so
            // it is tried again.
            if (errno == EINTR) continue;
            throw orvane::errno_error();
        }
        if (count == 0) return;
        // A read may return less than a block, so only the bytes received are written.
        temporary.write(std::string_view(block.data(), static_cast<std::size_t>(count)));
    }
}

bool is_regular(const fs::path& path) {
    std::error_code code;
    return fs::is_regular_file(fs::status(path, code));
}

std::uint64_t size_of(const fs::path& path) {
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (code) throw orvane::system_error(code);
    return size;
}

void require_sha1(std::string_view sha1) {
    if (orvane::digest_kind_of(sha1) != orvane::DigestKind::sha1)
        throw Error("Invalid SHA-1 checksum");
}

bool has_sha1(const fs::path& path, std::string_view sha1) {
    const auto actual = net::hash_file(path, true);
    // A SHA-1 has 40 hex digits, so a result of another length is no match; letter case does not
    // matter.
    return actual.size() == 40 && orvane::same_hex(actual, sha1);
}

/// Whether the checked content entry is a symbolic link.
bool entry_is_link(const fs::path& path) {
    const auto parent = path.parent_path();
    if (parent.empty() || !path.has_filename()) throw Error("Missing mod parent");
    // Only the folders above may not be links. The entry itself may be one, which is why lstat
    // examines it without following.
    store::reject_symlinks(parent);
    struct stat status {};
    if (::lstat(orvane::system_path(path), &status) != 0) throw orvane::errno_error();
    return S_ISLNK(status.st_mode);
}

/// Whether following the link finds nothing at all. A target that is there, or that cannot be
/// examined for another reason, is left to `check_link_target`.
bool target_is_gone(const fs::path& link) {
    struct stat status {};
    if (::stat(orvane::system_path(link), &status) == 0) return false;
    // These mean a missing target, a file where the path needs a folder, and links that lead in a
    // circle.
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

void check_link_target(const fs::path& root, const fs::path& path) {
    std::error_code code;
    // The link is compared as written, without resolving it, so one that reaches the right object
    // by another route is refused as well.
    const auto target = fs::read_symlink(path, code);
    if (code) throw orvane::system_error(code);
    const auto name = target.filename().string();
    if (name.empty() || !orvane::is_utf8(name)) throw Error("Invalid content link");
    // The name decides which object the link may point at; one that is no SHA-512 names none.
    if (target != object_path(root, name))
        throw Error("Mod link points outside shared content storage");
    if (!is_regular(target)) throw Error("Shared mod content is missing; reinstall this mod");
}

} // namespace

// The returned word says which way succeeded. With `no_symlink` the first is skipped and the hard
// link is tried at once.
std::string link(const fs::path& object, const fs::path& destination, bool no_symlink) {
    store::reject_symlinks(destination);
    // This looks at the entry, so whatever already has the name is reported before any folder is
    // created.
    if (store::entry_exists(destination)) throw Error("Destination already exists");
    const auto parent = destination.parent_path();
    if (parent.empty() || !destination.has_filename()) throw Error("Missing link parent");
    std::error_code code;
    fs::create_directories(parent, code);
    if (code) throw orvane::system_error(code);

    const auto* target = orvane::system_path(destination);
    if (!no_symlink && ::symlink(orvane::system_path(object), target) == 0) return "symlink";
    // A hard link cannot cross file systems, and then the copy below takes over. Where it works,
    // both names share the same data, so writing into one in place changes the other.
    if (::link(orvane::system_path(object), target) == 0) return "hardlink";
    // The copy is built beside the destination and synced before it takes the name, so a
    // half-written file does not appear there.
    TempFile temporary(parent);
    copy_into(object, temporary);
    temporary.sync();
    // Something may have taken the name since the check above, so the commit can still refuse.
    if (!temporary.commit_new(destination)) throw Error("Destination already exists");
    return "copy";
}

void check_mod_path(const fs::path& root, const fs::path& path) {
    // An entry that is not a symbolic link, such as a hard link or a copy, passes without a look
    // at its contents.
    if (entry_is_link(path)) check_link_target(root, path);
}

bool is_broken_link(const fs::path& path) {
    return entry_is_link(path) && target_is_gone(path);
}

bool check_mod_path_unless_broken(const fs::path& root, const fs::path& path) {
    if (!entry_is_link(path)) return false;
    // This has to come before the target check, which would throw for a link whose object is
    // missing.
    if (target_is_gone(path)) return true;
    check_link_target(root, path);
    return false;
}

fs::path import(const fs::path& root, const fs::path& file) {
    const auto sha512 = digest(file);
    const auto object = object_path(root, sha512);
    storage::retention::reused(root, sha512);
    // An object already there is hashed again before it is reused; a damaged one does not match
    // and is written anew below.
    if (is_regular(object) && digest(object) == sha512) return object;

    store::create_folders(object.parent_path());
    TempFile temporary(object.parent_path());
    copy_into(file, temporary);
    // The source was hashed before it was copied, so the copy is hashed too: a file edited in
    // between must not be stored under the old digest.
    if (digest(temporary.path()) != sha512) throw Error("Local mod changed during import");
    publish_verified(temporary, object, sha512);
    return object;
}

fs::path sha1_index_path(const fs::path& root, std::string_view sha1) {
    // The checksum becomes a file name, so it is checked first; lower case gives both spellings
    // the same entry.
    require_sha1(sha1);
    return store::safe_join(root, "cache/content/sha1/" + orvane::ascii_lower(sha1));
}

std::optional<fs::path> cached_sha1(const fs::path& root, std::string_view sha1,
                                    std::uint64_t size) {
    const auto index = sha1_index_path(root, sha1);
    std::string text;
    try {
        text = store::read_file(index);
    } catch (const Error&) {
        return std::nullopt; // no entry, or one that cannot be used: download again
    }
    const auto sha512 = orvane::trim(text);
    fs::path object;
    try {
        object = object_path(root, sha512);
    } catch (const Error&) {
        return std::nullopt;
    }
    // The length is compared first because it is cheap, while the next checks read the whole
    // object.
    if (!is_regular(object) || size_of(object) != size) return std::nullopt;
    // The SHA-512 shows that the object is intact, the SHA-1 that the index entry leads to the
    // content asked for.
    if (digest(object) != sha512 || !has_sha1(object, sha1)) return std::nullopt;
    return object;
}

void import_sha1(const fs::path& root, const fs::path& file, std::string_view sha1,
                 std::uint64_t size) {
    require_sha1(sha1);
    if (size_of(file) != size || !has_sha1(file, sha1))
        throw Error("Selected file does not match the required CurseForge download");
    const auto object = import(root, file);
    // The file could change between the check above and the import, so the stored object is
    // checked as well.
    if (size_of(object) != size || !has_sha1(object, sha1))
        throw Error("Selected file changed during import");
    // The index is written last, so an import that fails earlier leaves no new entry.
    store::atomic_write(sha1_index_path(root, sha1), digest(object),
                        store::Durability::refetchable);
}

fs::path ContentStore::fetch_sha1_with_progress(const fs::path& root, std::string_view sha1,
                                                std::uint64_t size, const Opener& open,
                                                const Progress& progress) {
    const auto index = sha1_index_path(root, sha1);
    // The length is part of the key, so requests for one SHA-1 with different lengths are kept
    // apart and neither gets a result checked against the other's length.
    const auto key = index.string() + ":" + std::to_string(size);
    return single_flight(key, progress, [&]() -> fs::path {
        const auto slot = permit(progress);
        report(progress, 0);
        if (const auto cached = cached_sha1(root, sha1, size)) {
            storage::retention::reused(root, object_hash(*cached));
            return *cached;
        }
        std::error_code code;
        fs::create_directories(index.parent_path(), code);
        if (code) throw orvane::system_error(code);
        report(progress, 0);
        TempFile temporary(index.parent_path());
        BodyCopy copy(temporary, false, size, progress);
        copy_download(open, copy);
        // The hash is taken from the file on disk, so it covers what was really written; a
        // mismatch ends here, before anything enters the store.
        if (!has_sha1(temporary.path(), sha1)) throw Error("Content SHA-1 mismatch");
        const auto object = import(root, temporary.path());
        // If a step before this fails, no entry is written and the next call downloads again.
        store::atomic_write(index, digest(object), store::Durability::refetchable);
        return object;
    });
}

} // namespace orvane_core::content
