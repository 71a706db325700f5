/*
 * Decides whether versions, folders and archives can serve as content of a kind, and identifies
 * content files by their SHA-512. The version and folder checks answer yes or no, while the
 * archive check throws an error that names the problem. Digests are cached by canonical path and
 * reused only while the file's fingerprint is the same, with a second fingerprint after hashing to
 * catch a change in between.
 */
#include "content/instance_content.hpp"

#include "content/object_store.hpp"
#include "files/paths.hpp"
#include "support/archive.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>

#include <algorithm>
#include <optional>

namespace orvane_core::instance_content {

namespace fs = std::filesystem;
using orvane::Error;

bool accepts_version(Kind kind, const modrinth::Version& version) {
    if (kind == Kind::Mod) return true;
    const bool has_zip = std::ranges::any_of(
        version.files, [](const auto& file) { return file.filename.ends_with(".zip"); });
    if (!has_zip) return false;
    if (kind != Kind::DataPack) return true;
    // An id beginning with "cf:" is enough by itself; the loaders are consulted only for other
    // versions.
    return version.id.starts_with("cf:") || std::ranges::count(version.loaders, "datapack") > 0;
}

bool accepts_directory(Kind kind, const fs::path& folder) {
    if (kind == Kind::Mod) return false;
    std::error_code code;
    // A path that ends in a slash has no file name for the next check to test, so it is refused.
    if (!fs::is_directory(fs::status(folder, code)) || !folder.has_filename()) return false;
    if (orvane::utf8_lossy(folder.filename().native()).starts_with(".")) return false;
    try {
        const auto marker =
            store::lexical_join(folder, kind == Kind::Shader ? "shaders" : "pack.mcmeta");
        // The status call below follows links, so links have to be refused before it.
        store::reject_symlinks(marker);
        const auto status = fs::status(marker, code);
        return kind == Kind::Shader ? fs::is_directory(status) : fs::is_regular_file(status);
    } catch (const Error&) {
        return false;
    }
}

namespace {

bool has_root_marker(const orvane::archive::ZipReader& zip) {
    const auto marker = zip.find("pack.mcmeta");
    // Being listed is not enough; the entry must also open.
    return marker && zip.opens(*marker);
}

bool has_shaders_folder(const orvane::archive::ZipReader& zip) {
    for (std::size_t index = 0; index < zip.size(); ++index) {
        // The prefix is tested on every entry because an archive need not list the folder itself:
        // "shaders/final.fsh" alone is enough.
        if (zip.entry(index).name.starts_with("shaders/")) return true;
    }
    return false;
}

} // namespace

void validate_archive(Kind kind, const fs::path& archive) {
    orvane::UniqueFd(orvane::open_file(archive, O_RDONLY)); // an unreadable file: its own error
    const auto zip = orvane::with_context("Invalid content archive",
                                          [&] { return orvane::archive::ZipReader(archive); });
    if (zip.size() == 0) throw Error("Empty content archive");
    if ((kind == Kind::ResourcePack || kind == Kind::DataPack) && !has_root_marker(zip))
        throw Error("Pack is missing pack.mcmeta at its root");
    if (kind == Kind::Shader && !has_shaders_folder(zip))
        throw Error("Shader pack is missing its shaders folder");
    // Reading every entry to its end is what finds a damaged or encrypted one.
    const auto discard = orvane::open_file("/dev/null", O_WRONLY);
    // The output goes to /dev/null, so the archive is read in full without unpacking anything to
    // disk.
    for (std::size_t index = 0; index < zip.size(); ++index) zip.copy_to(index, discard.get());
}

std::string IdentityCache::digest(const fs::path& path) {
    std::error_code code;
    // Links to the same object resolve to one canonical path and so share one cached digest.
    const auto canonical = fs::canonical(path, code);
    if (code) throw orvane::system_error(code);
    const auto before = verification::Fingerprint::read(canonical);
    const auto key = canonical.string();
    // The cache is locked for the lookup and again for the store, but not while hashing, so a
    // large file does not hold up other threads. Two threads may hash the same file at once; each
    // then stores its own result.
    if (auto cached = digests_.with([&](auto& digests) -> std::optional<std::string> {
            const auto found = digests.find(key);
            if (found == digests.end() || found->second.first != before) return std::nullopt;
            return found->second.second;
        }))
        return *cached;

    auto sha512 = content::digest(canonical);
    // A digest is stored only when the fingerprints on both sides of the hashing agree; otherwise
    // it could belong to a mix of old and new bytes.
    if (verification::Fingerprint::read(canonical) != before)
        throw Error("Content changed during identification");
    digests_.with([&](auto& digests) {
        // The whole cache is dropped at 1024 entries, even if this key is already among them; the
        // cost is only hashing again.
        if (digests.size() >= capacity) digests.clear();
        digests.insert_or_assign(key, std::pair(before, sha512));
    });
    return sha512;
}

} // namespace orvane_core::instance_content
