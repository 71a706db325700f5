#include "session/crash_assistant.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace orvane_core::crash_assistant {

bool signal_requested_stop(const std::filesystem::path& game_directory) noexcept {
    const auto folder = game_directory / folder_name;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
    const auto file = folder / signal_name;
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        std::cerr << "Could not tell the crash assistant that the game was stopped\n";
        return false;
    }
    const bool written = ::write(fd, "1\n", 2) == 2;
    ::close(fd);
    if (!written) std::cerr << "Could not tell the crash assistant that the game was stopped\n";
    return written;
}

} // namespace orvane_core::crash_assistant
