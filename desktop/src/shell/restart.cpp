/*
 * Finds the program's own file through /proc and replaces the process image with a new run of it,
 * keeping the process id.
 */
#include "shell/restart.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace orvane_desktop::shell {

std::filesystem::path running_executable() {
    std::error_code code;
    auto path = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return {};
    return path;
}

void replace_process(const std::filesystem::path& executable) {
    const std::string program = executable.string();
    // The new run gets its path as the sole argument; execv needs the closing null.
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), arguments);
    std::fprintf(stderr, "Could not restart Project Orvane: %s\n", std::strerror(errno));
}

} // namespace orvane_desktop::shell
