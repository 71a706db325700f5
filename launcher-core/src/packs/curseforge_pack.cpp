/*
 * Turns a CurseForge modpack archive into a staged pack in two stages. plan reads the manifest,
 * applies the local checks first, then asks CurseForge for the chosen files and their projects,
 * and builds an index whose paths are also the keys of the plan's file records. stage_plan hands
 * that index to the common staging procedure with a callback that looks each record up by path and
 * downloads it. optional_files works from the same manifest and offers the ids that plan later
 * matches against the user's choice.
 */
#include "packs/curseforge_pack.hpp"

#include "content/curseforge_downloads.hpp"
#include "model/instance.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <set>

namespace orvane_core::curseforge_pack {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

// Both bounds are inclusive. A recommendation outside them is dropped without failing the pack, so
// 256 is kept and 255 leaves the plan with no recommendation.
constexpr std::uint32_t min_memory_mb = 256;
constexpr std::uint32_t max_memory_mb = 262144;

// Splits a loader id into the dependency key and the version after the prefix. "fabric-0.15.11"
// gives {"fabric-loader", "0.15.11"} and "neoforge-21.1.1" gives {"neoforge", "21.1.1"}. Prefixes
// are matched by case.
std::pair<std::string, std::string> loader_dependency(const std::string& id) {
    const auto unsupported = [&] {
        return Error(fmt::format(
            "Unsupported pack loader: {}. Project Orvane supports Fabric, Forge, and NeoForge.",
            id));
    };
    std::string key;
    std::size_t prefix = 0;
    // The shortest accepted prefix, "forge-", has six characters, so a shorter id cannot name a
    // loader.
    if (id.size() < 6) throw unsupported();
    if (id.starts_with("forge-")) {
        key = "forge", prefix = 6;
    } else if (id.size() <= 8) {
        // With at most eight characters the nine of "neoforge-" cannot fit, which leaves "fabric-"
        // as the only other prefix to try.
        if (!id.starts_with("fabric-")) throw unsupported();
        key = "fabric-loader", prefix = 7;
    } else if (id.starts_with("neoforge-")) {
        key = "neoforge", prefix = 9;
    } else if (id.starts_with("fabric-")) {
        key = "fabric-loader", prefix = 7;
    } else {
        throw unsupported();
    }
    // An id that is only a prefix, such as "forge-", gets this far and is refused here, so the
    // returned version is never empty.
    if (id.size() == prefix) throw Error("Pack loader has no version");
    return {key, id.substr(prefix)};
}

// The visitor has one overload per loader type and no catch-all, so a new alternative in
// model::Loader fails to compile here until it is given a word.
std::string loader_name(const model::Loader& loader) {
    struct Name {
        std::string operator()(const model::Vanilla&) const { return "vanilla"; }
        std::string operator()(const model::Fabric&) const { return "fabric"; }
        std::string operator()(const model::Forge&) const { return "forge"; }
        std::string operator()(const model::NeoForge&) const { return "neoforge"; }
    };
    return std::visit(Name{}, loader);
}

// The comparison is by case: "Map.ZIP" does not end with ".zip" and is refused by plan.
bool ends_with_exactly(const std::string& name, std::string_view ending) {
    return name.size() >= 4 && name.ends_with(ending);
}

std::string_view required_ending(const std::string& folder) {
    return folder == "mods" ? ".jar" : ".zip";
}

/// The instance rules applied to the pack before anything is asked of CurseForge.
void check_instance(const Manifest& manifest, const std::pair<std::string, model::Loader>& loader) {
    // The probe exists only to run validate and is then discarded; the current directory merely
    // fills the constructor's path argument.
    model::Instance probe(manifest.name, fs::current_path());
    probe.game_version = loader.first;
    probe.loader = loader.second;
    probe.validate();
}

// Keeps required entries and the optional ones the user selected, in manifest order.
std::vector<Entry> chosen_entries(const Manifest& manifest,
                                  const modpack::OptionalFiles& optional) {
    std::vector<Entry> chosen;
    std::set<std::uint64_t> projects;
    for (const auto& entry : manifest.files) {
        // Unselected entries are skipped before the checks below, so two optional files of one
        // project are accepted as long as no more than one of them is chosen.
        if (!entry.required && !optional.selects(std::to_string(entry.file_id))) continue;
        if (entry.project_id == 0 || entry.file_id == 0 ||
            !projects.insert(entry.project_id).second) {
            throw Error("Pack contains invalid or duplicate project IDs");
        }
        chosen.push_back(entry);
    }
    return chosen;
}

} // namespace

std::string default_overrides() {
    return "overrides";
}

// Checks what the manifest declares before building the map, so callers that need only the checks
// may ignore the result. A pack without a loader yields just the "minecraft" entry.
modpack::StringMap Manifest::dependencies() const {
    if (manifest_type != "minecraftModpack" || manifest_version != 1) {
        throw Error("Unsupported CurseForge manifest");
    }
    if (files.size() > modpack::max_pack_files) throw Error("Modpack contains too many files");
    if (minecraft.mod_loaders.size() > 1) throw Error("Modpack specifies multiple loaders");
    if (!minecraft.libraries.empty()) throw Error("Legacy custom pack libraries are unsupported");
    // The joined path is dropped; the call is here for the checks portable_join makes on the
    // overrides folder name.
    modrinth::portable_join(".", overrides);
    modpack::StringMap map{{"minecraft", minecraft.version}};
    // More than one loader was refused above, so the first is the only one.
    if (!minecraft.mod_loaders.empty()) map.insert(loader_dependency(minecraft.mod_loaders[0].id));
    return map;
}

// Looser than Manifest::dependencies: loaders, libraries and file count are not looked at. A
// CurseForge pack with an unsupported loader is therefore still recognised here, and plan then
// reports the precise reason.
bool is_pack_archive(const orvane::archive::ZipReader& archive) {
    try {
        const auto manifest =
            modpack::manifest_entry<Manifest>(archive, std::string(manifest_entry));
        return manifest.manifest_type == "minecraftModpack" && manifest.manifest_version == 1 &&
               !manifest.minecraft.version.empty() && !orvane::trim(manifest.name).empty();
    } catch (const std::exception&) {
        return false;
    }
}

PackPlan plan(const curseforge::CurseForge& client, const fs::path& archive,
              const modpack::OptionalFiles& optional) {
    auto pack = modpack::read_manifest<Manifest>(archive, std::string(manifest_entry));
    const auto& manifest = pack.manifest;
    auto dependencies = manifest.dependencies();
    // Must come before the map is moved into the result's index below.
    const auto loader = modpack::pack_loader(dependencies);
    check_instance(manifest, loader);
    const auto chosen = chosen_entries(manifest, optional);

    std::vector<std::uint64_t> file_ids, project_ids;
    for (const auto& entry : chosen) {
        file_ids.push_back(entry.file_id);
        project_ids.push_back(entry.project_id);
    }
    // With nothing chosen, neither request is made, so a pack made up of overrides alone is
    // planned without asking CurseForge.
    const auto records =
        file_ids.empty() ? std::vector<curseforge::File>{} : client.files(file_ids);
    auto projects = project_ids.empty() ? std::map<std::uint64_t, curseforge::Mod>{}
                                        : client.content_projects(project_ids);
    // The archive is moved out of pack, while manifest still refers to pack's other member and
    // stays valid for the rest of the function.
    PackPlan result{.index = {.version_id = manifest.version,
                              .format_version = 1,
                              .game = "minecraft",
                              .name = manifest.name,
                              .files = {},
                              .dependencies = std::move(dependencies)},
                    .overrides = {},
                    .recommended_memory_mb = std::nullopt,
                    .archive = std::move(pack.archive),
                    .projects = {},
                    .files = {}};
    for (const auto& file : records) {
        file.validate();
        // Both numbers must match one entry. If the pack lists project 10 with file 55 and the
        // record for 55 belongs to project 11, the pack is refused.
        const auto match = std::ranges::find_if(chosen, [&](const Entry& entry) {
            return entry.file_id == file.id && entry.project_id == file.mod_id;
        });
        if (match == chosen.end()) throw Error("Pack file/project mismatch");
        // The project decides the folder, and the folder decides the ending: ".jar" for "mods",
        // ".zip" for the others. The call to at throws if CurseForge returned no such project.
        const auto folder = projects.at(file.mod_id).folder();
        if (!ends_with_exactly(file.file_name, required_ending(folder))) {
            throw Error(fmt::format("Unsupported pack file: {}", file.file_name));
        }
        const auto path = folder + "/" + file.file_name;
        // Two projects may ship files of the same name. In one folder they would share a path, and
        // the path is the key by which stage_plan finds the record.
        if (!result.files.emplace(path, file).second)
            throw Error("Pack contains duplicate filenames");
        // Hashes and downloads stay empty because the file is fetched through its CurseForge
        // record, not from the index entry.
        result.index.files.push_back({.path = path,
                                      .hashes = {},
                                      .downloads = {},
                                      .file_size = file.file_length,
                                      .env = std::nullopt});
    }
    result.projects = std::move(projects);
    // Leaves exactly one slash at the end, so "overrides" and "overrides//" both become
    // "overrides/". The slash keeps a sibling such as "overrides-old/" from matching the prefix.
    auto prefix = manifest.overrides;
    while (prefix.ends_with('/')) prefix.pop_back();
    result.overrides = prefix + "/";
    const auto ram = manifest.minecraft.recommended_ram;
    if (ram && *ram >= min_memory_mb && *ram <= max_memory_mb) result.recommended_memory_mb = ram;
    return result;
}

modpack::StagedPack stage_plan(const curseforge::CurseForge& client, content::ContentStore& store,
                               const fs::path& root, PackPlan plan,
                               const modpack::OptionalFiles& optional,
                               pack_install::Install& install, const ManualMode& manual) {
    const auto [game, loader] = modpack::pack_loader(plan.index.dependencies);
    const auto loader_word = loader_name(loader);
    // Staging gets a pointer to these records and the fetch callback refers to them, so they must
    // stay alive and unchanged until stage_index returns.
    modpack::CurseForgeRecords records{.files = plan.files, .manual = std::nullopt};
    if (manual.on) {
        records.manual = modpack::CurseForgeRecords::Manual{.projects = plan.projects,
                                                            .downloads = manual.downloads};
    }
    // Called with files of plan.index, whose paths were entered into the records together with the
    // index, so at finds each of them.
    const auto fetch = [&, game = game](const modpack::PackFile& file,
                                        pack_install::Install& reporter) {
        const auto& record = records.files.at(file.path);
        auto object = client.fetch_with_progress(record, store, root,
                                                 reporter.file_progress(file.path, std::nullopt));
        modpack::Fetched fetched{.object = std::move(object), .version = std::nullopt};
        if (file.path.starts_with("mods/")) {
            // Only mods carry a version. Its game versions and loaders are replaced by the pack's
            // own pair, so a file listed for 1.20 in a 1.20.1 Fabric pack is recorded as 1.20.1
            // and "fabric".
            auto version = record.version();
            version.game_versions = {game};
            version.loaders = {loader_word};
            fetched.version = std::move(version);
        }
        return fetched;
    };
    auto staged = modpack::stage_index({.root = root,
                                        .archive = plan.archive,
                                        .index = plan.index,
                                        .optional = optional,
                                        .override_prefixes = {plan.overrides},
                                        .curseforge = &records,
                                        .install = install,
                                        .fetch = fetch});
    staged.recommended_memory = plan.recommended_memory_mb;
    return staged;
}

// Lists the files a user may choose before plan is called. The id is the file number as text, the
// same form chosen_entries passes to selects, so file 4567 is offered and chosen as "4567".
std::vector<modpack::OptionalPackFile> optional_files(const curseforge::CurseForge& client,
                                                      const fs::path& archive) {
    const auto manifest =
        modpack::read_manifest<Manifest>(archive, std::string(manifest_entry)).manifest;
    // Called for its checks alone, so an unsupported pack fails before the user is offered a
    // choice.
    manifest.dependencies();
    std::vector<std::uint64_t> ids;
    for (const auto& entry : manifest.files) {
        if (!entry.required) ids.push_back(entry.file_id);
    }
    if (ids.empty()) return {};
    std::vector<modpack::OptionalPackFile> offered;
    for (const auto& file : client.files(ids)) {
        offered.push_back({.id = std::to_string(file.id), .name = file.file_name});
    }
    return offered;
}

} // namespace orvane_core::curseforge_pack
