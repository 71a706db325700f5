/*
 * Brings CurseForge files into the content store, by download or from a file already on disk, and
 * accepts one only when its length and SHA-1 match the file's record. A batch install looks the
 * chosen files up again by id, compares them with the versions resolved earlier, and only then
 * fetches them. Each result carries the SHA-512 of the stored object beside the hashes it came
 * with. Files without a download address are listed for the player unless the store already holds
 * them, and are imported by id afterwards.
 */
#include "content/curseforge_downloads.hpp"

#include "content/linking.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

#include <map>

namespace orvane_core::curseforge {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

// The size test turns away a bare ".jar", which has the suffix but no name in front of it.
void check_jar(const File& file) {
    if (file.file_name.size() <= 3 || !file.file_name.ends_with(".jar"))
        throw Error("CurseForge mod is not a JAR");
}

/// The file must still be the one that resolution chose.
void check_unchanged(const File& file, const modrinth::Version& version) {
    const auto changed = [&] {
        if (version.project_id != std::string(id_prefix) + std::to_string(file.mod_id)) return true;
        // Only the first file of the version is compared, and the empty test has to come before
        // front().
        if (version.files.empty() || version.files.front().size != file.file_length) return true;
        const auto& hashes = version.files.front().hashes;
        const auto sha1 = hashes.find("sha1");
        // A version without a recorded SHA-1 cannot be confirmed, so it counts as changed.
        return sha1 == hashes.end() || !orvane::same_hex(sha1->second, file.sha1());
    };
    if (changed())
        throw Error("CurseForge file metadata changed during resolution; retry the installation");
}

} // namespace

fs::path CurseForge::fetch_with_progress(const File& file, content::ContentStore& store,
                                         const fs::path& root,
                                         const content::Progress& progress) const {
    file.validate();
    // The opener runs only when no cached object matches, so a stored file costs no download.
    return store.fetch_sha1_with_progress(
        root, file.sha1(), file.file_length,
        [&](const orvane::http::Receiver& receiver) { open_download(file, receiver); }, progress);
}

fs::path CurseForge::fetch(const File& file, content::ContentStore& store,
                           const fs::path& root) const {
    return fetch_with_progress(file, store, root, [](std::uint64_t) {});
}

std::vector<modrinth::DownloadedMod>
CurseForge::download_mods(content::ContentStore& store, const fs::path& root,
                          std::vector<modrinth::Version> versions) const {
    std::vector<std::uint64_t> ids;
    for (const auto& version : versions) ids.push_back(numeric(version.id));
    auto chosen = ids.empty() ? std::vector<File>() : files(ids);
    std::map<std::string, modrinth::Version> resolved;
    // This loop moves the versions out, which is why their ids were collected first. With a
    // repeated id the last version stays.
    for (auto& version : versions) resolved.insert_or_assign(version.id, std::move(version));

    return orvane::completion_ordered(
        modrinth::download_workers, std::move(chosen), [&](File& file) {
            check_jar(file);
            // Each worker takes its own copy, so the shared map is only read while several run. A
            // file whose id was not asked for makes at() throw.
            auto version = resolved.at(std::string(id_prefix) + std::to_string(file.id));
            check_unchanged(file, version);
            file.validate();
            const auto object = fetch(file, store, root);
            auto& artifact = version.files.front();
            artifact.hashes.insert_or_assign("sha512", content::digest(object));
            // The artifact is a reference into the version, so it is copied before the version is
            // moved into the result.
            auto copy = artifact;
            return modrinth::DownloadedMod{std::move(version), std::move(copy), object};
        });
}

std::vector<ManualDownload> CurseForge::manual_downloads(const std::vector<File>& files,
                                                         const fs::path& root) const {
    std::vector<ManualDownload> needed;
    for (const auto& file : files) {
        file.validate();
        if (file.download_url && !file.download_url->empty()) continue;
        // The lookup hashes the stored object again, so a damaged one is listed for download once
        // more.
        if (content::cached_sha1(root, file.sha1(), file.file_length)) continue;
        needed.push_back(manual_download(file, false));
    }
    return needed;
}

void CurseForge::import_download(const fs::path& root, const std::string& id,
                                 const fs::path& path) const {
    // The expected length and SHA-1 come from the record looked up by id, not from the selected
    // file.
    const auto file = this->file(id);
    file.validate();
    content::import_sha1(root, path, file.sha1(), file.file_length);
}

} // namespace orvane_core::curseforge
