/*
 * Gathers what there is to show about the content of one instance: file rows with their details, a
 * count and icons. The listing and the icons copy paths and rows out under the store mutex and
 * read the files after releasing it, through the details cache. A file that cannot be read costs
 * only its own details or icon, while an invalid requested name fails the whole icon request.
 */
#include "instances/content_listing.hpp"

#include "content/linking.hpp"
#include "files/paths.hpp"
#include "support/error.hpp"

namespace orvane_core::instance_content {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

constexpr std::size_t max_icons = 32;

/// The details of one row; nothing when its path is unsafe or its link broken.
std::optional<mod_details::Details> row_details(mod_details::Cache& cache, const fs::path& root,
                                                const fs::path& folder, const model::ModFile& row) {
    // The path check must come before the read, because the cache would otherwise open a file the
    // check refuses.
    try {
        const auto path = store::lexical_join(folder, row.filename);
        content::check_mod_path(root, path);
        return cache.read(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

ContentListing content_listing(orvane::Guarded<store::Store>& store, mod_details::Cache& details,
                               const orvane::Uuid& id, Kind kind, std::optional<bool> bundled) {
    model::Instance instance;
    fs::path root;
    store::ContentInventory inventory;
    {
        auto locked = store.lock();
        instance = locked->get(id);
        root = locked->data_dir();
        inventory = locked->content_inventory(id, kind, bundled);
    }
    const auto folder = instance.directory / instance_content::folder(kind);
    std::map<std::string, const modrinth::Version*> versions;
    for (const auto& file : inventory.managed) {
        // These pointers lead into inventory.managed, which must stay unchanged while the loop
        // below uses them.
        if (file.version) versions.insert_or_assign(file.path, &*file.version);
    }

    ContentListing listing;
    for (const auto& row : inventory.rows) {
        // The filter spares only the details; the row itself still goes out in listing.files.
        if (bundled && row.bundled != *bundled) continue;
        auto found = row_details(details, root, folder, row);
        if (!found) continue;
        const auto version = versions.find(instance_content::enabled_key(kind, row.filename));
        // Mods keep the name and version read from the file; other kinds take those of their
        // managed version. A version named "Pack 1.2" with number "1.2" shows both, while one
        // whose name is also "1.2" leaves the version empty.
        if (kind != Kind::Mod && version != versions.end()) {
            found->name = version->second->name;
            found->version = version->second->version_number != version->second->name
                                 ? std::optional(version->second->version_number)
                                 : std::nullopt;
        }
        listing.details.push_back(
            {row.filename, found->name, found->version, found->icon_key, found->file_key});
    }
    details.save();
    // The rows are moved only now because the loop above still reads them.
    listing.files = std::move(inventory.rows);
    return listing;
}

std::vector<model::ModFile> content_files(orvane::Guarded<store::Store>& store,
                                          const orvane::Uuid& id, Kind kind) {
    return store.lock()->content_files(id, kind);
}

std::size_t content_count(orvane::Guarded<store::Store>& store, const orvane::Uuid& id) {
    auto locked = store.lock();
    std::size_t count = 0;
    // One lock covers all kinds, so the total belongs to a single moment. Directories count as
    // entries too.
    for (const auto kind : all_kinds) count += locked->content_entries(id, kind).size();
    return count;
}

std::map<std::string, std::optional<std::string>>
content_icons(orvane::Guarded<store::Store>& store, mod_details::Cache& details,
              const orvane::Uuid& id, const std::vector<std::string>& filenames, Kind kind) {
    if (filenames.size() > max_icons) throw Error("Too many mod icons requested");
    fs::path root;
    fs::path folder;
    {
        auto locked = store.lock();
        root = locked->data_dir();
        // The store's checks: the instance still owns its folder, and no link leads out of it.
        folder = locked->content_dir(id, kind);
    }
    std::map<std::string, std::optional<std::string>> icons;
    for (const auto& name : filenames) {
        // Without separators or a colon, the name can only mean an entry directly in the folder it
        // is joined to.
        if (name.find_first_of("/:\\") != std::string::npos) throw Error("Invalid mod filename");
        const auto base = base_name(name);
        if (base.size() < 4 || !base.ends_with(suffix(kind))) throw Error("Invalid mod filename");
        const auto path = store::lexical_join(folder, name);
        try {
            content::check_mod_path(root, path);
        } catch (const std::exception&) {
            // A refused path leaves its name out of the map, so the caller has to expect fewer
            // entries than names.
            continue;
        }
        icons.insert_or_assign(name, details.icon(path));
    }
    return icons;
}

} // namespace orvane_core::instance_content
