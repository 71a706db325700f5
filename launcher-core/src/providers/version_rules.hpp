#pragma once

// The rules every catalogue version, file, path and download address passes before it may go
// into an instance. They hold no state and touch no file, apart from the link test that ends
// `portable_path`.

#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"
#include "support/url.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_core::modrinth {

/// Succeeds when the version lists exactly this game version and loader and is not made for
/// servers only; otherwise fails with a sentence that names the version.
void compatible(const Version& version, std::string_view game_version, std::string_view loader);

/// "fabric", "forge" or "neoforge" for the instance's loader; a vanilla instance fails.
std::string loader(const model::Instance& instance);

/// A copy of the file that installing the version takes: the first one flagged primary, else
/// the first. Its name must be a plain portable name ending in `suffix` (".jar", ".zip",
/// ".mrpack", compared byte for byte), its address must pass `download_url`, and it must carry a
/// SHA-512. Only the name is examined, never the file system.
Artifact primary(const Version& version, std::string_view suffix);

/// Succeeds only for an HTTPS address without user information on one of the allowed download
/// hosts, compared whole and in lower case; the port is not restricted.
void download_url(std::string_view url);

/// The same rule for an address a Modrinth file's transfer visits; a redirect may also lead
/// to the hosts where the allowed code host serves its files (release assets, archives, large
/// files kept outside the repository).
void download_address(const orvane::Url& url, bool redirected);

/// `root` joined with a "/"-separated relative path whose every part is safe on every desktop
/// file system: no empty, "." or ".." part, no part ending in a space or ".", no control
/// character or any of <>"|?*, and no reserved device name. Touches no file.
std::filesystem::path portable_join(const std::filesystem::path& root, std::string_view relative);

/// `portable_join`, then the joined path must not pass through a symbolic link.
std::filesystem::path portable_path(const std::filesystem::path& root, std::string_view relative);

} // namespace orvane_core::modrinth
