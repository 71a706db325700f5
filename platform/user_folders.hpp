#pragma once

#include <filesystem>
#include <optional>

/// The user's folders as the desktop names them (the XDG base and user directories).
namespace orvane::platform {

/// The user's home folder: `HOME`, or the account's home when it is unset. Always absolute.
std::filesystem::path home_folder();

/// The user's data folder, `$XDG_DATA_HOME`, by default `~/.local/share`. It is not created here.
std::filesystem::path data_home();

/// The launcher's own data folder, `$XDG_DATA_HOME/<application id>` (by default under
/// `~/.local/share`). It is not created here.
std::filesystem::path data_folder();

/// The user's downloads folder from the XDG user directories, or `~/Downloads` when none is
/// configured; nothing when there is no home folder either.
std::optional<std::filesystem::path> downloads_folder();

} // namespace orvane::platform
