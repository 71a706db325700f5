/*
 * Finds out which Modrinth version each file hash belongs to, through a cache that concurrent
 * callers share, and lists an instance's mods with the help of such answers. A lookup loops: fresh
 * entries leave the pending set, a batch that nobody else has claimed is fetched with the state
 * mutex released, and its answers are recorded, until nothing is pending. The entries and the
 * in-flight set are guarded by the state mutex. The write step takes the write mutex first and the
 * state mutex inside it, and it starts only after the loop has let go of the state mutex.
 */
#include "content/provider_identities.hpp"

#include "content/linking.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <algorithm>

namespace orvane_core::provider_identities {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

void check_hashes(const std::vector<std::string>& hashes) {
    const auto valid = [](const std::string& hash) {
        return orvane::digest_kind_of(hash) == orvane::DigestKind::sha512;
    };
    // The limit counts the list as given, so repeated hashes count too; they are merged only
    // afterwards.
    if (hashes.size() > max_hashes || !std::ranges::all_of(hashes, valid))
        throw Error("Invalid content hashes");
}

/// The entries of the file; anything unreadable counts as none.
std::map<std::string, Entry> read_entries(const fs::path& file) {
    try {
        const auto text = store::read_if_exists(file);
        if (!text) return {};
        return orvane::json::parse<std::map<std::string, Entry>>(*text);
    } catch (const Error&) {
        return {};
    }
}

/// Takes every hash with a fresh entry out of `pending`, into `found` when the entry has a version.
void answer_fresh(const std::map<std::string, Entry>& entries, std::set<std::string>& pending,
                  Versions& found, std::uint64_t now) {
    // A fresh entry without a version also leaves `pending`, so an unknown hash ends up simply
    // absent from `found`.
    std::erase_if(pending, [&](const std::string& hash) {
        const auto entry = entries.find(hash);
        if (entry == entries.end() || !fresh(entry->second, now)) return false;
        if (entry->second.version) found.emplace(hash, *entry->second.version);
        return true;
    });
}

/// The first pending hashes, at most one request's worth, that no other caller is fetching.
std::vector<std::string> unclaimed_batch(const std::set<std::string>& pending,
                                         const std::set<std::string>& in_flight) {
    std::vector<std::string> batch;
    // Hashes in flight take up no room in the batch. An empty batch while `pending` is not empty
    // therefore means that other callers are fetching all of them.
    for (const auto& hash : pending) {
        if (batch.size() == hashes_per_request) break;
        if (!in_flight.contains(hash)) batch.push_back(hash);
    }
    return batch;
}

/// Gives every hash of the batch a new entry at `now`, with the version found for it, if any.
void record_answers(std::map<std::string, Entry>& entries, const std::vector<std::string>& batch,
                    const Versions& answer, std::uint64_t now) {
    // The loop runs over what was asked, not over the answer: a hash missing from the answer gets
    // an entry without a version, which keeps it from being asked again until that entry expires.
    for (const auto& hash : batch) {
        auto& entry = entries[hash];
        entry = {.checked = now, .version = std::nullopt};
        if (const auto found = answer.find(hash); found != answer.end())
            entry.version = found->second;
    }
}

} // namespace

bool fresh(const Entry& entry, std::uint64_t now) {
    // Without this test the unsigned subtraction below would wrap for an entry from the future.
    // The upper bound is exclusive: an unknown hash checked at 1000 is fresh at 4599 and stale at
    // 4600.
    if (entry.checked > now) return false;
    return now - entry.checked < (entry.version ? found_lifetime : unknown_lifetime);
}

fs::path cache_file(const fs::path& root) {
    return store::safe_join(root, "cache/modrinth-identities.json");
}

std::uint64_t Cache::now() const {
    const auto since_epoch = clock_().time_since_epoch();
    // A negative count would turn into a huge unsigned time in the cast below.
    if (since_epoch.count() < 0) throw Error("The system clock is set before 1970");
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

Versions Cache::lookup(const fs::path& root, const modrinth::Modrinth& client,
                       const std::vector<std::string>& hashes) {
    return lookup_with(root, hashes, [&](const std::vector<std::string>& batch) {
        return client.versions_for_hashes(batch);
    });
}

Versions Cache::lookup_with(const fs::path& root, const std::vector<std::string>& hashes,
                            const Fetch& fetch) {
    check_hashes(hashes);
    // Building a set from the list drops duplicates and gives the byte order in which batches are
    // cut.
    Request request{.pending = {hashes.begin(), hashes.end()}, .found = {}, .changed = false};
    if (request.pending.empty()) return {};
    const auto file = cache_file(root);
    std::exception_ptr failure;
    try {
        resolve(file, request, fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // Answers gained before a failed request are worth keeping.
    if (request.changed) write(file);
    if (failure) std::rethrow_exception(failure);
    return std::move(request.found);
}

void Cache::resolve(const fs::path& file, Request& request, const Fetch& fetch) {
    std::unique_lock state(state_mutex_);
    for (;;) {
        // Read anew in each round, as a wait or a fetch may have taken long. Answers are stamped
        // with this time from before the request, so their age is never understated.
        const auto current = now();
        if (!state_.entries) state_.entries = read_entries(file);
        answer_fresh(*state_.entries, request.pending, request.found, current);
        if (request.pending.empty()) return;
        const auto batch = unclaimed_batch(request.pending, state_.in_flight);
        // Others are fetching everything that is left. After a wake-up the round starts over: a
        // hash whose fetch succeeded is now answered from the entries, and one whose fetch failed
        // can be claimed here.
        if (batch.empty()) {
            fetched_.wait(state);
            continue;
        }
        const auto answer = fetch_claimed(state, batch, fetch);
        // The state mutex has been held since the claims were lifted, so no woken caller can see
        // these hashes both unclaimed and unanswered.
        record_answers(*state_.entries, batch, answer, current);
        request.changed = true;
    }
}

Versions Cache::fetch_claimed(std::unique_lock<std::mutex>& state,
                              const std::vector<std::string>& batch, const Fetch& fetch) {
    // The claim is made before the mutex is released; otherwise another caller could pick the same
    // hashes.
    state_.in_flight.insert(batch.begin(), batch.end());
    state.unlock();
    std::optional<Versions> answer;
    std::exception_ptr failure;
    // Any exception is held back until the claims are lifted and the waiters woken, or callers
    // waiting for these hashes could sleep forever.
    try {
        answer = fetch(batch);
    } catch (...) {
        failure = std::current_exception();
    }
    state.lock();
    for (const auto& hash : batch) state_.in_flight.erase(hash);
    fetched_.notify_all();
    if (failure) std::rethrow_exception(failure);
    return std::move(*answer);
}

void Cache::write(const fs::path& file) {
    // Held over both the snapshot and the file write, so that an older snapshot cannot replace a
    // newer one. The state mutex covers only the snapshot, so lookups need not wait for the disk.
    // The entries are already loaded, since this runs only after a round that recorded answers.
    const std::lock_guard writing(write_mutex_);
    std::string bytes;
    {
        const std::lock_guard state(state_mutex_);
        try {
            const auto current = now();
            std::erase_if(*state_.entries,
                          [&](const auto& entry) { return !fresh(entry.second, current); });
        } catch (const Error&) {
            // Without a clock nothing is pruned; the entries are still worth keeping.
        }
        bytes = orvane::json::write(*state_.entries);
    }
    try {
        store::atomic_write(file, bytes, store::Durability::refetchable);
    } catch (const Error&) {
        // The answers stay in memory; the next lookup that learns something writes again.
    }
}

} // namespace orvane_core::provider_identities

namespace orvane_core::modrinth {

namespace fs = std::filesystem;

std::vector<Version> identify_with_records(const model::Instance& instance, const fs::path& root,
                                           std::vector<InstalledMod> records,
                                           verification::Verification& verification,
                                           const Digest& digest, const Lookup& lookup) {
    const auto folder = store::safe_join(instance.directory, "mods");
    std::vector<Version> versions;
    std::vector<std::string> hashes;
    std::set<std::string> known;
    for (auto& record : records) {
        // Records with Modrinth ids are used as they are. A "cf:" record contributes its recorded
        // hash, without its file being read, and nothing at all if its name does not end in
        // ".jar".
        if (!record.version.id.starts_with("cf:")) {
            versions.push_back(std::move(record.version));
        } else if (record.file_name.ends_with(".jar")) {
            hashes.push_back(record.sha512);
        }
        // Moved last because the tests above still read it. Every recorded name is noted, so the
        // folder scan does not handle a managed file again.
        known.insert(std::move(record.file_name));
    }
    std::error_code code;
    (void)fs::status(folder, code);
    // A missing folder sets the code as well; the recorded versions are then the whole result and
    // no lookup is made.
    if (code) return versions;

    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = orvane::utf8_lossy(entry.path().filename().string());
        if (!name.ends_with(".jar") || known.contains(name)) continue;
        if (content::check_mod_path_unless_broken(root, entry.path())) continue; // nothing in it
        auto hash = verification.cached_sha512(entry.path());
        hashes.push_back(hash ? std::move(*hash) : digest(entry.path()));
    }
    // The answer is keyed by hash, so two files with the same content add their version once, and
    // unknown hashes add nothing.
    for (auto& [hash, version] : lookup(hashes)) versions.push_back(std::move(version));
    return versions;
}

} // namespace orvane_core::modrinth
