/*
 * Leaves a small marker file in a game's folder to announce that a stop was intended.
 * `signal_requested_stop` first looks for the assistant's folder, then writes to the path that
 * `signal_file` builds, and turns failures into a printed line and a false result.
 */
#include "session/crash_assistant.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <iostream>
#include <string>

namespace orvane_core::crash_assistant {

std::filesystem::path signal_file(const std::filesystem::path& game_directory, std::uint32_t pid) {
    return game_directory / folder / ("normal_stop_pid" + std::to_string(pid) + ".tmp");
}

bool signal_requested_stop(const std::filesystem::path& game_directory, std::uint32_t pid,
                           orvane::SystemTime now) noexcept {
    try {
        struct stat info {};
        const auto assistant = game_directory / folder;
        // `lstat` does not follow a link in the last component, so a linked assistant folder
        // counts as absent. Nothing needs telling then, which is a success.
        if (::lstat(orvane::system_path(assistant), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return true;
        }
        // `O_TRUNC` empties a file left by an earlier process with the same id; `O_NOFOLLOW` makes
        // the open fail if the name is a symbolic link.
        const auto file = orvane::open_file(signal_file(game_directory, pid),
                                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        orvane::write_all(file.get(), std::to_string(orvane::unix_millis(now)));
        return true;
    } catch (const orvane::Error& error) {
        std::cerr << "Could not tell the crash assistant that the game was stopped: "
                  << error.text() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "Could not tell the crash assistant that the game was stopped: "
                  << error.what() << "\n";
    }
    return false;
}

} // namespace orvane_core::crash_assistant
