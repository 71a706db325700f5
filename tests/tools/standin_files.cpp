// Serves a folder as the real hosts, for programs that a test starts as they are (the
// end-to-end tests): the file <folder>/<host>/<path> answers GET https://<host>/<path>.
//
//   standin_files FOLDER AUTHORITY_PEM [LOG]
//
// Writes the authority's certificate to AUTHORITY_PEM (for ORVANE_TEST_CA), prints the proxy
// address (for HTTPS_PROXY) on one line, and serves until its standard input closes. With LOG,
// each request it answers is appended to that file as a line: "GET https://<host>/<path> <status>".

#include "support/file_io.hpp"
#include "tests/standins/standin.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

namespace fs = std::filesystem;
using orvane::standins::Recorded;
using orvane::standins::Reply;

namespace {

/// The file for a request's path inside the host's folder; nothing for a path that leaves it.
Reply serve(const fs::path& host_folder, const Recorded& request) {
    const auto relative = fs::path(request.path).relative_path().lexically_normal();
    if (relative.empty() || *relative.begin() == "..") return Reply::refuse(404);
    const auto file = host_folder / relative;
    if (!fs::is_regular_file(file)) return Reply::refuse(404);
    auto body = orvane::read_file(file);
    return file.extension() == ".json" ? Reply::json(std::move(body))
                                       : Reply::bytes(std::move(body));
}

/// The requests answered so far, one line each, when a log file was given.
struct RequestLog {
    std::mutex mutex;
    std::ofstream file;

    void add(const Recorded& request, const Reply& reply) {
        const std::lock_guard hold(mutex);
        if (!file.is_open()) return;
        file << request.method << " https://" << request.host << request.path << ' ' << reply.status
             << std::endl;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: standin_files FOLDER AUTHORITY_PEM [LOG]\n", stderr);
        return 2;
    }
    RequestLog log;
    if (argc == 4) log.file.open(argv[3], std::ios::app);
    orvane::standins::StandIn services;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (!entry.is_directory()) continue;
        services.route_prefix("GET", entry.path().filename().string(), "/",
                              [folder = entry.path(), &log](const Recorded& request) {
                                  auto reply = serve(folder, request);
                                  log.add(request, reply);
                                  return reply;
                              });
    }
    std::ofstream(argv[2]) << services.authority_pem();
    std::cout << services.proxy() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
