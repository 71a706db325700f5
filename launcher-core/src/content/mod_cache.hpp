#pragma once

// Which provider file each stored mod object is, so that a mod whose object was deleted from
// the store can be fetched again without asking the player. One record per object, under
// "cache/content/mod-sources/{first two}/{sha512}" (lower case), written once and never
// changed.

#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "net/network.hpp"
#include "providers/modrinth_records.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane_core::mod_cache {

struct ModrinthSource {
    std::string project;
    std::string version;
    bool operator==(const ModrinthSource&) const = default;
};
BOOST_DESCRIBE_STRUCT(ModrinthSource, (), (project, version))

struct CurseForgeSource {
    std::uint64_t project = 0;
    std::uint64_t file = 0;
    /// As the provider gave it.
    std::string sha1;
    bool operator==(const CurseForgeSource&) const = default;
};
BOOST_DESCRIBE_STRUCT(CurseForgeSource, (), (project, file, sha1))

/// A CurseForge file as its client gives it, validated, with the means to download it.
struct CurseForgeFile {
    std::uint64_t project = 0;
    std::uint64_t file = 0;
    std::optional<std::string> sha1;
    std::uint64_t length = 0;
    content::Opener open;
};

/// Looks a CurseForge file up by its number; supplied by the CurseForge client.
using CurseForgeLookup = std::function<CurseForgeFile(std::uint64_t file)>;

struct Source {
    using Modrinth = ModrinthSource;
    using CurseForge = CurseForgeSource;

    std::variant<Modrinth, CurseForge> provider;
    bool operator==(const Source&) const = default;

    /// The source of the file `file_name` (a ".jar") of `version` whose SHA-512 is `sha512`;
    /// nothing when the version does not prove it.
    static std::optional<Source> from_version(const modrinth::Version& version,
                                              std::string_view file_name, std::string_view sha512);
    /// The Modrinth source of a pack's download address
    /// "https://{Modrinth file host}/data/{project}/versions/{version}/{file}.jar"; else nothing.
    static std::optional<Source> from_pack_url(std::string_view url);

    /// Stores the record of the object `sha512` unless one exists already.
    void remember(const std::filesystem::path& root, std::string_view sha512) const;

    /// Downloads exactly the recorded file into the store again, verified.
    void fetch(const std::filesystem::path& root, std::string_view sha512,
               const net::Network& network, content::ContentStore& store,
               const CurseForgeLookup& curseforge) const;
};

/// {"Modrinth":{"project":…,"version":…}} or {"CurseForge":{"project":N,"file":N,"sha1":…}}.
std::string write_source(const Source& source);
Source read_source(std::string_view text);

/// The record path of the object `sha512`; "Invalid SHA-512 checksum" for another text.
std::filesystem::path receipt_path(const std::filesystem::path& root, std::string_view sha512);

/// The recorded source of the object, or nothing when there is no record.
std::optional<Source> source(const std::filesystem::path& root, std::string_view sha512);

/// Remembers the source of a managed mod directly in "mods" from its recorded version; false
/// when the entry yields none.
bool remember_record(const std::filesystem::path& root, const modpack::SharedFile& entry);

/// Before a launch: when the object that the mod link `link` points at is missing, downloads it
/// again from its recorded source, so that the link resolves. The link itself is not touched.
void restore_link(const std::filesystem::path& root, const std::filesystem::path& link,
                  std::string_view sha512, const net::Network& network,
                  content::ContentStore& store, const CurseForgeLookup& curseforge);

} // namespace orvane_core::mod_cache

namespace orvane::json {

template <>
struct Rules<orvane_core::mod_cache::ModrinthSource> : RecordRules {
    static constexpr std::string_view name = "variant Source::Modrinth";
};
template <>
struct Rules<orvane_core::mod_cache::CurseForgeSource> : RecordRules {
    static constexpr std::string_view name = "variant Source::CurseForge";
};

} // namespace orvane::json
