/*
 * Measures what the data directory and the instance folders take up on disk, and finds shared
 * objects without a known use so that they can be deleted. Each fresh report comes from survey,
 * which maps the shared objects by device and inode, walks the folders for links and receipts,
 * clears the markers of objects in use and then inspects the rest. A Survey holds the state of one
 * such walk. Between runs, files under cache/storage keep the last report, the inspection results
 * and the markers, whose modification times tell how long an object has been unused. Deletion goes
 * by object name through delete_object.
 */
#include "storage/report.hpp"

#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "packs/curseforge_pack.hpp"
#include "packs/pack_index.hpp"
#include "packs/pack_journal.hpp"
#include "support/archive.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace orvane_core::storage {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

constexpr std::string_view report_file = "cache/storage/report-v1.json";
constexpr std::string_view inspections_file = "cache/storage/inspections-v1.json";
// Holds an empty file for each object observed as unused, named by the object's hash.
constexpr std::string_view markers_folder = "cache/storage/unused";
constexpr std::size_t max_inspection_workers = 4;
constexpr auto seconds_per_day = std::chrono::seconds(86400);

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// A file of the object store; a link count of 1 means that its name in the store is its only hard
// link.
struct SharedObject {
    fs::path path;
    std::uint64_t links = 0;
    std::uint64_t size = 0;
};

/// A candidate object before its inspection.
struct Candidate {
    std::string name;
    fs::path path;
    std::uint64_t size = 0;
};

using Inspections = std::map<std::string, Inspection>;

// The content of a JSON file named by a UUID in a .removed folder. Its hashes keep their objects
// from being offered, as those of the other receipts do.
struct Undo {
    std::vector<HashRecord> records;
};
BOOST_DESCRIBE_STRUCT(Undo, (), (records))

void keep_going(const Walk& walk) {
    if (walk.keep_going) walk.keep_going();
}

// A SHA-512 digest has 512 bits, which at 4 bits a digit makes 128 hex digits.
bool is_object_name(std::string_view name) {
    return name.size() == 128 && orvane::is_hex(name);
}

/// The entries of a folder sorted by file name; links are not followed.
std::vector<fs::directory_entry> sorted_entries(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code code;
    // An error ends the loop just as the last entry does; the check below then throws, so a partly
    // read folder is never taken for a whole one.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        entries.push_back(*it);
    if (code) throw orvane::system_error(code);
    // visit_file counts a file where it is first met, so a fixed order keeps the totals per
    // category and instance the same from walk to walk.
    std::ranges::sort(entries, {}, [](const auto& entry) { return entry.path().filename(); });
    return entries;
}

/// Every regular file under the shared-object folder, by identity.
std::map<Identity, SharedObject> shared_objects(const Walk& walk) {
    const auto folder = store::lexical_join(walk.root, content::objects_folder);
    std::error_code code;
    const auto status = fs::symlink_status(folder, code);
    // Any failed lookup, that of a missing folder included, means that there are no shared
    // objects.
    if (code) return {};
    store::reject_symlinks(folder);
    if (!fs::is_directory(status)) return {};
    std::map<Identity, SharedObject> objects;
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const auto current = pending.back();
        pending.pop_back();
        for (const auto& entry : sorted_entries(current)) {
            keep_going(walk);
            const auto status = entry.symlink_status();
            if (fs::is_directory(status)) pending.push_back(entry.path());
            if (!fs::is_regular_file(status)) continue;
            const auto info = file_info(entry.path());
            // The key is the inode, not the path, so that a hard link in an instance folder finds
            // its object.
            objects[{info.device, info.inode}] = {entry.path(), info.links, info.size};
        }
    }
    return objects;
}

/// The running totals of one walk.
struct Survey {
    const Walk& walk;
    // Whether receipts are read on the way, which only a search for candidates needs.
    bool collect = false;
    fs::path objects;
    std::map<Identity, SharedObject> shared;
    // Files already counted, so that several hard links to one file add its size to the total
    // once.
    std::set<Identity> seen;
    // Shared objects met at a path other than their own, through a hard or a symbolic link.
    std::set<Identity> linked;
    std::set<std::string> referenced;
    Report report;

    // The walk met the file at path, while measured is the file whose size counts; the two differ
    // only for a symbolic link. Take a 10 MB object linked from two instances: its three sightings
    // add 10 MB to the total once, 20 MB to the savings and 10 MB to the shared bytes of each
    // instance.
    void visit_file(const fs::path& path, const fs::path& measured, bool through_link) {
        if (!through_link && collect) collect_receipt(path, referenced);
        const auto info = file_info(measured);
        const Identity identity{info.device, info.inode};
        const auto object = shared.find(identity);
        const bool is_shared = object != shared.end();
        // Meeting an object at its own place in the store is no sign of use; meeting it anywhere
        // else is.
        const bool link = is_shared && path != object->second.path;
        if (link) linked.insert(identity);
        const bool first = seen.insert(identity).second;
        if (!first && is_shared) report.shared_savings_bytes += info.size;
        if (first) {
            report.total_bytes += info.size;
            const bool inside = store::is_within(path, walk.root);
            // Being shared outranks the path, so an object has the same category wherever it is
            // first met.
            const auto name = is_shared ? "Shared downloads"
                              : inside  ? category(path.lexically_relative(walk.root))
                                        : "Instances";
            report.categories[name] += info.size;
        }
        // The first listed instance whose folder holds the path gets the bytes. The index also
        // picks the report row, so both lists must keep the same order during the walk.
        for (std::size_t i = 0; i < walk.instances.size(); ++i) {
            if (!store::is_within(path, walk.instances[i].directory)) continue;
            if (link)
                report.instances[i].shared_bytes += info.size;
            else if (first)
                report.instances[i].private_bytes += info.size;
            break;
        }
    }

    // Follows a link only to note the use of a shared object. Dangling links and links to anything
    // but a regular file in the object folder are passed over.
    void visit_link(const fs::path& path) {
        std::error_code code;
        const auto target = fs::canonical(path, code);
        if (code || !store::is_within(target, objects)) return;
        if (!fs::is_regular_file(fs::status(target, code))) return;
        visit_file(path, target, true);
    }

    fs::path current_root;

    void walk_folder(const fs::path& folder) {
        const auto entries = orvane::with_context("Cannot inspect " + current_root.string(),
                                                  [&] { return sorted_entries(folder); });
        for (const auto& entry : entries) {
            keep_going(walk);
            // This is the status of the entry itself, so a link to a folder goes to visit_link and
            // is never descended into, which also rules out endless loops through links.
            const auto status = entry.symlink_status();
            if (fs::is_directory(status))
                walk_folder(entry.path());
            else if (fs::is_symlink(status))
                visit_link(entry.path());
            else if (fs::is_regular_file(status))
                visit_file(entry.path(), entry.path(), false);
        }
    }

    /// A root that cannot be listed fails the walk, a missing one included: an instance
    /// folder on a drive that is away would otherwise make its objects look unused.
    void walk_root(const fs::path& root) {
        store::reject_symlinks(root);
        // walk_folder reads this at every depth, so that an error deep in the tree names the root
        // it belongs to.
        current_root = root;
        walk_folder(root);
    }

    /// An instance folder outside the data directory is walked only while it holds its
    /// instance's marker: an empty mount point in place of a drive that is away holds none.
    void walk_instance_root(const model::Instance& instance) {
        orvane::with_context("Cannot inspect " + instance.directory.string(), [&] {
            store::reject_symlinks(instance.directory);
            if (store::read_file(instance.directory / store::marker_name) !=
                orvane::to_string(instance.id))
                throw Error("Instance directory ownership changed");
        });
        walk_root(instance.directory);
    }

    /// An instance folder inside the data directory is walked with it, and that walk follows no
    /// link: a folder reached through one would leave its links and receipts unseen and its
    /// objects offered for cleanup, so it is refused as an outside folder would be.
    static void refuse_linked_inner_root(const model::Instance& instance) {
        orvane::with_context("Cannot inspect " + instance.directory.string(),
                             [&] { store::reject_symlinks(instance.directory); });
    }

    // A symbolic link does not raise the link count, hence the separate look into linked. A count
    // above 1 is enough by itself, even if the other name lies outside the walked folders.
    bool in_use(const Identity& identity, const SharedObject& object) const {
        return object.links > 1 || linked.contains(identity) ||
               referenced.contains(orvane::ascii_lower(object.path.filename().string()));
    }

    /// Deletes the retention marker of every object found in use, so that its unused time
    /// starts afresh when no instance uses it any more.
    void clear_markers_in_use() const {
        const auto folder = store::lexical_join(walk.root, markers_folder);
        std::error_code code;
        (void)fs::symlink_status(folder, code);
        // Without the folder nothing has been marked yet.
        if (orvane::is_not_found(code)) return;
        store::reject_symlinks(folder);
        std::set<std::string> used;
        for (const auto& [identity, object] : shared)
            if (in_use(identity, object)) used.insert(object.path.filename().string());
        // The listing is complete before the first marker is deleted, so the deletions cannot
        // disturb it.
        for (const auto& entry : sorted_entries(folder)) {
            keep_going(walk);
            const auto name = entry.path().filename().string();
            if (used.contains(name)) retention::reused(walk.root, name);
        }
    }

    // Picks the objects that show no sign of use and whose modification is at least the given
    // number of days old. A minimum of 7 skips whatever is younger than 604,800 seconds; 0 skips
    // nothing for its age.
    std::vector<Candidate> candidates(std::uint32_t min_age_days) const {
        std::vector<Candidate> found;
        for (const auto& [identity, object] : shared) {
            keep_going(walk);
            if (object.links != 1 || linked.contains(identity)) continue;
            struct stat status {};
            if (::lstat(orvane::system_path(object.path), &status) != 0)
                throw orvane::errno_error();
            const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
            // A modification time in the future counts as age zero; a negative age would be
            // skipped even with a minimum of 0 days.
            const auto age = std::max(std::chrono::system_clock::now() - modified,
                                      std::chrono::system_clock::duration::zero());
            if (age < min_age_days * seconds_per_day) continue;
            const auto name = object.path.filename().string();
            if (!is_object_name(name) || referenced.contains(orvane::ascii_lower(name))) continue;
            // delete_object finds the file again by its name alone, so an object lying elsewhere
            // than its name leads to must not be offered.
            if (content::object_path(walk.root, name) != object.path) continue;
            found.push_back({name, object.path, object.size});
        }
        return found;
    }
};

/// Decides for one candidate whether it is an archive, a mod download or neither.
std::optional<CleanupKind> classify(const Walk& walk, const Candidate& candidate,
                                    Inspection& inspection, const Inspections* cached) {
    keep_going(walk);
    if (!is_object_name(candidate.name)) throw Error("Invalid shared object name");
    inspection.fingerprint = verification::Fingerprint::read(candidate.path);
    const Inspection* known = nullptr;
    // An earlier result holds only while the fingerprint is unchanged; otherwise the file is
    // inspected anew.
    if (cached) {
        const auto found = cached->find(candidate.name);
        if (found != cached->end() && found->second.fingerprint == inspection.fingerprint)
            known = &found->second;
    }
    inspection.pack = known ? known->pack : is_pack_archive(candidate.path);
    // An archive is settled here, without the cost of a digest.
    if (inspection.pack) return CleanupKind::archives;
    if (!mod_cache::source(walk.root, candidate.name)) return std::nullopt;
    // This asks whether a result is stored, not whether it is true, so a known mismatch is reused
    // too.
    if (known && known->matches_hash) {
        inspection.matches_hash = known->matches_hash;
    } else {
        // A walk may carry no check, but the digest is handed something callable in either case.
        const auto check = walk.keep_going ? walk.keep_going : [] {};
        inspection.matches_hash = content::digest_while(candidate.path, check) == candidate.name;
    }
    // A download whose bytes do not hash to its own name is not offered as a mod.
    return *inspection.matches_hash ? std::optional(CleanupKind::mods) : std::nullopt;
}

/// Inspects the candidates on up to `workers` threads, each taking one chunk, and fills the
/// previews in candidate order; the first failure is the result.
void inspect_candidates(const Walk& walk, const std::vector<Candidate>& candidates,
                        std::size_t workers, Inspections* cache, Report& report) {
    // Both lists have their full size before the threads start, so each thread writes to its own
    // elements without a lock and the results stay in candidate order.
    std::vector<std::optional<CleanupKind>> kinds(candidates.size());
    std::vector<Inspection> inspections(candidates.size());
    std::mutex failure_lock;
    std::exception_ptr failure;
    // Rounded up: 10 candidates on 4 workers make chunks of 3, 3, 3 and 1, while 5 candidates make
    // 2, 2 and 1 and need only three threads.
    const auto chunk = (candidates.size() + workers - 1) / std::max<std::size_t>(workers, 1);
    {
        // Leaving this scope joins the threads. That must happen before the failure is read and
        // before the cache is written, since the threads read the cache without a lock. They may
        // also call the walk's keep_going at the same time, so it has to bear that.
        std::vector<std::jthread> threads;
        for (std::size_t start = 0; start < candidates.size(); start += chunk) {
            threads.emplace_back([&, start] {
                try {
                    for (auto i = start; i < std::min(start + chunk, candidates.size()); ++i)
                        kinds[i] = classify(walk, candidates[i], inspections[i], cache);
                } catch (...) {
                    // An exception that left the thread's function would end the program, so it is
                    // kept and rethrown after the join. The other chunks run on meanwhile.
                    const std::lock_guard lock(failure_lock);
                    if (!failure) failure = std::current_exception();
                }
            });
        }
    }
    if (failure) std::rethrow_exception(failure);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Candidates of neither kind are stored as well, which spares them a full inspection next
        // time.
        if (cache) (*cache)[candidates[i].name] = inspections[i];
        if (!kinds[i]) continue;
        auto& preview = *kinds[i] == CleanupKind::archives ? report.archives : report.mods;
        preview.bytes += candidates[i].size;
        preview.candidates.push_back(candidates[i].name);
    }
}

// The order of the steps matters. The objects are mapped before the walk looks files up among
// them, and every folder is walked before markers are cleared and candidates picked, because a
// link or receipt in the last folder can still prove a use.
Report survey(const Walk& walk, bool with_candidates, std::uint32_t min_age_days,
              std::size_t workers, Inspections* cache) {
    keep_going(walk);
    store::reject_symlinks(walk.root);
    Survey survey{.walk = walk, .objects = store::lexical_join(walk.root, content::objects_folder)};
    survey.report.root = walk.root;
    std::error_code code;
    survey.report.available_bytes = fs::space(walk.root, code).available;
    if (code) throw orvane::system_error(code);
    for (const auto& instance : walk.instances)
        survey.report.instances.push_back({instance.id, instance.name, 0, 0});
    // Any entry in the pack journal pauses the cleanup: sizes are still counted, but no receipt is
    // read and no candidate offered.
    survey.report.cleanup_paused = !pack_journal::list(walk.root).empty();
    survey.collect = with_candidates && !survey.report.cleanup_paused;
    survey.shared = shared_objects(walk);

    for (const auto& instance : walk.instances)
        if (store::is_within(instance.directory, walk.root))
            Survey::refuse_linked_inner_root(instance);
    survey.walk_root(walk.root);
    // Folders inside the root were covered by its own walk; a second visit would count their
    // shared links twice.
    for (const auto& instance : walk.instances)
        if (!store::is_within(instance.directory, walk.root)) survey.walk_instance_root(instance);
    survey.clear_markers_in_use();
    if (survey.collect)
        inspect_candidates(walk, survey.candidates(min_age_days), workers, cache, survey.report);
    // Largest first, with ties in the order given. Sorting has to wait until here because
    // visit_file matches rows to instances by index.
    std::ranges::stable_sort(survey.report.instances, std::greater{},
                             [](const auto& row) { return row.private_bytes + row.shared_bytes; });
    return survey.report;
}

std::size_t inspection_workers() {
    // The standard library returns 0 when it cannot tell the number of threads, which becomes one
    // worker here; 16 is cut to 4.
    const auto parallelism = std::thread::hardware_concurrency();
    return parallelism == 0 ? 1 : std::min<std::size_t>(parallelism, max_inspection_workers);
}

fs::path storage_file(const fs::path& root, std::string_view name) {
    return store::safe_join(root, name);
}

Inspections load_inspections(const fs::path& root) {
    try {
        const auto text = store::read_if_exists(storage_file(root, inspections_file));
        return text ? orvane::json::parse<Inspections>(*text) : Inspections{};
    } catch (const Error&) {
        return {}; // a damaged cache is only a slower walk
    }
}

/// The saved report walk with the saved inspections, which it brings up to date.
Report walk_with_inspections(const Walk& walk) {
    auto inspections = load_inspections(walk.root);
    // Kept for comparison, so that a walk that learns nothing new writes no file.
    const auto before = inspections;
    // The minimum age is 0 because the time an object has gone unused is taken from its marker,
    // not from its modification time.
    auto report = survey(walk, true, 0, inspection_workers(), &inspections);
    if (inspections != before)
        store::atomic_write(storage_file(walk.root, inspections_file),
                            orvane::json::write(inspections), store::Durability::refetchable);
    return report;
}

fs::path marker_path(const fs::path& root, std::string_view sha512) {
    return store::safe_join(root, std::string(markers_folder) + "/" + std::string(sha512));
}

void delete_object(const fs::path& root, const std::string& name, Cleanup& totals) {
    const auto object = content::object_path(root, name);
    store::reject_symlinks(object);
    const auto size = file_info(object).size;
    // The marker goes before the object: if the unlink then fails, the object merely starts its
    // unused time afresh, and no marker is left without its object.
    retention::reused(root, name);
    if (::unlink(orvane::system_path(object)) != 0) throw orvane::errno_error();
    totals.removed_bytes += size;
    ++totals.removed_files;
}

/// Whether the archive holds a Modrinth pack index of the game, format 1, with a game version.
bool is_modrinth_pack(const orvane::archive::ZipReader& archive) {
    // Any failure to read the index, such as a missing entry or malformed JSON, means that this is
    // not such a pack and does not stop the walk.
    try {
        const auto index =
            modpack::manifest_entry<modpack::Index>(archive, std::string(modpack::index_entry));
        return index.format_version == 1 && index.game == "minecraft" &&
               index.dependencies.contains("minecraft");
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Names the report category by the first matching prefix: games/a/options.txt belongs to
// Instances, cache/storage/report-v1.json to the launcher's own files. The closing slash of each
// prefix keeps a sibling such as games-old/ from matching.
std::string category(const fs::path& relative) {
    auto text = orvane::utf8_lossy(relative.generic_string());
    std::ranges::replace(text, '\\', '/');
    const std::pair<std::string_view, std::string_view> prefixes[] = {
        {"cache/content/", "Shared downloads"},
        {"cache/libraries/", "Libraries"},
        {"cache/assets/", "Assets"},
        {"runtimes/", "Java runtimes"},
        {"games/", "Instances"},
    };
    for (const auto& [prefix, name] : prefixes)
        if (text.starts_with(prefix)) return std::string(name);
    return "Launcher and other files";
}

// Adds the hashes that a receipt names; a file that is no receipt adds nothing. Read and parse
// errors are passed on and fail the walk, since skipping a damaged receipt would make the objects
// it names look unused.
void collect_receipt(const fs::path& path, std::set<std::string>& referenced) {
    const auto name = path.filename().string();
    std::vector<std::string> names;
    if (name == ".orvane-content.json") {
        for (const auto& record :
             orvane::json::parse<std::vector<HashRecord>>(store::read_file(path)))
            names.push_back(record.sha512);
    } else if (name == ".orvane-pack-files.json") {
        for (auto& [file, hash] :
             orvane::json::parse<std::map<std::string, std::string>>(store::read_file(path)))
            names.push_back(hash);
    } else if (path.extension() == ".json" && path.parent_path().filename() == ".removed" &&
               orvane::parse_uuid(path.stem().string())) {
        for (const auto& record : orvane::json::parse<Undo>(store::read_file(path)).records)
            names.push_back(record.sha512);
    }
    // Lower case is the common form in which in_use and candidates look names up.
    for (const auto& each : names) referenced.insert(orvane::ascii_lower(each));
}

bool is_pack_archive(const fs::path& path) {
    // Opening the file first separates the two kinds of failure: a file that cannot be opened
    // throws, while one that opens but is no readable archive is simply not a pack.
    const orvane::UniqueFd file(::open(orvane::system_path(path), O_RDONLY | O_CLOEXEC));
    if (!file) throw orvane::errno_error();
    std::optional<orvane::archive::ZipReader> archive;
    try {
        archive.emplace(path);
    } catch (const Error&) {
        return false;
    }
    if (archive->size() > modpack::max_archive_entries) return false;
    return is_modrinth_pack(*archive) || curseforge_pack::is_pack_archive(*archive);
}

// Follows links, so a symbolic link yields the identity and size of its target.
FileInfo file_info(const fs::path& path) {
    struct stat status {};
    if (::stat(orvane::system_path(path), &status) != 0) throw orvane::errno_error();
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_nlink),
            static_cast<std::uint64_t>(status.st_size)};
}

// Inspects each candidate afresh on a single worker and neither reads nor writes the saved
// inspections.
Report scan(const Walk& walk, bool with_candidates, std::uint32_t min_age_days) {
    return survey(walk, with_candidates, min_age_days, 1, nullptr);
}

// Scans again rather than relying on an earlier report, and deletes only names that this scan
// offers for the kind. While cleanup is paused nothing is offered, so nothing is removed.
Cleanup cleanup(const Walk& walk, CleanupKind kind, const std::vector<std::string>& requested) {
    const auto report = scan(walk, true, 0);
    const auto& offered =
        (kind == CleanupKind::archives ? report.archives : report.mods).candidates;
    Cleanup totals;
    std::set<std::string> taken;
    for (const auto& name : requested) {
        // A repeated name is taken once, as a second deletion would fail on the missing file. With
        // only a on offer, a request for a, a and b deletes a single file.
        if (std::ranges::count(offered, name) == 0 || !taken.insert(name).second) continue;
        delete_object(walk.root, name, totals);
    }
    return totals;
}

std::optional<Report> cached_report(const fs::path& root) {
    try {
        auto report =
            orvane::json::parse<Report>(store::read_file(storage_file(root, report_file)));
        // A report saved for another root describes other folders and is not used.
        if (report.root != root) return std::nullopt;
        return report;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Report refresh_report(const Walk& walk) {
    auto report = walk_with_inspections(walk);
    for (const auto* preview : {&report.archives, &report.mods}) {
        for (const auto& name : preview->candidates) {
            keep_going(walk);
            // Only the side effect matters here: the first observation creates the marker from
            // which the unused time is counted.
            retention::observe(walk.root, name);
        }
    }
    store::atomic_write(storage_file(walk.root, report_file), orvane::json::write(report),
                        store::Durability::refetchable);
    return report;
}

std::vector<std::string> expired_downloads(const Walk& walk, std::uint32_t retention_days) {
    const auto report = walk_with_inspections(walk);
    std::vector<std::string> expired;
    for (const auto* preview : {&report.archives, &report.mods}) {
        for (const auto& name : preview->candidates) {
            keep_going(walk);
            // A first observation returns 0, so with a retention of 30 days an object expires once
            // its marker is 2,592,000 seconds old. A retention of 0 lets it expire at once.
            if (retention::observe(walk.root, name) >= retention_days * seconds_per_day)
                expired.push_back(name);
        }
    }
    return expired;
}

// Deletes without a new walk, so the names must come from one that has just found them unused. An
// exception ends the run, and what was deleted before it stays deleted.
Cleanup remove_objects(const fs::path& root, const std::vector<std::string>& names,
                       const ContinueCheck& keep_going) {
    Cleanup totals;
    for (const auto& name : names) {
        if (keep_going) keep_going();
        delete_object(root, name, totals);
    }
    return totals;
}

} // namespace orvane_core::storage

namespace orvane_core::storage::retention {

// Returns how long the object has been marked as unused, marking it now if it was not. An existing
// marker is left untouched, since a new modification time would restart the count.
std::chrono::seconds observe(const fs::path& root, std::string_view sha512) {
    const auto marker = marker_path(root, sha512);
    struct stat status {};
    if (::lstat(orvane::system_path(marker), &status) == 0) {
        const auto marked = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
        // If the clock was set back, the marker lies in the future and counts as zero seconds old.
        return std::max(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now() - marked),
                        std::chrono::seconds(0));
    }
    // Only a missing marker means a first observation; any other failure must not pass for one.
    if (errno != ENOENT) throw orvane::errno_error();
    store::atomic_write(marker, "", store::Durability::refetchable);
    return std::chrono::seconds(0);
}

} // namespace orvane_core::storage::retention
