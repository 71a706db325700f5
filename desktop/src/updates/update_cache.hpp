#pragma once

#include "support/json.hpp"
#include "support/minisign.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The saved-update cache: the folder "launcher-update" of the data directory, holding a
// verified package ("package.bin") and its receipt ("pending.json"). A package without a
// receipt counts as no saved update.
namespace orvane_desktop::update_cache {

/// Which release a saved package is.
struct Release {
    std::string version;
    /// Standard base64 of the minisign signature file, as the release channel published it.
    std::string signature;
    std::string url;
    std::string target;
    std::string channel;
    /// For a development-channel release, the account it was fetched for.
    std::optional<std::string> account;
    /// The launcher executable that saved it.
    std::string executable;

    bool same_as(const Release& other) const;
};
BOOST_DESCRIBE_STRUCT(Release, (), (version, signature, url, target, channel, account, executable))

struct Receipt {
    std::uint32_t schema = 1;
    Release release;
    /// Set once restart-to-update has begun installing this package.
    bool attempted = false;
};
BOOST_DESCRIBE_STRUCT(Receipt, (), (schema, release, attempted))

/// A saved package that matched the expected release and verified.
struct Cached {
    std::string bytes;
    bool unattempted = false;
};

class Cache {
public:
    explicit Cache(const std::filesystem::path& data_directory)
        : folder_(data_directory / "launcher-update") {}

    /// The folder's file `name`; fails when the path passes through a symbolic link.
    std::filesystem::path path(std::string_view name) const;
    /// A receipt is there; a path through a symbolic link counts as none.
    bool exists() const;
    Receipt receipt() const;
    /// Replaces whatever is saved with `package`; the receipt is written last.
    void save(const Release& release, std::string_view package) const;
    /// The saved package when it is `expected` and verifies; nothing, after emptying the
    /// folder, when another release or schema is saved.
    std::optional<Cached> load(const Release& expected, std::string_view public_key,
                               bool require_signed_version) const;
    void mark_attempted() const;
    /// Removes the receipt, then the package; a missing file is no error.
    void clear() const;
    /// Whether the next start should install the saved update: one never attempted, of another
    /// version, saved on `channel` by `executable`. Reads neither package nor signature.
    bool startup_candidate(std::string_view channel, const std::filesystem::path& executable,
                           std::string_view running_version) const noexcept;

private:
    std::filesystem::path folder_;
};

/// The base64 minisign `signature` of `package`, verified with the base64 `public_key`; throws
/// the decoder's, parser's or verifier's own error.
orvane::minisign::Signature verified(std::string_view package, std::string_view signature,
                                     std::string_view public_key);
/// The text after "version:" in the first TAB-separated piece of `comment` that starts with it.
std::optional<std::string_view> signed_version(std::string_view comment);

/// Checks `package` against the base64 minisign `signature` and `public_key`, and the version
/// that the trusted comment names against `version` (leading "v"s ignored).
void verify(std::string_view package, std::string_view signature, std::string_view public_key,
            std::string_view version, bool require_signed_version);

} // namespace orvane_desktop::update_cache

namespace orvane_desktop::updates {

/// Removes the saved update of `data_directory`; a failure is only printed.
void clear_cache(const std::filesystem::path& data_directory);

} // namespace orvane_desktop::updates
