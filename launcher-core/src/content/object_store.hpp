#pragma once

// The content object store: every content file the launcher downloads or imports, kept once
// under "cache/content/sha512" of the data directory, named by the SHA-512 of its bytes and
// read-only. Nothing becomes an object before its bytes were verified, and an object found to
// differ from its name is replaced.

#include "files/atomic_write.hpp"
#include "net/network.hpp"
#include "support/error.hpp"
#include "support/guarded.hpp"
#include "support/http.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane_core::content {

/// The store's folder in the data directory.
inline constexpr std::string_view objects_folder = "cache/content/sha512";

/// Called with 0 to ask whether work may go on, and with the bytes written so far during a
/// transfer. An error it throws ends the transfer and reaches the caller unchanged.
using Progress = std::function<void(std::uint64_t bytes)>;

/// The error a progress callback throws to pause a transfer (the pack installer's pause). A
/// flight paused by its leader is started again by one of its waiters.
class Paused : public orvane::Error {
public:
    Paused() : Error("Pack installation paused") {}
};

/// Streams one HTTP answer into the receiver; supplied by a catalogue client for its files.
using Opener = std::function<void(const orvane::http::Receiver&)>;

class ContentStore;

/// One of the store's download slots, given back when dropped.
class DownloadPermit {
public:
    explicit DownloadPermit(ContentStore& store) : store_(&store) {}
    DownloadPermit(DownloadPermit&& other) noexcept
        : store_(std::exchange(other.store_, nullptr)) {}
    DownloadPermit(const DownloadPermit&) = delete;
    ~DownloadPermit();

private:
    ContentStore* store_;
};

/// One store per launcher, shared by every thread. Requests for the same object and size share
/// one transfer, and at most `max_downloads` run at once.
class ContentStore {
public:
    static constexpr std::size_t max_downloads = 6;

    /// The path of the verified object of `sha512` (128 hexadecimal digits, either case). An
    /// object already stored and intact is reused; otherwise the URLs are tried in order. With
    /// `lenient_size`, `size` is only an upper bound (a modpack index gives it).
    std::filesystem::path fetch_with_progress(const std::filesystem::path& root,
                                              const net::Network& network,
                                              const std::vector<std::string>& urls,
                                              std::string_view sha512, std::uint64_t size,
                                              bool lenient_size, const Progress& progress);

    /// `fetch_with_progress` with the exact size and no progress.
    std::filesystem::path fetch(const std::filesystem::path& root, const net::Network& network,
                                const std::vector<std::string>& urls, std::string_view sha512,
                                std::uint64_t size);

    /// The object holding the file of `sha1` (40 hexadecimal digits) and `size`: the one the
    /// SHA-1 index names when it still matches, else downloaded through `open`, checked by
    /// size and SHA-1, imported and indexed.
    std::filesystem::path fetch_sha1_with_progress(const std::filesystem::path& root,
                                                   std::string_view sha1, std::uint64_t size,
                                                   const Opener& open, const Progress& progress);

    /// Takes a download slot, asking `progress` at least every 250 ms while all are taken.
    DownloadPermit permit(const Progress& progress);

private:
    friend class DownloadPermit;
    struct Flight;

    /// Runs `lead` once for all concurrent callers of `key` and gives each the object path.
    std::filesystem::path single_flight(const std::string& key, const Progress& progress,
                                        const std::function<std::filesystem::path()>& lead);
    /// The flight under way for `key` and false, or a new one that the caller leads and true.
    std::pair<std::shared_ptr<Flight>, bool> join_flight(const std::string& key);
    /// Runs `lead` for the flight and gives its waiters the outcome.
    std::filesystem::path lead_flight(const std::string& key, Flight& flight,
                                      const std::function<std::filesystem::path()>& lead);
    /// Ends a flight whose leader failed: a pause lets one of the waiters lead a new flight,
    /// any other error is theirs too.
    void abandon_flight(const std::string& key, Flight& flight, const orvane::Error& error);
    void release_slot();

    orvane::Guarded<std::unordered_map<std::string, std::weak_ptr<Flight>>> flights_;
    orvane::Guarded<std::size_t> downloads_;
    std::condition_variable download_freed_;
};

/// The object path of `sha512`: "cache/content/sha512/{first two}/{all 128}" in lower case;
/// "Invalid SHA-512 checksum" unless the text is 128 hexadecimal digits. Touches no file but
/// refuses a path through a symbolic link.
std::filesystem::path object_path(const std::filesystem::path& root, std::string_view sha512);

/// The object name of `path` (its last component) when that is 128 hexadecimal digits;
/// "Invalid shared object name" otherwise.
std::string object_hash(const std::filesystem::path& path);

/// The SHA-512 of the file's bytes, lower-case hexadecimal, read in 64 KiB blocks.
std::string digest(const std::filesystem::path& path);

/// `digest`, calling `check` before every block; an error of `check` ends the hashing.
std::string digest_while(const std::filesystem::path& path, const std::function<void()>& check);

/// Makes a verified temporary file the object at `object`, keeping an equal object already
/// there and replacing a differing one. Once `temporary` is dropped no temporary file is left.
void publish_verified(store::TemporaryFile& temporary, const std::filesystem::path& object,
                      std::string_view sha512);

/// Copies a response body into a temporary file under a size limit: exactly `limit` bytes, or
/// at most `limit` with `at_most`. Feed it the body's pieces; it reports progress at most every
/// 150 ms.
class BodyCopy {
public:
    BodyCopy(store::TemporaryFile& file, bool at_most, std::uint64_t limit,
             const Progress& progress);
    /// Changes the limit before the first byte arrives.
    void set_limit(bool at_most, std::uint64_t limit);
    /// Writes the piece; false once more than `limit` bytes arrived (the rest is not wanted).
    bool accept(std::string_view piece);
    /// Checks the total and reports it; "Content size mismatch (expected {} bytes, read {})".
    void finish();

private:
    store::TemporaryFile& file_;
    bool at_most_ = false;
    std::uint64_t limit_ = 0;
    std::uint64_t budget_ = 0;
    std::uint64_t total_ = 0;
    const Progress& progress_;
    std::chrono::steady_clock::time_point last_report_;
};

/// Copies the body of the answer of `open` into the temporary file of `copy`, under its limit,
/// ending the transfer once the copy has all it wants; a status from 400 to 599 is the HTTP
/// error.
void copy_download(const Opener& open, BodyCopy& copy,
                   const std::function<void(const orvane::http::Response&)>& head = {});

/// Calls `progress` so that its error passes every mirror and retry unchanged.
void report(const Progress& progress, std::uint64_t bytes);

/// Runs `work`; an error that a progress callback threw inside it is thrown again as itself.
template <class Work>
decltype(auto) unwrap_progress_errors(Work&& work);

namespace detail {
/// Carries a progress callback's error past the handlers that try another mirror.
struct ProgressFailure {
    std::exception_ptr error;
};
} // namespace detail

template <class Work>
decltype(auto) unwrap_progress_errors(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const detail::ProgressFailure& failure) {
        std::rethrow_exception(failure.error);
    }
}

} // namespace orvane_core::content

namespace orvane_core::storage::retention {

/// Tells the storage retention that the object named `sha512` is in use again by deleting its
/// marker "cache/storage/unused/{name}"; a marker that does not exist is no error.
void reused(const std::filesystem::path& root, std::string_view sha512);

} // namespace orvane_core::storage::retention
