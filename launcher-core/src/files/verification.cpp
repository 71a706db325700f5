/*
 * Remembers which files already matched a checksum, so that a later check can compare a `stat`
 * result instead of hashing again. `Cache::open` takes the receipt file's map as a baseline,
 * `check_sized` works on per-path entries copied from it, and `save` merges the changed entries
 * into whatever the receipt file holds by then. `InstalledReceipts` feeds the same entries with
 * files hashed before they were placed. Where locks nest, the order is snapshot, entry table,
 * entry.
 */
#include "files/verification.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace orvane_core::verification {

using orvane::DigestKind;
using orvane::Error;
namespace fs = std::filesystem;
namespace json = orvane::json;

namespace {

constexpr auto receipt_file = "cache/verification-v1.json";

std::optional<Fingerprint> try_fingerprint(const fs::path& path) {
    try {
        return Fingerprint::read(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// The receipts of the file; a file that is missing, unreadable or malformed holds none.
ReceiptMap read_receipt_file(const fs::path& path) {
    try {
        return read_receipts(store::read_file(path));
    } catch (const std::exception&) {
        return {};
    }
}

fs::path canonical_path(const fs::path& path) {
    std::error_code error;
    auto result = fs::canonical(path, error);
    if (error) throw orvane::system_error(error);
    return result;
}

// Everything but 40 and 128 digits falls to SHA-256, so the length must be validated first, as
// `check_sized` does with `digest_kind_of`.
std::string hash(const fs::path& path, std::size_t length) {
    const auto kind = length == 40    ? DigestKind::sha1
                      : length == 128 ? DigestKind::sha512
                                      : DigestKind::sha256;
    return orvane::digest_file(kind, path);
}

const std::vector<Receipt>& list_of(const ReceiptMap& map, const std::string& path) {
    static const std::vector<Receipt> none;
    const auto it = map.find(path);
    return it == map.end() ? none : it->second;
}

bool holds(const std::vector<Receipt>& list, const Receipt& receipt) {
    return std::find(list.begin(), list.end(), receipt) != list.end();
}

} // namespace

Fingerprint Fingerprint::read(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw orvane::errno_error();
    if (!S_ISREG(status.st_mode)) throw Error("Expected a regular file");
    Fingerprint fingerprint;
    fingerprint.size = static_cast<std::uint64_t>(status.st_size);
    fingerprint.modified = FileTime(std::chrono::seconds(status.st_mtim.tv_sec) +
                                    std::chrono::nanoseconds(status.st_mtim.tv_nsec));
    // An edit that restores size and modification time still moves the status-change time, and a
    // file swapped in by rename brings its own inode.
    fingerprint.identity = {static_cast<std::uint64_t>(status.st_dev),
                            static_cast<std::uint64_t>(status.st_ino),
                            static_cast<std::int64_t>(status.st_ctim.tv_sec),
                            static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
    return fingerprint;
}

std::shared_ptr<const ReceiptMap> Cache::latest(std::optional<Snapshot>& snapshot,
                                                const fs::path& file) {
    // Taken before the file is read: if the file is replaced in between, the snapshot carries the
    // older fingerprint and the next call reads again instead of serving old receipts.
    const auto fingerprint = try_fingerprint(file);
    // Two absent fingerprints compare equal, so a receipt file that stays missing is answered from
    // the snapshot too.
    if (snapshot && snapshot->path == file && snapshot->fingerprint == fingerprint)
        return snapshot->receipts;
    auto receipts = std::make_shared<const ReceiptMap>(read_receipt_file(file));
    snapshot = Snapshot{file, fingerprint, receipts};
    return receipts;
}

std::shared_ptr<Verification> Cache::open(const std::shared_ptr<Cache>& cache,
                                          const fs::path& data_directory, bool recheck) {
    // Only the directory is resolved, because `canonical` fails on a missing path and the receipt
    // file may not have been written yet.
    auto file = canonical_path(data_directory) / receipt_file;
    store::reject_symlinks(file);
    auto baseline = latest(*cache->snapshot.lock(), file);
    return std::make_shared<Verification>(std::move(file), cache, std::move(baseline), recheck);
}

Verification::Verification(fs::path file, std::shared_ptr<Cache> cache,
                           std::shared_ptr<const ReceiptMap> baseline, bool recheck)
    : file_(std::move(file)), cache_(std::move(cache)), baseline_(std::move(baseline)),
      recheck_(recheck) {}

std::shared_ptr<orvane::Guarded<Verification::Entry>>
Verification::entry(const std::string& canonical) {
    // The table lock covers just the lookup. Callers lock the returned entry themselves, so
    // hashing one path does not hold up `entry` for another.
    auto entries = entries_.lock();
    auto& slot = (*entries)[canonical];
    if (!slot) {
        slot = std::make_shared<orvane::Guarded<Entry>>();
        slot->lock()->receipts = list_of(*baseline_, canonical);
    }
    return slot;
}

bool Verification::check_sized(const fs::path& path, std::string_view expected,
                               std::optional<std::uint64_t> size) {
    if (!orvane::digest_kind_of(expected)) throw Error("Invalid artifact checksum");
    const auto file = canonical_path(path).string();
    const auto fingerprint = Fingerprint::read(file);
    // A wrong size settles the answer without hashing and leaves the entry's receipts as they
    // were.
    if (size && *size != fingerprint.size) return false;

    const auto shared = entry(file);
    auto entry = shared->lock(); // held while hashing: one path is hashed once at a time
    const auto digest = orvane::ascii_lower(expected);
    // During a recheck a stored receipt counts only after this operation has hashed the file and
    // put the digest in `confirmed`.
    const bool stored_count = !recheck_ || entry->confirmed.contains(digest);
    if (stored_count && holds(entry->receipts, Receipt{digest, fingerprint})) return true;

    // Marked before hashing, so that the receipts erased below also leave the file on the next
    // save when the hash differs or throws.
    if (!entry->receipts.empty()) {
        entry->changed = true;
        dirty_ = true;
    }
    // Receipts of another file state go whatever their digest, and the one for this digest goes
    // until the hash confirms it again. A receipt for a different digest at the same fingerprint
    // stays, so a file can hold a SHA-1 and a SHA-512 receipt together.
    std::erase_if(entry->receipts, [&](const Receipt& receipt) {
        return receipt.fingerprint != fingerprint || receipt.expected == digest;
    });
    entry->confirmed.erase(digest);

    if (!orvane::same_hex(hash(file, digest.size()), digest)) return false;
    if (Fingerprint::read(file) != fingerprint) return false; // changed while it was hashed

    entry->changed = true;
    dirty_ = true;
    entry->receipts.push_back({digest, fingerprint});
    entry->confirmed.insert(digest);
    return true;
}

// Looks only at the baseline, so digests confirmed since `open` are not seen, and the recheck
// setting plays no part. A file that cannot be resolved or examined gives nothing instead of an
// error.
std::optional<std::string> Verification::cached_sha512(const fs::path& path) const {
    std::error_code error;
    const auto file = fs::canonical(path, error);
    if (error) return std::nullopt;
    const auto fingerprint = try_fingerprint(file);
    if (!fingerprint) return std::nullopt;
    for (const auto& receipt : list_of(*baseline_, file.string())) {
        if (receipt.expected.size() == 128 && receipt.fingerprint == *fingerprint)
            return receipt.expected;
    }
    return std::nullopt;
}

// Applies this operation's changes to the receipts now in the file, so that those added by other
// writers survive. For example, with one unchanged fingerprint throughout, a baseline of {A}, a
// current list of {A, B} and an entry that dropped A and confirmed C give {B, C}. A path whose
// file is gone loses its whole list.
ReceiptMap Verification::merged(const ReceiptMap& current) {
    ReceiptMap working = current;
    // Held while each entry is locked in turn, so a save waits for any hashing still under way.
    auto entries = entries_.lock();
    for (const auto& [path, shared] : *entries) {
        const auto entry = shared->lock();
        if (!entry->changed) continue;
        auto list = list_of(working, path);
        const auto& base = list_of(*baseline_, path);
        const auto now = try_fingerprint(path);
        std::erase_if(list, [&](const Receipt& receipt) {
            if (!now || receipt.fingerprint != *now) return true;
            // dropped here means dropped, even if another writer kept it
            return holds(base, receipt) && !holds(entry->receipts, receipt);
        });
        // A receipt merely inherited from the baseline is not put back, so one that another writer
        // dropped stays dropped.
        for (const auto& receipt : entry->receipts) {
            if (entry->confirmed.contains(receipt.expected) && now && receipt.fingerprint == *now &&
                !holds(list, receipt))
                list.push_back(receipt);
        }
        if (list.empty())
            working.erase(path);
        else
            working[path] = std::move(list);
    }
    return working;
}

void Verification::save() {
    if (!dirty_) return;
    store::reject_symlinks(file_);
    // Held from the re-read to the new snapshot, so savers sharing this cache take turns and each
    // merges into the previous one's result. If the write throws, `dirty_` stays set and a later
    // save tries again.
    auto snapshot = cache_->snapshot.lock();
    auto working = merged(*Cache::latest(*snapshot, file_));
    if (recheck_) {
        // Prunes paths this operation never looked at, too. A path that cannot be examined yields
        // false here and is removed as well.
        std::erase_if(working, [](const auto& item) {
            std::error_code error;
            return !fs::is_regular_file(item.first, error);
        });
    }
    // The new snapshot is parsed from this text and not taken from `working`, because writing may
    // leave out paths and receipts.
    const auto text = write_receipts(working);
    store::atomic_write(file_, text, store::Durability::refetchable);
    *snapshot = Cache::Snapshot{file_, try_fingerprint(file_),
                                std::make_shared<const ReceiptMap>(read_receipts(text))};
    dirty_ = false;
}

void InstalledReceipts::verify(const fs::path& source, const fs::path& installed,
                               std::string_view expected_sha512) {
    const auto fingerprint = Fingerprint::read(source);
    const auto digest = orvane::digest_file(DigestKind::sha512, source);
    if (!orvane::same_hex(digest, expected_sha512))
        throw Error("Installed content checksum mismatch: " + installed.string());
    // The file changed while it was hashed, so the digest cannot be tied to one state; the call
    // succeeds but records no receipt.
    if (Fingerprint::read(source) != fingerprint) return;
    placed_.lock()->emplace_back(installed, Receipt{digest, fingerprint});
}

void InstalledReceipts::publish(InstalledReceipts receipts, const fs::path& base,
                                const fs::path& data_directory, const std::shared_ptr<Cache>& cache,
                                const PathCheck& check) {
    const auto placed = std::move(*receipts.placed_.lock());
    if (placed.empty()) return;
    try {
        const auto verification = Cache::open(cache, data_directory, false);
        for (const auto& [path, receipt] : placed) {
            const auto resolved = path.is_absolute() ? path : base / path;
            try {
                check(data_directory, resolved);
            } catch (const std::exception&) {
                continue;
            }
            std::error_code error;
            const auto file = fs::canonical(resolved, error);
            const auto now = error ? std::nullopt : try_fingerprint(file);
            // The fingerprint is that of the source at `verify` time and includes device and
            // inode, so a placed file that is a separate copy gets no receipt.
            if (!now || *now != receipt.fingerprint) continue;
            const auto entry = verification->entry(file.string());
            auto locked = entry->lock();
            if (holds(locked->receipts, receipt)) continue;
            // Needed along with the receipt itself, since `merged` adds only confirmed ones;
            // likewise `save` does nothing unless `touch` was called.
            locked->confirmed.insert(receipt.expected);
            locked->receipts.push_back(receipt);
            locked->changed = true;
            verification->touch();
        }
        verification->save();
    } catch (const std::exception&) {
        // publishing only spares later hashing; a failure here loses nothing else
    }
}

std::string write_receipts(const ReceiptMap& receipts) {
    json::Object document;
    for (const auto& [path, list] : receipts) {
        if (!orvane::is_utf8(path)) continue; // one odd name must not cost every receipt
        json::Array items;
        for (const auto& receipt : list) {
            // The codec throws for such a time, which would abort the writing of all the other
            // receipts.
            if (receipt.fingerprint.modified.time_since_epoch().count() < 0) continue;
            items.push_back(json::to_value(receipt));
        }
        if (!items.empty()) document.emplace(path, std::move(items));
    }
    return json::write_value(document);
}

ReceiptMap read_receipts(std::string_view text) {
    try {
        const auto value = json::parse_value(text);
        if (!value.is_object()) return {};
        const auto& object = value.get_object();
        ReceiptMap receipts;
        // All or nothing: one receipt that fails to decode discards the whole map, which costs
        // only hashing the files again.
        for (const auto& [key, item] : object) {
            if (key == json::detail::duplicates_key) return {};
            receipts.emplace(std::string(key), json::read<std::vector<Receipt>>(item));
        }
        return receipts;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace orvane_core::verification

namespace orvane::json {

using orvane_core::verification::FileTime;
using orvane_core::verification::Fingerprint;

namespace {

const Value& member(const Object& object, std::string_view key) {
    // Tested before the lookup, so that a repeated field is refused instead of one of its values
    // being picked.
    if (detail::repeated(object, key)) throw Invalid("duplicate field `" + std::string(key) + "`");
    const auto* found = object.if_contains(key);
    if (!found) throw Invalid("missing field `" + std::string(key) + "`");
    return *found;
}

const Object& object_of(const Value& value) {
    if (!value.is_object()) invalid_type(value, "an object");
    return value.get_object();
}

constexpr std::int64_t nanos_per_second = 1'000'000'000;

} // namespace

Fingerprint Codec<Fingerprint>::read(const Value& value) {
    const auto& object = object_of(value);
    Fingerprint fingerprint;
    fingerprint.size = json::read<std::uint64_t>(member(object, "size"));
    const auto& modified = object_of(member(object, "modified"));
    const auto seconds = json::read<std::uint64_t>(member(modified, "secs_since_epoch"));
    const auto nanos = json::read<std::uint32_t>(member(modified, "nanos_since_epoch"));
    // `FileTime` counts nanoseconds in 64 bits, so the seconds end at 9223372036, which is
    // INT64_MAX / 1'000'000'000; 9223372037 would already overflow in the conversion below.
    if (nanos >= nanos_per_second ||
        seconds > static_cast<std::uint64_t>(INT64_MAX / nanos_per_second))
        throw Invalid("invalid value: modification time out of range");
    fingerprint.modified =
        FileTime(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos));
    const auto& identity = member(object, "identity");
    if (!identity.is_array() || identity.get_array().size() != 4)
        throw Invalid("invalid value: expected an array of four numbers");
    const auto& parts = identity.get_array();
    fingerprint.identity = {json::read<std::uint64_t>(parts[0]),
                            json::read<std::uint64_t>(parts[1]), json::read<std::int64_t>(parts[2]),
                            json::read<std::int64_t>(parts[3])};
    return fingerprint;
}

Value Codec<Fingerprint>::write(const Fingerprint& fingerprint) {
    const auto since = fingerprint.modified.time_since_epoch();
    if (since.count() < 0) throw Error("Modification time is before the Unix epoch");
    // The cast drops the fraction, and the difference below recovers it: 1'500'000'000 ns becomes
    // 1 second and 500'000'000 ns. A negative time would leave a negative remainder, hence the
    // check above.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    Object modified;
    modified.emplace("secs_since_epoch", static_cast<std::uint64_t>(seconds.count()));
    modified.emplace("nanos_since_epoch", static_cast<std::uint64_t>((since - seconds).count()));
    const auto& [device, inode, changed, changed_nanos] = fingerprint.identity;
    Object object;
    object.emplace("size", fingerprint.size);
    object.emplace("modified", std::move(modified));
    object.emplace("identity", Array{device, inode, changed, changed_nanos});
    return object;
}

} // namespace orvane::json
