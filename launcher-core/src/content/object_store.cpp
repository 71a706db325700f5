/*
 * Turns a SHA-512 and a list of URLs into a verified file on disk. `fetch_with_progress` runs its
 * work through `single_flight`, where the first caller for a key leads and later callers wait on
 * the shared `Flight`. The leader takes a slot, looks for an intact object, then goes through the
 * mirrors, each streamed by `copy_download` into a temporary file, hashed and handed to
 * `publish_verified`. Errors from progress callbacks travel wrapped from `report` to
 * `lead_flight`, which unwraps them before deciding what the waiters get. The mutex-guarded flight
 * table and slot count are what threads share here, besides the repair lock.
 */
#include "content/object_store.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "net/addresses.hpp"
#include "providers/modrinth_records.hpp"
#include "providers/version_rules.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <variant>

namespace orvane_core::content {

namespace fs = std::filesystem;
using TempFile = store::TemporaryFile;
using orvane::Error;

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(250);
constexpr auto report_interval = std::chrono::milliseconds(150);
constexpr std::size_t block_size = 64 * 1024;

/// Serialises the replacement of objects whose bytes no longer match their name.
std::mutex repair_mutex;

bool is_sha512(std::string_view text) {
    return orvane::digest_kind_of(text) == orvane::DigestKind::sha512;
}

/// An object already stored whose bytes still match: it is used without a download.
bool intact_object(const fs::path& object, std::string_view sha512, std::uint64_t size,
                   bool lenient_size) {
    // A missing file gives false instead of an error, because `status` with an error code doesn't
    // throw. The size is compared first since it is cheap, and a wrong length saves hashing the
    // whole file. A lenient size can't rule anything out this way, so then the hash alone decides.
    std::error_code code;
    if (!fs::is_regular_file(fs::status(object, code))) return false;
    if (!lenient_size) {
        const auto length = fs::file_size(object, code);
        if (code) throw orvane::system_error(code);
        if (length != size) return false;
    }
    return orvane::same_hex(digest(object), sha512);
}

/// Asks Modrinth whether a file of `announced` bytes is the one with this SHA-512, for a pack
/// index whose size is only an upper bound.
void confirm_larger_file(const net::Network& network, std::string_view sha512,
                         std::uint64_t announced) {
    const auto url =
        fmt::format("{}/version_file/{}?algorithm=sha512", net::addresses().modrinth_api, sha512);
    const auto version = network.json<modrinth::Version>(url);
    // Size and hash must match in the same listed file; a version may list several files, and a
    // size taken from a neighbour proves nothing.
    const auto listed = std::ranges::any_of(version.files, [&](const modrinth::Artifact& file) {
        const auto hash = file.hashes.find("sha512");
        return file.size == announced && hash != file.hashes.end() &&
               orvane::same_hex(hash->second, sha512);
    });
    if (!listed) throw Error("Larger file size is not confirmed by Modrinth");
}

/// One attempt at one mirror.
void download(const net::Network& network, const std::string& url, const fs::path& object,
              std::string_view sha512, std::uint64_t size, bool lenient_size,
              const Progress& progress) {
    report(progress, 0);
    // The temporary file is made in the object's own folder, which must therefore exist already;
    // `fetch_with_progress` creates it before the first mirror is tried.
    TempFile temporary(object.parent_path());
    BodyCopy copy(temporary, lenient_size, size, progress);
    const auto head = [&](const orvane::http::Response& response) {
        const auto announced = response.content_length();
        // An upper bound of 1000 with an announced length of 1200 asks Modrinth and, once
        // confirmed, becomes an exact limit of 1200. With no announced length, or one of 1000 or
        // less, the limit stays "at most 1000".
        if (lenient_size && announced && *announced > size) {
            confirm_larger_file(network, sha512, *announced);
            copy.set_limit(false, *announced);
        }
    };
    copy_download(
        [&](const orvane::http::Receiver& receiver) {
            network.client().stream({.url = url, .check_address = modrinth::download_address},
                                    receiver);
        },
        copy, head);
    if (!orvane::same_hex(digest(temporary.path()), sha512))
        throw Error("Content SHA-512 mismatch");
    publish_verified(temporary, object, sha512);
}

/// What every caller holding a fetched object checks before using it.
fs::path checked_object(const fs::path& root, const fs::path& object, std::uint64_t size,
                        bool lenient_size) {
    // Needed even after a successful flight: the flight key holds the size but not `lenient_size`,
    // so a strict caller can join a lenient leader. If that leader accepted 900 bytes for a bound
    // of 1000, the strict caller fails here.
    if (!lenient_size) {
        std::error_code code;
        const auto length = fs::file_size(object, code);
        if (code) throw orvane::system_error(code);
        if (length != size)
            throw Error(fmt::format("Content size mismatch (expected {} bytes)", size));
    }
    storage::retention::reused(root, object_hash(object));
    return object;
}

} // namespace

// Leader and waiters own the flight jointly through shared pointers, while the table refers to it
// weakly. The state is empty until the leader publishes.
struct ContentStore::Flight {
    struct PausedOutcome {};
    /// The object path, a pause (waiters start over) or the leader's error as text.
    using Outcome = std::variant<fs::path, PausedOutcome, std::string>;

    orvane::Guarded<std::optional<Outcome>> state;
    std::condition_variable done;

    /// Waits for the outcome, asking `progress` at least every 250 ms.
    Outcome await(const Progress& progress) {
        for (;;) {
            {
                // The outcome is tested before sleeping, since it may have been published already,
                // and again afterwards, since a wake-up may be a timeout. The inner block ends the
                // lock before `progress` runs, so a slow callback can't hold up `publish`.
                auto outcome = state.lock();
                if (!*outcome) done.wait_for(outcome.lock(), poll_interval);
                if (*outcome) return **outcome;
            }
            progress(0);
        }
    }

    void publish(Outcome outcome) {
        *state.lock() = std::move(outcome);
        done.notify_all();
    }
};

// A moved-from permit has a null store and gives nothing back, so one slot is returned once.
DownloadPermit::~DownloadPermit() {
    if (store_) store_->release_slot();
}

void ContentStore::release_slot() {
    --*downloads_.lock();
    download_freed_.notify_one();
}

DownloadPermit ContentStore::permit(const Progress& progress) {
    auto count = downloads_.lock();
    // The count is tested again after each wait because another thread may have taken the freed
    // slot first. With six taken the caller waits; when the count drops to five it leaves the loop
    // and makes it six again.
    while (*count >= max_downloads) {
        download_freed_.wait_for(count.lock(), poll_interval);
        // The mutex is released around the callback so that other threads can return slots
        // meanwhile. If the callback throws, the count hasn't been raised and needs no undoing.
        // The timed wait also covers a notification that went to a caller who then gave up.
        count.lock().unlock();
        progress(0);
        count.lock().lock();
    }
    ++*count;
    return DownloadPermit(*this);
}

fs::path ContentStore::single_flight(const std::string& key, const Progress& progress,
                                     const std::function<fs::path()>& lead) {
    // Only a pause leads to another round. The waiter that then reaches `join_flight` first leads
    // with its own `lead`, and the rest wait on its new flight.
    for (;;) {
        const auto [flight, leader] = join_flight(key);
        if (leader) return lead_flight(key, *flight, lead);
        const auto outcome = flight->await(progress);
        if (const auto* path = std::get_if<fs::path>(&outcome)) return *path;
        if (const auto* text = std::get_if<std::string>(&outcome)) throw Error(*text);
        // the leader paused: one of the waiters leads now
    }
}

std::pair<std::shared_ptr<ContentStore::Flight>, bool>
ContentStore::join_flight(const std::string& key) {
    auto table = flights_.lock();
    // Finished flights aren't removed on success; they expire when their last holder lets go, and
    // this sweep keeps the table from growing. Until then a late caller still joins and gets the
    // published outcome at once.
    std::erase_if(*table, [](const auto& entry) { return entry.second.expired(); });
    if (const auto found = table->find(key); found != table->end()) {
        // The last holder may let go between the sweep and this line, so a found entry can still
        // be dead. It is then overwritten below, which is why the insertion must be able to
        // assign.
        if (auto flight = found->second.lock()) return {std::move(flight), false};
    }
    auto flight = std::make_shared<Flight>();
    table->insert_or_assign(key, flight);
    return {std::move(flight), true};
}

fs::path ContentStore::lead_flight(const std::string& key, Flight& flight,
                                   const std::function<fs::path()>& lead) {
    fs::path path;
    try {
        // Unwrapping happens inside the `try` so that a pause arrives as an `Error` and
        // `abandon_flight` can recognise it. Still wrapped, it would fall into the catch-all and
        // become a general failure.
        path = unwrap_progress_errors(lead);
    } catch (const Error& error) {
        abandon_flight(key, flight, error);
        throw;
    } catch (...) {
        const Error failure("Content download worker failed");
        abandon_flight(key, flight, failure);
        throw failure;
    }
    flight.publish(path);
    return path;
}

void ContentStore::abandon_flight(const std::string& key, Flight& flight, const Error& error) {
    if (!error.find<Paused>()) {
        flight.publish(error.text());
        return;
    }
    // The entry must go before the pause is published; otherwise a woken waiter would find the
    // same flight again and read the same pause. The pointer comparison spares a newer flight
    // registered under the same key.
    flights_.with([&](auto& table) {
        const auto found = table.find(key);
        if (found != table.end() && found->second.lock().get() == &flight) table.erase(found);
    });
    flight.publish(Flight::PausedOutcome{});
}

fs::path ContentStore::fetch_with_progress(const fs::path& root, const net::Network& network,
                                           const std::vector<std::string>& urls,
                                           std::string_view sha512, std::uint64_t size,
                                           bool lenient_size, const Progress& progress) {
    const auto object = object_path(root, sha512);
    // `object_path` lower-cases the hash, so requests differing only in its letter case share a
    // flight, while requests for different sizes don't.
    const auto key = fmt::format("{}:{}", object.string(), size);
    const auto path = single_flight(key, progress, [&]() -> fs::path {
        // The slot is held until the leader's work ends, so hashing an existing object counts
        // against the limit as well. Waiters hold no slot.
        const auto slot = permit(progress);
        report(progress, 0);
        if (intact_object(object, sha512, size, lenient_size)) return object;
        if (urls.empty()) throw Error("Artifact has no download URLs");
        store::create_folders(object.parent_path());
        std::exception_ptr last;
        for (const auto& url : urls) {
            // An `Error` from one mirror moves on to the next, and the last one becomes the cause
            // of the final error. A wrapped callback error isn't an `Error`, so it passes this
            // handler and ends the loop.
            try {
                download(network, url, object, sha512, size, lenient_size, progress);
                return object;
            } catch (const Error& error) {
                if (error.find<Paused>()) throw;
                last = std::current_exception();
            }
        }
        throw Error("Unable to download verified content; retry the installation", last);
    });
    return checked_object(root, path, size, lenient_size);
}

fs::path ContentStore::fetch(const fs::path& root, const net::Network& network,
                             const std::vector<std::string>& urls, std::string_view sha512,
                             std::uint64_t size) {
    return fetch_with_progress(root, network, urls, sha512, size, false, [](std::uint64_t) {});
}

fs::path object_path(const fs::path& root, std::string_view sha512) {
    // Checked before the text becomes part of a path: 128 hexadecimal digits can't contain a
    // separator or "..", and `substr` has its two characters.
    if (!is_sha512(sha512)) throw Error("Invalid SHA-512 checksum");
    const auto name = orvane::ascii_lower(sha512);
    const auto path =
        store::lexical_join(root, fmt::format("{}/{}/{}", objects_folder, name.substr(0, 2), name));
    store::reject_symlinks(path);
    return path;
}

std::string object_hash(const fs::path& path) {
    const auto name = path.filename().string();
    if (!orvane::is_utf8(name) || !is_sha512(name)) throw Error("Invalid shared object name");
    return name;
}

std::string digest(const fs::path& path) {
    return digest_while(path, {});
}

std::string digest_while(const fs::path& path, const std::function<void()>& check) {
    const auto file = orvane::open_file(path, O_RDONLY);
    orvane::Hasher hasher(orvane::DigestKind::sha512);
    std::string block(block_size, '\0');
    for (;;) {
        if (check) check();
        const auto count = ::read(file.get(), block.data(), block.size());
        if (count < 0) {
            // An interrupted read consumed nothing and is repeated, after asking `check` once
            // more. An empty file reaches the end at once and yields the hash of zero bytes.
            if (errno == EINTR) continue;
            throw orvane::errno_error();
        }
        if (count == 0) return hasher.hex();
        hasher.update(std::string_view(block.data(), static_cast<std::size_t>(count)));
    }
}

void publish_verified(TempFile& temporary, const fs::path& object, std::string_view sha512) {
    // Mode and contents are settled before the file gets its final name, so the object's name
    // doesn't appear on bytes that were not yet synced.
    temporary.set_read_only();
    temporary.sync();
    // Instances link to objects, and a symbolic link must not outlive its object in a power
    // cut: the object's folder is synced once the object is in it, and a failed sync fails the
    // publishing, so that nothing is linked to it, or deleted for it, on its strength.
    const auto context = "Publishing " + object.string();
    const auto published =
        orvane::with_context(context, [&] { return temporary.commit_new(object); });
    if (published) {
        orvane::with_context(context, [&] { store::sync_folder(object.parent_path()); });
        return;
    }
    const auto intact = [&] {
        store::reject_symlinks(object);
        return orvane::same_hex(digest(object), sha512);
    };
    // The usual case, an equal object already there, is settled without the lock. The second test
    // under the lock is for a thread that waited while another repaired the same object; without
    // it the repaired file would be replaced again.
    if (intact()) return;
    const std::lock_guard repair(repair_mutex);
    if (intact()) return;
    orvane::with_context("Repairing " + object.string(), [&] {
        temporary.commit(object);
        store::sync_folder(object.parent_path());
    });
}

BodyCopy::BodyCopy(TempFile& file, bool at_most, std::uint64_t limit, const Progress& progress)
    : file_(file), progress_(progress), last_report_(std::chrono::steady_clock::now()) {
    set_limit(at_most, limit);
    report(progress_, 0);
}

void BodyCopy::set_limit(bool at_most, std::uint64_t limit) {
    at_most_ = at_most;
    limit_ = limit;
    // The budget has one byte more than the limit so that an oversized body is noticed. With limit
    // 10 and pieces of 8 bytes, 8 are taken, then 3, and the total of 11 fails in `finish`. At the
    // largest 64-bit value adding one would wrap to 0 and refuse everything, so the limit is used
    // as it is.
    budget_ = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
}

bool BodyCopy::accept(std::string_view piece) {
    const auto taken = std::min<std::uint64_t>(piece.size(), budget_);
    try {
        file_.write(piece.substr(0, taken));
    } catch (const Error& error) {
        throw Error(fmt::format("{} at path \"{}\"", error.message(), file_.path().string()));
    }
    total_ += taken;
    budget_ -= taken;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_report_ >= report_interval) {
        // Capped so that the extra byte used to detect an overrun never shows up as progress
        // beyond the limit.
        report(progress_, std::min(total_, limit_));
        last_report_ = now;
    }
    return budget_ > 0;
}

void BodyCopy::finish() {
    // With limit 10, a body of 7 bytes passes as "at most" and fails as exact; 11 fails both ways.
    const bool accepted = at_most_ ? total_ <= limit_ : total_ == limit_;
    if (!accepted)
        throw Error(
            fmt::format("Content size mismatch (expected {} bytes, read {})", limit_, total_));
    report(progress_, total_);
}

void copy_download(const Opener& open, BodyCopy& copy,
                   const std::function<void(const orvane::http::Response&)>& head) {
    struct Enough {};
    try {
        open({
            .head =
                [&](const orvane::http::Response& response) {
                    // The status is tested before the body arrives, so an error page isn't written
                    // to the file or counted against the limit.
                    if (response.status >= 400 && response.status <= 599)
                        throw orvane::http::status_error(response);
                    if (head) head(response);
                },
            .body =
                [&](std::string_view piece) {
                    if (!copy.accept(piece)) throw Enough{};
                },
        });
    } catch (const Enough&) {
        // The copy holds one byte more than allowed; `finish` reports the mismatch.
    }
    copy.finish();
}

void report(const Progress& progress, std::uint64_t bytes) {
    try {
        progress(bytes);
    } catch (...) {
        // The wrapper isn't an `Error`, so handlers for `Error` on the way up don't mistake a
        // callback's wish to stop for a failed transfer. Callers need `unwrap_progress_errors`
        // around the work to get the original back.
        throw detail::ProgressFailure{std::current_exception()};
    }
}

} // namespace orvane_core::content

namespace orvane_core::storage::retention {

void reused(const std::filesystem::path& root, std::string_view sha512) {
    const auto marker = store::lexical_join(root, fmt::format("cache/storage/unused/{}", sha512));
    store::reject_symlinks(marker);
    // Several callers may clear the same marker at once; the one that finds it gone succeeds too.
    if (::unlink(orvane::system_path(marker)) != 0 && errno != ENOENT) throw orvane::errno_error();
}

} // namespace orvane_core::storage::retention
