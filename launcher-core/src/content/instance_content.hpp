#pragma once

// What belongs to each content kind beyond its name: unpacked pack folders, the check of an
// archive before it is imported, and the in-memory SHA-512 cache that identifies content files.

#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "providers/modrinth_records.hpp"
#include "support/guarded.hpp"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>

namespace orvane_core::instance_content {

/// True when the version can be content of the kind: mods always; packs when some file is a
/// ".zip"; data packs besides only from CurseForge or with the loader "datapack".
bool accepts_version(Kind kind, const modrinth::Version& version);

/// True for an unpacked pack of the kind: a folder (links followed) whose name does not begin
/// with "." holding "pack.mcmeta" as a file, or a "shaders" folder for shader packs. Never for
/// mods; any problem, a link on the way included, gives false.
bool accepts_directory(Kind kind, const std::filesystem::path& folder);

/// Checks an archive before it becomes content of the kind: a zip with at least one entry
/// ("Invalid content archive", "Empty content archive"), with "pack.mcmeta" at the root for
/// resource and data packs, a "shaders/" folder for shader packs, and every entry readable.
void validate_archive(Kind kind, const std::filesystem::path& archive);

/// SHA-512 digests of content files by canonical path, trusted while the file's fingerprint is
/// unchanged. Emptied when it reaches 1024 entries. Safe to share between threads.
class IdentityCache {
public:
    static constexpr std::size_t capacity = 1024;

    /// The lower-case SHA-512 of the file; "Content changed during identification" when the
    /// file changed while it was hashed.
    std::string digest(const std::filesystem::path& path);

private:
    orvane::Guarded<
        std::unordered_map<std::string, std::pair<verification::Fingerprint, std::string>>>
        digests_;
};

} // namespace orvane_core::instance_content
