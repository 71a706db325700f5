/*
 * Builds a complete instance folder under a temporary name and hands it back as a StagedPack.
 * stage reads and checks a Modrinth manifest, then passes it to stage_index, which also serves the
 * other pack format. There the Tables are filled first from the index and then from the override
 * entries, checked for conflicts, and used to place the files and write the lists. This order
 * matters, since each step relies on what the earlier ones refused. Until the result is returned,
 * an exception destroys the PackFolder and with it everything staged.
 */
#include "packs/staging.hpp"

#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "model/content_kind.hpp"
#include "packs/manual_files.hpp"
#include "packs/pack_journal.hpp"
#include "packs/placement.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <unordered_set>

namespace orvane_core::modpack {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

constexpr std::uint64_t max_override_bytes = 2147483648; // 2 GiB
constexpr int folder_attempts = 16;
constexpr std::array content_folders{"mods", "datapacks", "shaderpacks", "resourcepacks"};

std::string random_part() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> bytes{};
    if (RAND_bytes(bytes.data(), bytes.size()) != 1) throw Error("Could not draw a random name");
    std::string text;
    // The remainder picks one of 36 characters: byte 200 gives 200 - 5 * 36 = 20, the letter "u".
    for (const auto byte : bytes) text += alphabet[byte % alphabet.size()];
    return text;
}

/// The pack-base entry of a lower-cased pack path: the kind folder and the name below it, every
/// trailing ".disabled" removed; nothing outside the four content folders. The path is lowered
/// as `bundled_path` lowers a file's name, since the two are compared.
std::optional<std::string> base_entry(const std::string& lowered) {
    const auto slash = lowered.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto folder = lowered.substr(0, slash);
    if (std::ranges::find(content_folders, folder) == content_folders.end()) return std::nullopt;
    const auto rest = std::string_view(lowered).substr(slash + 1);
    // Only the first name below the folder counts: "mods/a.jar.disabled" gives "mods/a.jar", and
    // "shaderpacks/x/y.txt" gives "shaderpacks/x".
    return folder + "/" +
           instance_content::without_disabled_endings(rest.substr(0, rest.find('/')));
}

/// The working tables of one staging run.
struct Tables {
    /// Every kept pack file and override, by lower-cased path, as written.
    std::map<std::string, std::string> paths;
    /// Override path → archive entry; a later prefix replaces an earlier one.
    std::map<std::string, std::size_t> overrides;
    // The files still to be fetched. stage_index removes those that an override replaces, and
    // place_everything those that are downloaded by hand.
    std::vector<PackFile> to_place;
};

// Keeps the required files and the selected optional ones. A path that differs from a kept one
// only in ASCII case is refused, since both would be the same file on a file system that ignores
// case.
void choose_files(const StageInput& input, const fs::path& folder, Tables& tables) {
    for (const auto& file : input.index.files) {
        // Called for its check alone, and before the environment is read, so a bad path fails the
        // pack even in a file that would be skipped.
        pack_path(folder, file.path);
        const auto client = file.client();
        bool kept = false;
        if (client == "required") {
            kept = true;
        } else if (client == "optional") {
            kept = input.optional.selects(file.path);
        } else if (client != "unsupported") {
            throw Error("Unknown modpack client environment");
        }
        if (!kept) continue;
        if (!tables.paths.emplace(orvane::ascii_lower(file.path), file.path).second) {
            throw Error("Duplicate or case-conflicting modpack path");
        }
        tables.to_place.push_back(file);
    }
}

// Expects the pack files in the tables already, so that overrides are compared with them too. An
// override may replace a pack file or an entry of an earlier prefix, but only with exactly the
// same spelling. The size limit counts every matching file entry, including those that are
// replaced later.
void collect_overrides(const StageInput& input, const fs::path& folder, Tables& tables) {
    std::uint64_t total = 0;
    for (const auto& prefix : input.override_prefixes) {
        // Begun anew for each prefix: the same path twice under one prefix is an error, while the
        // same path under two prefixes is a replacement.
        std::unordered_set<std::string> names;
        for (std::size_t index = 0; index < input.archive.size(); ++index) {
            const auto entry = input.archive.entry(index);
            if (!entry.name.starts_with(prefix)) continue;
            if (entry.is_symlink()) throw Error("Archive symlinks are not supported");
            // Directories are passed over before the path check; the entry "overrides/" itself
            // would leave an empty path.
            if (entry.is_directory()) continue;
            const auto path = entry.name.substr(prefix.size());
            pack_path(folder, path);
            const auto size = input.archive.declared_size(index);
            // Compares with the room that is left, because the sum itself would wrap around and
            // slip under the limit.
            if (total > std::numeric_limits<std::uint64_t>::max() - size) {
                throw Error("Archive size overflow");
            }
            total += size;
            if (total > max_override_bytes) throw Error("Modpack overrides exceed 2 GiB");
            const auto lowered = orvane::ascii_lower(path);
            if (!names.insert(lowered).second) throw Error("Duplicate override path");
            const auto [at, inserted] = tables.paths.emplace(lowered, path);
            if (!inserted && at->second != path) throw Error("Case-conflicting override paths");
            // The later prefix wins: with "overrides/config/a.txt" and
            // "client-overrides/config/a.txt", the index of the second entry stays.
            tables.overrides.insert_or_assign(path, index);
        }
    }
}

// Refuses a pack in which one path is a file and also the folder of another. For "config/a/b.txt"
// it looks up "config/a" and then "config". The keys are lower-cased, so a conflict that differs
// only in ASCII case is found as well.
void check_ancestors(const Tables& tables) {
    for (const auto& [key, written] : tables.paths) {
        // The test for a slash above 0 keeps slash - 1 from wrapping to npos, which would start
        // the search at the end again and never finish.
        for (auto slash = key.rfind('/'); slash != std::string::npos && slash > 0;
             slash = key.rfind('/', slash - 1)) {
            if (tables.paths.contains(key.substr(0, slash))) {
                throw Error("Conflicting file and directory in pack");
            }
        }
    }
}

void write_pack_base(const fs::path& folder, const Tables& tables) {
    std::set<std::string> entries;
    for (const auto& [key, written] : tables.paths) {
        // Starts from the written path and not from the key, whose lowering covers ASCII only. The
        // set folds the many files of one unpacked folder into a single entry and keeps the list
        // sorted.
        if (auto entry = base_entry(orvane::lower_case(written))) entries.insert(std::move(*entry));
    }
    store::atomic_write(store::safe_join(folder, pack_base_name),
                        orvane::json::write(std::vector(entries.begin(), entries.end())));
}

std::uint64_t download_total(const std::vector<PackFile>& files) {
    std::uint64_t total = 0;
    for (const auto& file : files) {
        if (total > std::numeric_limits<std::uint64_t>::max() - file.file_size) {
            throw Error("Pack download size overflow");
        }
        total += file.file_size;
    }
    return total;
}

model::Instance staged_instance(const StageInput& input) {
    const auto [game, loader] = pack_loader(input.index.dependencies);
    const auto games = store::lexical_join(input.root, "games");
    // The directory is the final place under "games", not the staging folder; write_lists uses a
    // changed copy for its writes.
    model::Instance instance(input.index.name,
                             store::lexical_join(games, orvane::to_string(input.install.id())));
    instance.id = input.install.id();
    instance.game_version = game;
    instance.loader = loader;
    instance.pack = model::PackOrigin{.name = input.index.name, .version = input.index.version_id};
    instance.validate();
    // A fresh install names the instance after the pack; an update (staged beside the folder
    // it replaces) keeps the name the instance has.
    if (!input.install.staging_root) model::check_given_name(instance.name);
    return instance;
}

/// Places the files and overrides, with the manual-download worker beside them for the files
/// a CurseForge pack needs downloaded by hand; the manual files are placed last.
std::vector<Placed> place_everything(const StageInput& input, const Placement& placement,
                                     Tables& tables) {
    const auto* manual =
        input.curseforge && input.curseforge->manual ? &*input.curseforge->manual : nullptr;
    if (!manual) return place_all(placement, tables.to_place, tables.overrides);
    std::vector<curseforge::File> records;
    // Every file to place needs a record under its path; at throws when one is missing.
    for (const auto& file : tables.to_place)
        records.push_back(input.curseforge->files.at(file.path));
    auto pending = manual_files::Pending::prepare(input.root, records, manual->projects);
    // Taken before pending is moved from below.
    const auto ids = pending.ids();
    std::vector<PackFile> by_hand;
    // The predicate also collects what it removes, so each file ends up in exactly one of the two
    // lists.
    std::erase_if(tables.to_place, [&](const PackFile& file) {
        if (!ids.contains(input.curseforge->files.at(file.path).id)) return false;
        by_hand.push_back(file);
        return true;
    });
    std::vector<Placed> placed;
    std::move(pending).alongside(input.root, manual->downloads, input.install, [&] {
        placed = place_all(placement, tables.to_place, tables.overrides);
    });
    if (!by_hand.empty()) {
        input.install.stage(pack_install::Phase::files, "Placing verified downloads");
        // These go through the same fetch as the others, but only after alongside has returned.
        for (const auto& file : by_hand) {
            input.install.check_pause();
            placed.push_back(place_file(placement, file));
        }
    }
    return placed;
}

// Writes the hash of every kept path, the list of shared content and the marker, all inside the
// staging folder.
void write_lists(const model::Instance& instance, const fs::path& folder, const Tables& tables,
                 const std::vector<Placed>& placed) {
    std::map<std::string, std::string> hashes;
    for (const auto& file : placed) hashes.emplace(file.path, orvane::ascii_lower(file.sha512));
    for (const auto& [key, written] : tables.paths) {
        if (!hashes.contains(written)) {
            // Reached for private overrides, which place_all leaves out of its result; their hash
            // is taken from the extracted file.
            hashes.emplace(written, content::digest(pack_path(folder, written)));
        }
    }
    store::atomic_write(store::safe_join(folder, pack_files_name), orvane::json::write(hashes));
    std::vector<SharedFile> shared;
    std::ranges::copy_if(placed, std::back_inserter(shared),
                         [](const Placed& file) { return file.storage != "private"; });
    auto staged = instance;
    // Only the copy points at the staging folder, so the instance handed back keeps its final
    // directory.
    staged.directory = folder;
    write_shared_files(staged, shared);
    store::write_marker(folder, instance.id);
}

} // namespace

PackFolder::PackFolder(const fs::path& parent, const orvane::Uuid& id,
                       const std::function<void(const std::string& name)>& announce) {
    for (int attempt = 0; attempt < folder_attempts; ++attempt) {
        const auto name = fmt::format(".pack-{}-{}", orvane::to_string(id), random_part());
        const auto candidate = store::safe_join(parent, name);
        if (store::entry_exists(candidate)) continue;
        // Runs again for each new name drawn, so the receiver must let a later name replace an
        // earlier one.
        if (announce) announce(name);
        std::error_code error;
        // False without an error means that the name was taken since the check above; the loop
        // then draws another.
        if (fs::create_directory(candidate, error)) {
            // Set only after this call created the folder, so the destructor cannot delete one
            // that belongs to someone else.
            path_ = candidate;
            return;
        }
        if (error) throw orvane::system_error(error);
    }
    throw Error("Could not create the pack staging folder");
}

PackFolder::~PackFolder() {
    std::error_code ignored;
    // The path is empty after release or a move. Errors are dropped because a destructor must not
    // throw.
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

StagedPack stage_index(const StageInput& input) {
    if (input.archive.size() > max_archive_entries) {
        throw Error("Modpack archive has too many entries");
    }
    check_index(input.index);
    auto instance = staged_instance(input);
    const auto games = store::safe_join(input.root, "games");
    store::create_folders(games);
    // An update's staging folder is named in its journal before it exists, so that a crash
    // at any point leaves no folder that recovery cannot find.
    const auto announce = [&](const std::string& name) {
        const auto journal =
            pack_journal::file(input.root, input.install.id(), pack_journal::staging_name);
        store::atomic_write(journal, orvane::json::write(name));
    };
    std::function<void(const std::string&)> announced;
    // Stays empty for a fresh install, and PackFolder then skips the announcement.
    if (input.install.staging_root) announced = announce;
    PackFolder folder(input.install.staging_root.value_or(games), input.install.id(), announced);
    Tables tables;
    choose_files(input, folder.path(), tables);
    collect_overrides(input, folder.path(), tables);
    check_ancestors(tables);
    write_pack_base(folder.path(), tables);
    // An override wins over the download of the same path, so that file is not fetched. Comparing
    // exact spellings is enough, as collect_overrides refused any other case.
    std::erase_if(tables.to_place,
                  [&](const PackFile& file) { return tables.overrides.contains(file.path); });
    // Summed after the removal above, so that the progress total holds only what will be fetched.
    const auto bytes = download_total(tables.to_place);
    input.install.start_phase("Installing pack files",
                              tables.to_place.size() + tables.overrides.size(), bytes);

    verification::InstalledReceipts receipts;
    // Holds references to the locals here and to the input, so it must not be used after the
    // folder and receipts are moved out below.
    const Placement placement{.root = input.root,
                              .folder = folder.path(),
                              .archive = input.archive,
                              .install = input.install,
                              .receipts = receipts,
                              .fetch = input.fetch};
    const auto placed = place_everything(input, placement, tables);
    write_lists(instance, folder.path(), tables, placed);
    return StagedPack{.instance = std::move(instance),
                      .recommended_memory = std::nullopt,
                      .folder = std::move(folder),
                      .receipts = std::move(receipts)};
}

StagedPack stage(const net::Network& network, content::ContentStore& store, const fs::path& root,
                 const fs::path& archive, const OptionalFiles& optional,
                 pack_install::Install& install) {
    const auto pack = read_manifest<Index>(archive, std::string(index_entry));
    if (pack.manifest.files.size() > max_pack_files) throw Error("Modpack contains too many files");
    // Checks all files that will be kept before anything is created on disk. The rules for
    // skipping match choose_files, which also refuses unknown environments.
    for (const auto& file : pack.manifest.files) {
        const auto client = file.client();
        if (client == "unsupported" || (client == "optional" && !optional.selects(file.path)))
            continue;
        if (file.downloads.empty()) throw Error("Pack file has no download URL");
        // The results of this call and of object_path below are dropped; they serve to reject a
        // bad address or hash early.
        for (const auto& url : file.downloads) modrinth::download_url(url);
        const auto sha512 = file.hashes.find("sha512");
        if (sha512 == file.hashes.end()) throw Error("Pack file is missing SHA-512");
        content::object_path(root, sha512->second);
    }
    // The order of the prefixes decides which one wins: "client-overrides/" comes second and so
    // replaces "overrides/". The references stay valid because pack lives until stage_index
    // returns.
    return stage_index({.root = root,
                        .archive = pack.archive,
                        .index = pack.manifest,
                        .optional = optional,
                        .override_prefixes = {"overrides/", "client-overrides/"},
                        .curseforge = nullptr,
                        .install = install,
                        .fetch = modrinth_fetch(network, store, root)});
}

} // namespace orvane_core::modpack
