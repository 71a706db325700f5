/*
 * Waits for CurseForge files that the user must download by hand, while the rest of an install
 * goes on. Pending::prepare picks the files without a download address, and alongside runs the
 * caller's work next to a worker thread. On each pass the worker takes a listing from FolderScan,
 * which reads the Downloads folder on a thread of its own, lets discover import matching files,
 * and reports those now in the store. It ends when nothing is awaited or when the caller's work
 * has failed.
 */
#include "packs/manual_files.hpp"

#include "content/linking.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace orvane_core::manual_files {

namespace fs = std::filesystem;
using orvane::Error;
using namespace std::chrono_literals;

namespace {

// The pause between two worker passes; closing the stop channel cuts it short.
constexpr auto pass_interval = 1s;

std::string_view sha1_of(const curseforge::File& file) {
    const auto sha1 = file.sha1();
    if (sha1.empty()) throw Error("CurseForge file has no SHA-1 checksum");
    return sha1;
}

// Accepts a name as it is or with a download counter removed, so "mod (1).jar" matches an awaited
// "mod.jar".
bool names_file(std::string_view name, const std::set<std::string>& names) {
    if (names.contains(std::string(name))) return true;
    const auto original = original_name(name);
    return original && names.contains(*original);
}

/// Tries one candidate against the awaited files of one name; true once it was imported.
bool try_candidate(const fs::path& root, const fs::path& candidate,
                   const std::vector<const curseforge::File*>& files, Rejected& rejected) {
    for (const auto* file : files) {
        std::error_code error;
        // symlink_status does not follow links, so a link in the folder is passed over even if it
        // points to the right file.
        const auto status = fs::symlink_status(candidate, error);
        if (error || status.type() != fs::file_type::regular) continue;
        // The size is compared first because it is cheap; only a file of the exact length is
        // hashed.
        const auto size = fs::file_size(candidate, error);
        if (error || size != file->file_length) continue;
        const auto modified = fs::last_write_time(candidate, error);
        const bool timed = !error;
        const auto key = std::pair(candidate, file->id);
        // A file already found wrong is hashed again only after its modification time changes, as
        // it does while a download is still being written. Without a readable time it is hashed on
        // every pass.
        if (timed) {
            const auto seen = rejected.find(key);
            if (seen != rejected.end() && seen->second == modified) continue;
        }
        const auto expected = sha1_of(*file);
        std::string actual;
        try {
            actual = orvane::digest_file(orvane::DigestKind::sha1, candidate);
        } catch (const std::exception&) {
            // A file that cannot be read is not recorded as rejected, so the next listing that
            // contains it tries again.
            continue;
        }
        if (actual.size() == expected.size() && orvane::same_hex(actual, expected)) {
            content::import_sha1(root, candidate, expected, file->file_length);
            return true;
        }
        if (timed) rejected.insert_or_assign(key, modified);
    }
    return false;
}

} // namespace

// Removes the counter a browser adds to a repeated download. For "mod-1.2 (1).jar" the last dot
// follows ")", the last " (" is at 7 and the digits are "1", which gives "mod-1.2.jar". Only the
// last counter goes: "a (1) (2).jar" becomes "a (1).jar". No dot, no digits or other characters in
// the brackets give nullopt.
std::optional<std::string> original_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name[dot - 1] != ')') return std::nullopt;
    const auto before = name.substr(0, dot - 1);
    const auto open = before.rfind(" (");
    if (open == std::string_view::npos) return std::nullopt;
    const auto digits = before.substr(open + 2);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return fmt::format("{}.{}", name.substr(0, open), name.substr(dot + 1));
}

void discover(const fs::path& root, std::vector<fs::path> candidates,
              const std::vector<curseforge::File>& awaited, Rejected& rejected) {
    // The groups point into awaited, which must not change during the call. Files sharing a name
    // stay in one group and are told apart by size and SHA-1.
    std::map<std::string, std::vector<const curseforge::File*>> by_name;
    for (const auto& file : awaited) by_name[file.file_name].push_back(&file);
    for (const auto& candidate : candidates) {
        const auto name = candidate.filename().native();
        if (name.empty() || !orvane::is_utf8(name)) continue;
        // The full name is tried first, since an awaited file may itself be called "mod (1).jar".
        std::vector<std::string> tries{name};
        if (auto original = original_name(name)) tries.push_back(std::move(*original));
        for (const auto& tried : tries) {
            const auto group = by_name.find(tried);
            if (group != by_name.end() && try_candidate(root, candidate, group->second, rejected))
                break;
        }
    }
}

// The thread starts inside the initializer list and uses the other members at once, so those must
// be declared before thread_.
FolderScan::FolderScan(fs::path folder, std::set<std::string> names)
    : thread_([this, folder = std::move(folder), names = std::move(names)]() mutable {
          run(std::move(folder), std::move(names));
      }) {}

FolderScan::~FolderScan() {
    {
        // Set under the lock so that the thread cannot miss the change between testing its
        // condition and going to sleep. The join then waits for a listing in progress to finish.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Returns at once, with an empty list if no listing is ready. A new listing is requested only when
// a finished one is handed over, so an uncollected result is never overwritten.
std::vector<fs::path> FolderScan::collect() {
    std::lock_guard lock(mutex_);
    if (!result_) return {};
    auto listing = std::move(*result_);
    result_.reset();
    requested_ = true;
    wake_.notify_all();
    return listing;
}

void FolderScan::run(fs::path folder, std::set<std::string> names) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return requested_ || stopped_; });
            if (stopped_) return;
            requested_ = false;
        }
        // The folder is read without the lock, so a slow disk does not hold up collect.
        std::vector<fs::path> kept;
        std::error_code error;
        // An error ends the listing quietly and keeps what was found so far; a missing folder
        // gives an empty result.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const auto name = it->path().filename().native();
            if (orvane::is_utf8(name) && names_file(name, names)) kept.push_back(it->path());
        }
        std::lock_guard lock(mutex_);
        result_ = std::move(kept);
    }
}

Pending Pending::prepare(const fs::path& root, const std::vector<curseforge::File>& files,
                         const std::map<std::uint64_t, curseforge::Mod>& projects) {
    Pending pending;
    for (const auto& file : files) {
        file.validate();
        // Comes before the address check, so a file without a SHA-1 fails the whole call even if
        // it could be downloaded automatically.
        const auto sha1 = sha1_of(file);
        if (file.download_url && !file.download_url->empty()) continue;
        // Files already in the store are kept in the list and marked, so the interface can show
        // them as done.
        const bool stored = content::cached_sha1(root, sha1, file.file_length).has_value();
        const auto project = projects.find(file.mod_id);
        if (project == projects.end()) throw Error("Unexpected CurseForge project");
        pending.awaited_.push_back({file, project->second.manual_download(file, stored)});
    }
    // Sorted by file name for a steady display; equal names keep their order from the input.
    std::ranges::stable_sort(pending.awaited_, {}, [](const Entry& e) { return e.file.file_name; });
    return pending;
}

std::set<std::uint64_t> Pending::ids() const {
    std::set<std::uint64_t> ids;
    for (const auto& entry : awaited_) {
        if (!entry.record.verified) ids.insert(entry.file.id);
    }
    return ids;
}

std::vector<curseforge::ManualDownload> Pending::publish() const {
    std::vector<curseforge::ManualDownload> records;
    for (const auto& entry : awaited_) records.push_back(entry.record);
    return records;
}

namespace {

/// The worker's stop channel: the install side closes it when its work failed.
struct StopChannel {
    std::mutex mutex;
    std::condition_variable closed_changed;
    bool closed = false;

    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        closed_changed.notify_all();
    }
    /// True when closed within `limit`.
    bool wait(std::chrono::steady_clock::duration limit) {
        // The predicate is tested before sleeping, so a close that came earlier is seen
        // immediately.
        std::unique_lock lock(mutex);
        return closed_changed.wait_for(lock, limit, [&] { return closed; });
    }
};

void run_worker(const fs::path& root, std::vector<Pending::Entry> remaining,
                std::optional<FolderScan>& scan, pack_install::Install& install,
                StopChannel& stop) {
    install.check_pause();
    // Kept across passes; otherwise a wrong file of the right size would be hashed again every
    // second.
    Rejected rejected;
    for (;;) {
        if (scan) {
            std::vector<curseforge::File> files;
            for (const auto& entry : remaining) files.push_back(entry.file);
            discover(root, scan->collect(), files, rejected);
        }
        std::vector<curseforge::ManualDownload> collected;
        // Runs from the back so that erasing an entry does not move those still to be visited. The
        // store is asked about each file, so one that arrived by another route than the folder
        // counts as well.
        for (auto it = remaining.size(); it-- > 0;) {
            const auto& file = remaining[it].file;
            if (content::cached_sha1(root, sha1_of(file), file.file_length)) {
                auto record = remaining[it].record;
                record.verified = true;
                collected.push_back(std::move(record));
                remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(it));
            }
        }
        if (!collected.empty()) install.set_manual_files(collected);
        if (remaining.empty()) return;
        if (stop.wait(pass_interval)) return;
        install.check_pause();
    }
}

} // namespace

// Consumes the object, since the awaited entries are moved into the worker. All records, verified
// ones included, are published before the verified ones are removed.
void Pending::alongside(const fs::path& root, const std::optional<fs::path>& downloads,
                        pack_install::Install& install, const std::function<void()>& work) && {
    install.set_manual_files(publish());
    std::erase_if(awaited_, [](const Entry& entry) { return entry.record.verified; });
    if (awaited_.empty()) {
        work();
        return;
    }
    // Stays empty when the Downloads folder is unknown; the worker then only watches the store.
    // The scan and the stop channel are used by the worker by reference, so they are declared
    // before it and outlive it.
    std::optional<FolderScan> scan;
    if (downloads) {
        std::set<std::string> names;
        for (const auto& entry : awaited_) names.insert(entry.file.file_name);
        scan.emplace(*downloads, std::move(names));
    }
    StopChannel stop;
    std::exception_ptr worker_failure;
    std::thread worker([&] {
        try {
            run_worker(root, std::move(awaited_), scan, install, stop);
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is kept and
            // rethrown on the calling thread after the join.
            worker_failure = std::current_exception();
        }
    });
    try {
        work();
    } catch (...) {
        // Closing comes before joining, because the worker would otherwise go on waiting for files
        // the user may never download. The error from work is the one passed on.
        stop.close();
        worker.join();
        throw;
    }
    install.waiting_for_files();
    // The work is done, but the call returns only once the last awaited file is in the store or
    // the worker has failed. The join also makes worker_failure readable without a lock.
    worker.join();
    if (worker_failure) std::rethrow_exception(worker_failure);
}

} // namespace orvane_core::manual_files
