/*
 * Takes snapshots of an instance's content folder and works out which managed files are required
 * by which others. A snapshot joins the managed list's fingerprint with, for each counted entry,
 * the place it leads to and the fingerprint found there, so comparing two of them shows whether
 * the content changed in between. The requirement lookup uses the versions recorded in the managed
 * list, narrowed to files that are present on disk.
 */
#include "content/install_plan.hpp"

#include "content/linking.hpp"
#include "files/paths.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <algorithm>

namespace orvane_core::install_plan {

namespace fs = std::filesystem;
using instance_content::Kind;

namespace {

constexpr std::string_view disabled_suffix = ".disabled";

// Only a missing file gives an empty result; other errors are thrown, so a list that cannot be
// examined is not taken for an absent one.
std::optional<verification::Fingerprint> fingerprint_if_exists(const fs::path& path) {
    std::error_code code;
    if (const auto status = fs::status(path, code); code) {
        if (orvane::is_not_found(code)) return std::nullopt;
        throw orvane::system_error(code);
    }
    return verification::Fingerprint::read(path);
}

bool counted(std::string_view name, Kind kind, bool include_disabled) {
    // With disabled files included, "a.jar.disabled" is judged as "a.jar"; otherwise the ending
    // stays on and the kind's suffix does not match.
    if (include_disabled && name.size() >= disabled_suffix.size() &&
        name.ends_with(disabled_suffix))
        name.remove_suffix(disabled_suffix.size());
    return name.size() >= 4 && name.ends_with(instance_content::suffix(kind));
}

// Links are followed, and an error counts as not a regular file.
bool regular_file(const fs::path& path) {
    std::error_code code;
    return fs::is_regular_file(fs::status(path, code));
}

} // namespace

Inventory Inventory::read(const model::Instance& instance, Kind kind, const fs::path& root,
                          bool include_disabled) {
    // Game version and loader take part in the comparison, so a change of either makes an older
    // snapshot unequal even when no file moved.
    Inventory inventory{instance.directory, instance.game_version, instance.loader, {}, {}};
    inventory.managed_list =
        fingerprint_if_exists(store::safe_join(instance.directory, modpack::managed_list_name));
    const auto folder = store::safe_join(instance.directory, instance_content::folder(kind));

    std::error_code code;
    fs::directory_iterator entries(folder, code);
    if (code) {
        // A missing folder means no content, but the managed list's fingerprint read above is
        // still returned.
        if (orvane::is_not_found(code)) return inventory;
        throw orvane::system_error(code);
    }
    // A failed increment turns the iterator into the end, so the loop stops quietly; the check of
    // the code after it keeps a partial listing from passing as a full snapshot.
    for (; entries != fs::directory_iterator(); entries.increment(code)) {
        const auto& path = entries->path();
        const auto name = path.filename().string();
        if (!name.empty() && orvane::is_utf8(name) && counted(name, kind, include_disabled)) {
            if (content::check_mod_path_unless_broken(root, path)) {
                // It counts by where it points, so that a repair changes the snapshot.
                auto target = fs::read_symlink(path, code);
                if (code) throw orvane::system_error(code);
                // There is no file behind a broken link, so an empty fingerprint fills the place.
                inventory.files.emplace(path,
                                        std::pair(std::move(target), verification::Fingerprint{}));
            } else if (!fs::is_directory(fs::status(path, code))) {
                // For a link this records the file it leads to, so pointing the same name at
                // another object changes the snapshot.
                const auto canonical = fs::canonical(path, code);
                if (code) throw orvane::system_error(code);
                inventory.files.emplace(
                    path, std::pair(canonical, verification::Fingerprint::read(canonical)));
            }
        }
    }
    if (code) throw orvane::system_error(code);
    return inventory;
}

std::map<std::string, std::vector<std::string>>
required_by(const model::Instance& instance, const std::vector<modpack::SharedFile>& managed,
            Kind kind) {
    const auto prefix = std::string(instance_content::folder(kind)) + "/";
    std::vector<std::pair<std::string, const modrinth::Version*>> candidates;
    for (const auto& file : managed) {
        if (!file.path.starts_with(prefix) || !file.version) continue;
        // The list records the enabled name, so a file that was switched off is looked for under
        // the same name with ".disabled" added.
        const auto path = store::lexical_join(instance.directory, file.path);
        const auto disabled = store::lexical_join(instance.directory, file.path + ".disabled");
        // The candidates keep pointers into the caller's managed list, which stays unchanged for
        // the whole call.
        if (regular_file(path) || regular_file(disabled))
            candidates.emplace_back(file.path.substr(prefix.size()), &*file.version);
    }
    std::map<std::string, std::string> by_version;
    std::map<std::string, std::string> by_project;
    for (const auto& [name, version] : candidates) {
        // When two files share a version or project id, the later one in the list wins.
        by_version.insert_or_assign(version->id, name);
        by_project.insert_or_assign(version->project_id, name);
    }

    std::map<std::string, std::vector<std::string>> required;
    for (const auto& [name, version] : candidates) {
        for (const auto& dependency : version->dependencies) {
            if (dependency.dependency_type != "required") continue;
            const std::string* match = nullptr;
            // A project id takes precedence: if no file has that project, the version id is not
            // tried instead.
            if (dependency.project_id) {
                const auto found = by_project.find(*dependency.project_id);
                if (found != by_project.end()) match = &found->second;
            } else if (dependency.version_id) {
                const auto found = by_version.find(*dependency.version_id);
                if (found != by_version.end()) match = &found->second;
            }
            // The map runs from the required file to those that need it: if a.jar requires b.jar,
            // the entry b.jar lists a.jar. A file that matches its own dependency is skipped.
            if (!match || *match == name) continue;
            auto& requirers = required[*match];
            // Two dependencies of one file can lead to the same match, and its name is listed
            // once.
            if (std::ranges::find(requirers, name) == requirers.end()) requirers.push_back(name);
        }
    }
    return required;
}

} // namespace orvane_core::install_plan
