// CurseForge projects, categories and files as the provider-neutral records.

#include "providers/curseforge.hpp"
#include "providers/version_rules.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane_core::curseforge {

using orvane::Error;

namespace {

// This and the two relation codes below are compared with the raw numbers in CurseForge's hash and
// dependency records, so they have to keep the service's values.
constexpr std::uint8_t sha1_algorithm = 1;
constexpr std::uint8_t required_relation = 3;
constexpr std::uint8_t incompatible_relation = 5;

// Marks an id as CurseForge's within the shared records. File::version uses the same form for a
// project and for its dependencies, so the two can be compared as text.
std::string prefixed(std::uint64_t id) {
    return std::string(id_prefix) + std::to_string(id);
}

/// A download count as CurseForge sends it (a JSON number) as a whole count.
std::uint64_t whole_count(double value) {
    if (!(value > 0)) return 0; // negative, zero or not a number
    // The literal has no exact double and rounds up to 2^64, one more than the largest 64-bit
    // count. Converting such a value to the integer type would be undefined, hence >= and the
    // early return.
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    // The conversion cuts off any fraction: 12.9 becomes 12.
    return static_cast<std::uint64_t>(value);
}

// The pointer refers into the caller's vector, so it holds only while that vector lives unchanged.
// Null means that no SHA-1 is listed.
const Hash* first_sha1(const std::vector<Hash>& hashes) {
    const auto found = std::ranges::find(hashes, sha1_algorithm, &Hash::algo);
    return found == hashes.end() ? nullptr : &*found;
}

// Anything other than 1 or 2 counts as alpha, including values not known here, so an odd file is
// never presented as a release.
std::string version_type(std::uint8_t release_type) {
    return release_type == 1 ? "release" : release_type == 2 ? "beta" : "alpha";
}

} // namespace

modrinth::Project project_hit(const Mod& project) {
    modrinth::Project hit;
    hit.project_id = prefixed(project.id);
    hit.slug = project.slug;
    hit.source_url = project.links.source_url;
    // The website link always comes first; the optional links follow only where the project has
    // them.
    hit.project_links.push_back(project.links.website_url);
    for (const auto& link :
         {project.links.wiki_url, project.links.issues_url, project.links.source_url}) {
        if (link) hit.project_links.push_back(*link);
    }
    // Collects the SHA-1 values of the latest files. Server packs and files that name another
    // project are skipped, so the hashes stand for this project's own files.
    for (const auto& file : project.latest_files) {
        if (file.mod_id != project.id || file.is_server_pack) continue;
        for (const auto& hash : file.hashes) {
            if (hash.algo == sha1_algorithm) hit.latest_hashes.push_back(hash.value);
        }
    }
    hit.title = project.name;
    hit.description = project.summary;
    for (const auto& author : project.authors) {
        // The separator goes in once there is text before it: A, B and C become "A, B, C", with no
        // comma at either end.
        if (!hit.author.empty()) hit.author += ", ";
        hit.author += author.name;
    }
    hit.downloads = whole_count(project.download_count);
    if (project.logo) hit.icon_url = project.logo->url;
    for (const auto& tag : project.categories) hit.categories.push_back(tag.name);
    hit.date_modified = project.date_modified;
    hit.date_created = project.date_released;
    return hit;
}

// The name field holds the numeric id as text and the title holds the readable name.
// CurseForge::search turns its category filters back into numbers, so it is the name that has to
// be passed there.
modrinth::Category category(const Tag& tag, const std::string& kind) {
    return {.title = tag.name,
            .name = std::to_string(tag.id),
            .project_type = kind,
            .header = "categories",
            .icon = ""};
}

// Chooses the instance folder from the project's class. A project without a class becomes 0, which
// matches no case and throws like any unknown class.
std::string Mod::folder() const {
    switch (class_id.value_or(0)) {
    case 6: return "mods";
    case 12: return "resourcepacks";
    case 6552: return "shaderpacks";
    case 6945: return "datapacks";
    default: throw Error(fmt::format("Unsupported project type in pack: {}", name));
    }
}

// Throws at the first rule a file breaks and returns nothing otherwise. File::version calls it
// before copying anything, so each converted version has passed these checks.
void File::validate() const {
    if (game_id != minecraft_game_id || id == 0 || mod_id == 0)
        throw Error(
            fmt::format("Invalid Minecraft file from CurseForge: {} (file {})", file_name, id));
    // An unavailable file still passes when its status is 7 or 8; with any other status it is
    // refused.
    if (!is_available && file_status != 7 && file_status != 8)
        throw Error(fmt::format("CurseForge file {} (file {}) is unavailable", file_name, id));
    // Both kinds of slash are refused on every platform, because the name must be a single path
    // component.
    if (file_name.find_first_of("/\\") != std::string::npos)
        throw Error("Invalid CurseForge filename");
    // The name alone is judged; links on the way to the working directory do not matter.
    modrinth::portable_join(".", file_name);
    // sha1 itself throws when no such hash is listed. A SHA-1 is 20 bytes, so its hex form must
    // have exactly 40 digits.
    const auto checksum = sha1();
    if (checksum.size() != 40 || !orvane::is_hex(checksum))
        throw Error("Invalid CurseForge checksum");
}

// The view points into this file's hashes and must not outlive the File; version copies it into a
// string for that reason.
std::string_view File::sha1() const {
    const auto* hash = first_sha1(hashes);
    if (!hash) throw Error("CurseForge file has no SHA-1 checksum");
    return hash->value;
}

modrinth::Version File::version() const {
    validate();
    modrinth::Version version;
    version.id = prefixed(id);
    version.project_id = prefixed(mod_id);
    version.name = display_name;
    version.version_number = display_name;
    version.game_versions = game_versions;
    // CurseForge lists loaders among the game versions. A file tagged "1.20.1" and "Fabric" keeps
    // both entries in game_versions and also gets "fabric" in loaders, the lower-case form that
    // project_versions filters by.
    for (const auto& entry : game_versions) {
        if (entry == "Fabric") version.loaders.push_back("fabric");
        if (entry == "Forge") version.loaders.push_back("forge");
        if (entry == "NeoForge") version.loaders.push_back("neoforge");
    }
    // A file that may only be downloaded in a browser has no URL and is given an empty one, so
    // code that uses the record must test for that before fetching.
    version.files.push_back({.filename = file_name,
                             .url = download_url.value_or(""),
                             .hashes = {{"sha1", std::string(sha1())}},
                             .size = file_length,
                             .primary = true});
    // Only required and incompatible relations are carried over; the rest are dropped silently.
    for (const auto& dependency : dependencies) {
        if (dependency.relation_type != required_relation &&
            dependency.relation_type != incompatible_relation)
            continue;
        // The relation names a project but no particular file, so the version is left open.
        version.dependencies.push_back(
            {.project_id = prefixed(dependency.mod_id),
             .version_id = std::nullopt,
             .dependency_type =
                 dependency.relation_type == required_relation ? "required" : "incompatible"});
    }
    version.version_type = curseforge::version_type(release_type);
    version.date_published = file_date;
    version.downloads = download_count;
    return version;
}

} // namespace orvane_core::curseforge
