#pragma once

// A launcher over stand-in file hosts, and the packs that tests install into it.

#include "launcher/launcher.hpp"
#include "net/addresses.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane_core::testing {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// One file of a pack index, served by the stand-in file host.
struct Served {
    std::string path;
    std::string bytes;
    std::string env = "required";
};

struct PackWorld {
    orvane::testing::TempDir dir;
    fs::path data = dir / "data";
    orvane::standins::StandIn services;
    std::string cdn = net::addresses().modrinth_cdn_host;
    /// Ends every transfer of the launcher, as the program's closing does.
    std::stop_source closing;
    std::shared_ptr<Launcher> launcher =
        Launcher::open(data, {services.authority_pem(), services.proxy(), closing.get_token()});

    /// The address a pack file is served from; every file gets its own.
    std::string url_path(const std::string& path) const {
        return fmt::format("/data/AbCd1234/versions/Ver{}/{}",
                           std::hash<std::string>{}(path) % 100000,
                           fs::path(path).filename().string());
    }

    void serve(const Served& file, orvane::standins::Reply reply = {}) {
        if (reply.body.empty() && !reply.generated) reply.body = file.bytes;
        services.route("GET", cdn, url_path(file.path), reply);
    }

    std::size_t requests_for(const Served& file) const {
        return services.requests(cdn, url_path(file.path)).size();
    }

    /// The index entry of a served file.
    std::string entry(const Served& file) const {
        return fmt::format(
            R"({{"path":"{}","hashes":{{"sha512":"{}"}},"downloads":["https://{}{}"],"fileSize":{},"env":{{"client":"{}"}}}})",
            file.path, orvane::digest_hex(orvane::DigestKind::sha512, file.bytes), cdn,
            url_path(file.path), file.bytes.size(), file.env);
    }

    std::string index(const std::string& name, const std::string& version,
                      const std::vector<std::string>& entries,
                      const std::string& dependencies =
                          R"({"minecraft":"1.21.1","fabric-loader":"0.16.9"})") const {
        std::string files;
        for (const auto& e : entries) files += (files.empty() ? "" : ",") + e;
        return fmt::format(
            R"({{"formatVersion":1,"game":"minecraft","versionId":"{}","name":"{}","files":[{}],"dependencies":{}}})",
            version, name, files, dependencies);
    }

    /// Writes a ".mrpack" beside the data directory from an index and further entries.
    fs::path pack(const std::string& file_name, const std::string& index,
                  std::vector<orvane::testing::Entry> entries = {}) {
        entries.insert(entries.begin(), orvane::testing::file_entry("modrinth.index.json", index));
        const auto path = dir / file_name;
        orvane::testing::write_zip(path, entries);
        return path;
    }

    /// A pack of the served files, each served.
    fs::path serve_pack(const std::string& file_name, const std::string& name,
                        const std::string& version, const std::vector<Served>& files,
                        std::vector<orvane::testing::Entry> entries = {}) {
        std::vector<std::string> listed;
        for (const auto& file : files) {
            serve(file);
            listed.push_back(entry(file));
        }
        return pack(file_name, index(name, version, listed), std::move(entries));
    }

    /// Folders whose name starts with ".pack-" anywhere below the data directory's "games".
    std::vector<fs::path> staging_folders() const {
        std::vector<fs::path> found;
        if (!fs::exists(data / "games")) return found;
        for (const auto& entry : fs::directory_iterator(data / "games")) {
            if (entry.path().filename().string().starts_with(".pack-"))
                found.push_back(entry.path());
        }
        return found;
    }
};

} // namespace orvane_core::testing
