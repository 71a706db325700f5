// Runs a list of file changes below a folder, for the tests of the injector's power-cut model:
//
//   file_steps ROOT STEP...
//
// where a step is "mkdir:P" (a new folder), "write:P" (a new file holding "data"), "sync:P"
// (fsync of a file or folder) or "rename:P:Q", each P and Q relative to ROOT. It stops at the
// first failing step, printing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool run(const std::string& root, const std::string& step) {
    const auto colon = step.find(':');
    const auto action = step.substr(0, colon);
    auto path = root + "/" + step.substr(colon + 1);
    if (action == "mkdir") return ::mkdir(path.c_str(), 0755) == 0;
    if (action == "write") {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, "data", 4) == 4;
        return ::close(fd) == 0 && written;
    }
    if (action == "sync") {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        return ::close(fd) == 0 && synced;
    }
    if (action == "rename") {
        const auto second = path.find(':', root.size() + 1);
        if (second == std::string::npos) return false;
        const auto to = root + "/" + path.substr(second + 1);
        path.resize(second);
        return ::rename(path.c_str(), to.c_str()) == 0;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT STEP...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        if (!run(argv[1], argv[i])) {
            std::printf("failed: %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
    }
    std::printf("done\n");
    return 0;
}
