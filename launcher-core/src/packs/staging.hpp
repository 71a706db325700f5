#pragma once

// Staging turns a pack whose manifest has been read into a complete instance folder that nobody
// uses yet: every pack file fetched from the content store and placed, every override
// extracted, and the launcher's own lists and marker written. The caller renames the folder
// into place as a new instance or swaps it with the instance being updated; staging registers
// nothing.

#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "files/verification.hpp"
#include "net/network.hpp"
#include "packs/pack_index.hpp"
#include "packs/pack_install.hpp"
#include "providers/curseforge.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::modpack {

inline constexpr std::string_view pack_files_name = ".orvane-pack-files.json";

/// The staging folder ".pack-{id}-{6 random letters and digits}", deleted with everything in it
/// when dropped, unless it was moved away first.
class PackFolder {
public:
    /// `announce` receives the drawn name before the folder is created, so that a journal can
    /// name it before it exists.
    PackFolder(const std::filesystem::path& parent, const orvane::Uuid& id,
               const std::function<void(const std::string& name)>& announce = {});
    PackFolder(PackFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PackFolder& operator=(PackFolder&&) = delete;
    ~PackFolder();

    const std::filesystem::path& path() const { return path_; }
    /// The folder was moved into place; nothing is deleted any more.
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

struct StagedPack {
    model::Instance instance;
    std::optional<std::uint32_t> recommended_memory;
    PackFolder folder;
    verification::InstalledReceipts receipts;
};

/// A pack file fetched into the content store.
struct Fetched {
    std::filesystem::path object;
    /// The version record a CurseForge mod carries in the managed-content list.
    std::optional<modrinth::Version> version;
};

/// The provider's way of fetching one pack file into the content store, reporting its bytes to
/// the install and stopping when it is paused.
using Fetch = std::function<Fetched(const PackFile&, pack_install::Install&)>;

/// What a CurseForge pack adds to staging: the plan's file records by target path and, when
/// manual downloads are on, the project records and the Downloads folder to watch.
struct CurseForgeRecords {
    std::map<std::string, curseforge::File> files;
    struct Manual {
        std::map<std::uint64_t, curseforge::Mod> projects;
        std::optional<std::filesystem::path> downloads;
    };
    std::optional<Manual> manual;
};

/// The shared inputs of staging.
struct StageInput {
    const std::filesystem::path& root;
    const orvane::archive::ZipReader& archive;
    const Index& index;
    const OptionalFiles& optional;
    std::vector<std::string> override_prefixes;
    const CurseForgeRecords* curseforge = nullptr;
    pack_install::Install& install;
    Fetch fetch;
};

/// Stages a Modrinth ".mrpack".
StagedPack stage(const net::Network& network, content::ContentStore& store,
                 const std::filesystem::path& root, const std::filesystem::path& archive,
                 const OptionalFiles& optional, pack_install::Install& install);

/// The procedure both pack formats share.
StagedPack stage_index(const StageInput& input);

/// The Modrinth way of fetching one pack file, by its SHA-512 from its download addresses.
Fetch modrinth_fetch(const net::Network& network, content::ContentStore& store,
                     const std::filesystem::path& root);

} // namespace orvane_core::modpack
