#pragma once

// A content file's display name, version and icon, read from the metadata that mod loaders put
// into mod archives (and the icon of resource packs), kept per file in memory and in
// "cache/mod-details-v2.json" while the file's fingerprint is unchanged. Nothing here reports
// an error: a bad archive only has no details.

#include "files/verification.hpp"
#include "model/instance.hpp"
#include "support/archive.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane_core::mod_details {

/// What one archive yields.
struct ArchiveDetails {
    std::optional<std::string> name;
    std::optional<std::string> version;
    /// The icon's member inside the archive.
    std::optional<std::string> icon_path;
    bool operator==(const ArchiveDetails&) const = default;
};
BOOST_DESCRIBE_STRUCT(ArchiveDetails, (), (name, version, icon_path))

struct Cached {
    verification::Fingerprint fingerprint;
    ArchiveDetails metadata;
};
BOOST_DESCRIBE_STRUCT(Cached, (), (fingerprint, metadata))

/// The answer for one listed file.
struct Details {
    std::optional<std::string> name;
    std::optional<std::string> version;
    /// Present when the archive has an icon; equal to `file_key`.
    std::optional<std::string> icon_key;
    /// Changes whenever the file does.
    std::optional<std::string> file_key;
};

/// One row of the details of a listing.
struct Entry {
    std::string filename;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> icon_key;
    std::optional<std::string> file_key;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (filename, name, version, icon_key, file_key))

class Cache {
public:
    /// A new cache over the data directory's file, which is read on first use.
    static Cache persistent(std::filesystem::path root) { return Cache(std::move(root)); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    /// The entry of the file, read from the archive when its fingerprint changed; nothing when
    /// the file cannot be examined or changed while it was read.
    std::optional<Cached> metadata(const std::filesystem::path& path);
    Details read(const std::filesystem::path& path);
    /// The icon as "data:image/png;base64,…" when it is a PNG of at most 2048 × 2048 pixels.
    std::optional<std::string> icon(const std::filesystem::path& path);

    /// Refreshes the entry of one placed mod (".disabled" allowed); the caller saves.
    void remember_mod(const std::filesystem::path& root, const std::filesystem::path& path);
    /// Refreshes the entries of every mod of the instance's "mods" folder, and saves.
    void remember_pack(const std::filesystem::path& root, const model::Instance& instance);
    /// Writes the file when something changed. A failure is retried by the next save.
    void save();

private:
    explicit Cache(std::filesystem::path root) : root_(std::move(root)) {}

    struct State {
        std::unordered_map<std::string, Cached> entries;
        bool dirty = false;
    };
    orvane::Guarded<State>& state();

    std::filesystem::path root_;
    std::once_flag loaded_;
    std::atomic<bool> ever_loaded_ = false;
    orvane::Guarded<State> state_;
    std::mutex save_lock_;
};

/// The bytes of the member named exactly `name` when it opens and holds at most `limit` bytes.
std::optional<std::string> member(const orvane::archive::ZipReader& archive,
                                  const std::string& name, std::size_t limit);

/// The value of the first line `key = "value"` (or 'value') of `text`, 1 to 256 bytes, with
/// nothing but a comment after it.
std::optional<std::string> literal(std::string_view text, std::string_view key);

/// The change key of a fingerprint: its stamp in lower-case hexadecimal.
std::string file_key(const verification::Fingerprint& fingerprint);

} // namespace orvane_core::mod_details
