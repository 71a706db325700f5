#pragma once

// The Modrinth pack index ("modrinth.index.json" in a ".mrpack"), the one pack model that
// staging works on (a CurseForge pack is turned into one), and the rules every user of an index
// applies: the manifest limits, the choice of game version and loader, the paths a pack may
// write and the client environment of a file.

#include "model/instance.hpp"
#include "support/archive.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane_core::modpack {

inline constexpr std::size_t max_archive_entries = 20000;
inline constexpr std::uint64_t max_manifest_bytes = 16 * 1024 * 1024;
inline constexpr std::size_t max_pack_files = 10000;
inline constexpr std::string_view index_entry = "modrinth.index.json";

using StringMap = std::map<std::string, std::string>;

struct PackFile {
    std::string path;
    StringMap hashes;
    std::vector<std::string> downloads;
    std::uint64_t file_size = 0;
    std::optional<StringMap> env;

    /// "env"."client" when given, else "required".
    std::string_view client() const;
};
BOOST_DESCRIBE_STRUCT(PackFile, (), (path, hashes, downloads, file_size, env))

struct Index {
    std::optional<std::string> version_id;
    std::uint32_t format_version = 0;
    std::string game;
    std::string name;
    std::vector<PackFile> files;
    StringMap dependencies;
};
BOOST_DESCRIBE_STRUCT(Index, (), (version_id, format_version, game, name, files, dependencies))

/// An opened pack archive with its parsed manifest.
template <class Manifest>
struct OpenedPack {
    orvane::archive::ZipReader archive;
    Manifest manifest;
};

namespace detail {
orvane::archive::ZipReader open_archive(const std::filesystem::path& file);
std::string manifest_text(const orvane::archive::ZipReader& archive, const std::string& entry);
} // namespace detail

/// The parsed manifest `entry` of an opened archive: "Modpack is missing {}" when it is absent
/// or cannot be opened, "Modpack manifest is too large" above 16 MiB. The entry count is the
/// caller's to check.
template <class Manifest>
Manifest manifest_entry(const orvane::archive::ZipReader& archive, const std::string& entry) {
    return orvane::json::parse<Manifest>(detail::manifest_text(archive, entry));
}

/// Opens the archive ("Modpack archive has too many entries" above 20000) and parses its
/// manifest `entry`. The archive stays open in the result for the overrides.
template <class Manifest>
OpenedPack<Manifest> read_manifest(const std::filesystem::path& file, const std::string& entry) {
    auto archive = detail::open_archive(file);
    auto manifest = manifest_entry<Manifest>(archive, entry);
    return {std::move(archive), std::move(manifest)};
}

/// Refuses an index that is not format 1 of the game, or that lists more than 10000 files.
void check_index(const Index& index);

/// The game version and loader of a pack's dependency map.
std::pair<std::string, model::Loader> pack_loader(const StringMap& dependencies);

/// The path inside `base` that a pack may write: no component beginning with ".orvane" in any
/// case ("Modpack cannot overwrite launcher metadata"), and the portable-path rule.
std::filesystem::path pack_path(const std::filesystem::path& base, std::string_view path);

/// The player's choice of optional pack files: all, none, or the named ones.
struct OptionalFiles {
    std::variant<bool, std::set<std::string>> choice = true;

    /// Whether an optional file with this identifier is installed.
    bool selects(const std::string& id) const;
};

/// One optional file offered before an install.
struct OptionalPackFile {
    std::string id;
    std::string name;
    bool operator==(const OptionalPackFile&) const = default;
};
BOOST_DESCRIBE_STRUCT(OptionalPackFile, (), (id, name))

/// The optional files of a ".mrpack" in index order, leaving out those its overrides supply.
std::vector<OptionalPackFile> optional_files(const std::filesystem::path& archive);

} // namespace orvane_core::modpack

namespace orvane::json {

template <>
struct Rules<orvane_core::modpack::PackFile> : CamelCaseRecord {};
template <>
struct Rules<orvane_core::modpack::Index> : CamelCaseRecord {};

/// `true`, `false`, or an array of identifiers.
template <>
struct Codec<orvane_core::modpack::OptionalFiles> {
    static orvane_core::modpack::OptionalFiles read(const Value& value);
    static Value write(const orvane_core::modpack::OptionalFiles& files);
};

} // namespace orvane::json
