#pragma once

// CurseForge modpacks: a ZIP with "manifest.json" that names CurseForge projects and files by
// number, and a folder of overrides. The plan turns the manifest into a pack index so that one
// staging procedure serves both formats.

#include "content/object_store.hpp"
#include "packs/pack_index.hpp"
#include "packs/staging.hpp"
#include "providers/curseforge.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::curseforge_pack {

inline constexpr std::string_view manifest_entry = "manifest.json";

struct Loader {
    std::string id;
};
BOOST_DESCRIBE_STRUCT(Loader, (), (id))

struct Minecraft {
    std::string version;
    std::vector<Loader> mod_loaders;
    std::vector<orvane::json::Value> libraries;
    std::optional<std::uint32_t> recommended_ram;
};
BOOST_DESCRIBE_STRUCT(Minecraft, (), (version, mod_loaders, libraries, recommended_ram))

struct Entry {
    std::uint64_t project_id = 0;
    std::uint64_t file_id = 0;
    bool required = true;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (project_id, file_id, required))

std::string default_overrides();

struct Manifest {
    std::optional<std::string> version;
    std::string manifest_type;
    std::uint32_t manifest_version = 0;
    std::string name;
    Minecraft minecraft;
    std::vector<Entry> files;
    std::string overrides = default_overrides();

    /// The manifest as a pack's dependency map, after its checks.
    modpack::StringMap dependencies() const;
};
BOOST_DESCRIBE_STRUCT(Manifest, (),
                      (version, manifest_type, manifest_version, name, minecraft, files, overrides))

/// True when the archive holds a CurseForge modpack manifest; never fails.
bool is_pack_archive(const orvane::archive::ZipReader& archive);

struct PackPlan {
    modpack::Index index;
    std::string overrides;
    std::optional<std::uint32_t> recommended_memory_mb;
    orvane::archive::ZipReader archive;
    std::map<std::uint64_t, curseforge::Mod> projects;
    std::map<std::string, curseforge::File> files;
};

PackPlan plan(const curseforge::CurseForge& client, const std::filesystem::path& archive,
              const modpack::OptionalFiles& optional);

/// The manual-download mode of an install: off, or on with the Downloads folder when known.
struct ManualMode {
    bool on = false;
    std::optional<std::filesystem::path> downloads;
};

modpack::StagedPack stage_plan(const curseforge::CurseForge& client, content::ContentStore& store,
                               const std::filesystem::path& root, PackPlan plan,
                               const modpack::OptionalFiles& optional,
                               pack_install::Install& install, const ManualMode& manual);

std::vector<modpack::OptionalPackFile> optional_files(const curseforge::CurseForge& client,
                                                      const std::filesystem::path& archive);

} // namespace orvane_core::curseforge_pack

namespace orvane::json {

template <>
struct Rules<orvane_core::curseforge_pack::Loader> : CamelCaseRecord {};
template <>
struct Rules<orvane_core::curseforge_pack::Minecraft> : CamelCaseRecord {
    static constexpr std::array defaulted{std::string_view("libraries")};
};
template <>
struct Rules<orvane_core::curseforge_pack::Entry> : RecordRules {
    static constexpr std::array defaulted{std::string_view("required")};
    static constexpr std::array renamed{
        std::pair{std::string_view("project_id"), std::string_view("projectID")},
        std::pair{std::string_view("file_id"), std::string_view("fileID")}};
};
template <>
struct Rules<orvane_core::curseforge_pack::Manifest> : CamelCaseRecord {
    static constexpr std::array defaulted{std::string_view("overrides")};
};

} // namespace orvane::json
