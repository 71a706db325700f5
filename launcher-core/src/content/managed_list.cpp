/*
 * Reads and rewrites JSON documents in an instance folder, and turns content names and paths into
 * the forms they are matched by. Changing one entry of the managed list means reading the whole
 * list, editing it in memory and writing the whole list back atomically. No lock spans those
 * steps, so updates to one instance must run one after another. The pack's own list is read here
 * and not written.
 */
#include "content/managed_list.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/error.hpp"
#include "support/unicode.hpp"

#include <algorithm>

namespace orvane_core::modpack {

namespace fs = std::filesystem;
using instance_content::Kind;

namespace {

fs::path document_path(const model::Instance& instance, std::string_view name) {
    return store::safe_join(instance.directory, name);
}

} // namespace

std::vector<SharedFile> shared_files(const model::Instance& instance) {
    const auto path = document_path(instance, managed_list_name);
    const auto text = store::read_if_exists(path);
    if (!text) return {};
    return orvane::json::parse<std::vector<SharedFile>>(*text);
}

void write_shared_files(const model::Instance& instance, const std::vector<SharedFile>& files,
                        bool pretty) {
    const auto path = document_path(instance, managed_list_name);
    const auto bytes = pretty ? orvane::json::pretty(files) : orvane::json::write(files);
    store::atomic_write(path, bytes);
}

void record_shared(const model::Instance& instance, SharedFile file) {
    auto files = shared_files(instance);
    // Entries match by path alone, so the old checksum and version go with the old entry, as do
    // duplicates of that path.
    std::erase_if(files, [&](const SharedFile& entry) { return entry.path == file.path; });
    files.push_back(std::move(file));
    write_shared_files(instance, files);
}

std::set<std::string> bundled_files(const model::Instance& instance) {
    if (!instance.pack) return {};
    const auto path = document_path(instance, pack_base_name);
    // With a pack recorded, a missing list is an error and not an empty set, so "nothing bundled"
    // cannot be confused with "unknown".
    const auto text = orvane::with_context("Cannot read the modpack's content list",
                                           [&] { return store::read_file(path); });
    const auto paths = orvane::json::parse<std::vector<std::string>>(text);
    return {paths.begin(), paths.end()};
}

std::string bundled_path(Kind kind, std::string_view file_name) {
    // The name is lowered before it is stripped: "Sodium.JAR.Disabled" ends as "sodium.jar".
    return std::string(instance_content::folder(kind)) + "/" +
           instance_content::without_disabled_endings(orvane::lower_case(file_name));
}

std::optional<Kind> shared_kind(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto folder = path.substr(0, slash);
    const auto rest = path.substr(slash + 1);
    // Only the first slash ends the folder, so "mods/extra/a.jar" is a mod, while
    // "mods/a.jar.disabled" and "mods/A.JAR" give nothing.
    if (folder == "mods" && rest.size() >= 4 && rest.ends_with(".jar")) return Kind::Mod;
    if (folder == "resourcepacks" && !rest.empty() && rest.find('/') == std::string_view::npos) {
        const auto base = instance_content::base_name(rest);
        if (base.size() >= 4 && base.ends_with(".zip")) return Kind::ResourcePack;
    }
    return std::nullopt;
}

} // namespace orvane_core::modpack
