// Replaces a program with a package as restart-to-update does, for the tests that fault the
// system calls of that write:
//
//   install_package EXECUTABLE PACKAGE
//
// It prints "installed", or "failed: " and the error followed by a line "descriptors left: N",
// N being how many of its descriptors still name the file written beside the executable.
#include "support/error.hpp"
#include "updates/updater.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

int descriptors_naming(const std::string& prefix) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code code;
        const auto target = fs::read_symlink(entry.path(), code);
        if (!code && target.string().starts_with(prefix)) ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXECUTABLE PACKAGE\n", argv[0]);
        return 2;
    }
    const fs::path executable = argv[1];
    try {
        orvane_desktop::updater::install(executable, argv[2]);
        std::printf("installed\n");
        return 0;
    } catch (const orvane::Error& error) {
        std::printf("failed: %s\ndescriptors left: %d\n", error.text().c_str(),
                    descriptors_naming(executable.string() + ".update"));
        return 1;
    }
}
