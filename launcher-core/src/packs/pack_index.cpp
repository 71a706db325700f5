/*
 * Checks a zipped pack's manifest and derives from it the game version and loader, the files the
 * player may choose and the paths a pack may write. The header's templates call the helpers in
 * detail to open the archive and read the manifest text, then parse it. optional_files takes that
 * route and then applies check_index, while pack_loader and pack_path work on the values passed
 * in. A broken pack rule ends in an Error, a malformed player choice in JSON in Invalid.
 */
#include "packs/pack_index.hpp"

#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace orvane_core::modpack {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::with_context;

// The view points into env or at a literal, so it must not outlive this PackFile or a change to
// its env.
std::string_view PackFile::client() const {
    if (env) {
        if (const auto found = env->find("client"); found != env->end()) return found->second;
    }
    return "required";
}

namespace detail {

orvane::archive::ZipReader open_archive(const fs::path& file) {
    orvane::archive::ZipReader archive(file);
    if (archive.size() > max_archive_entries) throw Error("Modpack archive has too many entries");
    return archive;
}

std::string manifest_text(const orvane::archive::ZipReader& archive, const std::string& entry) {
    const auto missing = fmt::format("Modpack is missing {}", entry);
    const auto index = archive.find(entry);
    if (!index) throw Error(missing);
    if (!with_context(missing, [&] { return archive.opens(*index); })) throw Error(missing);
    // Testing the declared size first refuses an oversized manifest before anything is unpacked.
    if (archive.declared_size(*index) > max_manifest_bytes) {
        throw Error("Modpack manifest is too large");
    }
    try {
        return archive.read(*index, max_manifest_bytes + 1);
    } catch (const orvane::archive::EntryTooLarge&) {
        // The declared size understated the entry.
        throw Error("Modpack manifest is too large");
    }
}

} // namespace detail

void check_index(const Index& index) {
    if (index.format_version != 1 || index.game != "minecraft") {
        throw Error("Unsupported modpack format or game");
    }
    if (index.files.size() > max_pack_files) throw Error("Modpack contains too many files");
}

std::pair<std::string, model::Loader> pack_loader(const StringMap& dependencies) {
    const auto game = dependencies.find("minecraft");
    if (game == dependencies.end()) throw Error("Modpack has no Minecraft version");
    constexpr std::array known{"minecraft", "fabric-loader", "forge", "neoforge"};
    for (const auto& [key, value] : dependencies) {
        // Every key is checked, so a pack naming some other loader is refused instead of falling
        // through to Vanilla at the end.
        if (std::ranges::find(known, key) == known.end()) {
            throw Error(
                "This pack needs an unsupported loader (supported: Fabric, Forge, NeoForge)");
        }
    }
    const auto version = game->second;
    const auto fabric = dependencies.find("fabric-loader");
    const auto forge = dependencies.find("forge");
    const auto neoforge = dependencies.find("neoforge");
    const auto loaders = (fabric != dependencies.end()) + (forge != dependencies.end()) +
                         (neoforge != dependencies.end());
    if (loaders > 1) throw Error("Modpack specifies multiple loaders");
    if (fabric != dependencies.end()) return {version, model::Fabric{fabric->second}};
    if (forge != dependencies.end()) {
        const auto& value = forge->second;
        // Forge versions carry the game version in front: for 1.20.1, "47.2.0" becomes
        // "1.20.1-47.2.0", and a value already in that form stays as it is.
        const auto prefixed = value.starts_with(version + "-");
        return {version, model::Forge{prefixed ? value : version + "-" + value}};
    }
    if (neoforge != dependencies.end()) {
        const auto& value = neoforge->second;
        // Only game version 1.20.1 gets the prefix for NeoForge: "47.1.5" becomes "1.20.1-47.1.5",
        // while "21.1.5" for 1.21.1 is left alone.
        const bool legacy = version == "1.20.1" && !value.starts_with("1.20.1-");
        return {version, model::NeoForge{legacy ? "1.20.1-" + value : value}};
    }
    return {version, model::Vanilla{}};
}

fs::path pack_path(const fs::path& base, std::string_view path) {
    // Looks at each component, not just the first, so "mods/.Orvane-x/a.jar" is refused too.
    for (const auto component : orvane::split(path, '/')) {
        if (orvane::ascii_lower(component).starts_with(".orvane")) {
            throw Error("Modpack cannot overwrite launcher metadata");
        }
    }
    return modrinth::portable_path(base, path);
}

bool OptionalFiles::selects(const std::string& id) const {
    if (const auto* all = std::get_if<bool>(&choice)) return *all;
    return std::get<std::set<std::string>>(choice).contains(id);
}

std::vector<OptionalPackFile> optional_files(const fs::path& archive) {
    const auto pack = read_manifest<Index>(archive, std::string(index_entry));
    check_index(pack.manifest);
    std::set<std::string> overridden;
    for (std::size_t i = 0; i < pack.archive.size(); ++i) {
        const auto name = pack.archive.entry(i).name;
        for (const std::string_view prefix : {"overrides/", "client-overrides/"}) {
            // Cutting the prefix makes names comparable with index paths: "overrides/mods/a.jar"
            // is stored as "mods/a.jar". The comparison below is exact, including case.
            if (name.starts_with(prefix)) overridden.insert(name.substr(prefix.size()));
        }
    }
    std::vector<OptionalPackFile> offered;
    for (const auto& file : pack.manifest.files) {
        if (file.client() == "optional" && !overridden.contains(file.path)) {
            // The path serves as both identifier and shown name, so a choice made from this list
            // holds index paths.
            offered.push_back({file.path, file.path});
        }
    }
    return offered;
}

} // namespace orvane_core::modpack

namespace orvane::json {

using orvane_core::modpack::OptionalFiles;

OptionalFiles Codec<OptionalFiles>::read(const Value& value) {
    const auto mismatch = [] {
        return Invalid("data did not match any variant of untagged enum OptionalFiles");
    };
    if (value.is_bool()) return {value.get_bool()};
    if (!value.is_array()) throw mismatch();
    std::set<std::string> ids;
    // One item that is not a string refuses the whole array. Duplicates collapse in the set, and
    // an empty array selects nothing, just as false does.
    for (const auto& item : value.get_array()) {
        if (!item.is_string()) throw mismatch();
        ids.emplace(item.get_string());
    }
    return {std::move(ids)};
}

Value Codec<OptionalFiles>::write(const OptionalFiles& files) {
    if (const auto* all = std::get_if<bool>(&files.choice)) return *all;
    // The identifiers come out in the set's sorted order, not in the order they were read.
    Array ids;
    for (const auto& id : std::get<std::set<std::string>>(files.choice)) ids.emplace_back(id);
    return ids;
}

} // namespace orvane::json
