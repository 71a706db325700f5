// Installs a large Modrinth pack from the stand-in file host, against the same work done by
// standard tools on the same files.
//
//     pack_bench pack-cold   every file fetched; reference: curl --parallel --parallel-max 6,
//                            sync, and one openssl dgst -sha512 of all the files
//     pack_bench pack-warm   the same pack again, every file already stored; reference: the
//                            cold install of this run
//
// Prints "<name> ours=<seconds> reference=<seconds> ratio=<ours/reference>" and the peak
// resident size of this process after our run.

#include "bench/timing.hpp"
#include "launcher/launcher.hpp"
#include "net/addresses.hpp"
#include "support/digest.hpp"
#include "support/subprocess.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orvane_bench::peak_resident_mib;
using orvane_bench::print;
using orvane_bench::run_tool;
using orvane_bench::seconds_of;
namespace fs = std::filesystem;
namespace standins = orvane::standins;
using namespace orvane_core;

// Integer division gives each mod 1,666,666 bytes, so the 300 mods come to 499,999,800 bytes, just
// under 500 MB.
constexpr std::size_t mod_count = 300;
constexpr std::uint64_t mod_size = 500'000'000 / mod_count; // 500 MB in all
// Every reply carries this delay, so the install and curl both pay it for each file they fetch.
constexpr auto server_delay = std::chrono::milliseconds(20);

// One generated mod: the path, address and hash go into the pack's index, and the address also
// feeds curl's config.
struct Mod {
    std::string path;
    std::string url;
    std::string sha512;
    std::uint64_t seed;
};

/// The stand-in file host with `mod_count` generated mods, and the pack that lists them.
struct Host {
    standins::StandIn services;
    std::vector<Mod> mods;
    // Counted by the route handlers and read by main. Main compares two readings to learn whether
    // the warm install fetched a file.
    std::atomic<std::size_t> requests{0};

    // The route handlers capture `this`, so the host must stay at one address for as long as its
    // services can answer.
    Host() {
        const auto& host = net::addresses().modrinth_cdn_host;
        std::string body(mod_size, '\0');
        for (std::uint64_t seed = 1; seed <= mod_count; ++seed) {
            standins::GeneratedBody::noise(mod_size, seed).fill(0, body.data(), body.size());
            // The seed is padded to three digits: seed 7 gives mod-007.jar under
            // /data/BenchMod/versions/V007/.
            const auto name = fmt::format("mod-{:03}.jar", seed);
            const auto path = fmt::format("/data/BenchMod/versions/V{:03}/{}", seed, name);
            mods.push_back({"mods/" + name, "https://" + host + path,
                            orvane::digest_hex(orvane::DigestKind::sha512, body), seed});
            services.route("GET", host, path, [this, seed](const standins::Recorded&) {
                ++requests;
                standins::Reply reply;
                // Must use the same size and seed as the hashed body above, or the bytes served
                // would not match the sha512 in the index.
                reply.generated = standins::GeneratedBody::noise(mod_size, seed);
                reply.delay = server_delay;
                return reply;
            });
        }
    }

    // Writes the index by hand into a zip in `folder`. Doubled braces are fmt's escape for literal
    // ones, and the text is inserted without JSON escaping, which the generated names and hex
    // hashes don't need.
    fs::path pack(const fs::path& folder) const {
        std::string files;
        for (const auto& mod : mods) {
            // `files` is still empty for the first mod alone, so each later entry gets a comma
            // before it and none trails.
            files += fmt::format(
                R"({}{{"path":"{}","hashes":{{"sha512":"{}"}},"downloads":["{}"],"fileSize":{}}})",
                files.empty() ? "" : ",", mod.path, mod.sha512, mod.url, mod_size);
        }
        const auto index =
            fmt::format(R"({{"formatVersion":1,"game":"minecraft","name":"Bench","files":[{}],)"
                        R"("dependencies":{{"minecraft":"1.21.1","fabric-loader":"0.16.9"}}}})",
                        files);
        const auto path = folder / "bench.mrpack";
        orvane::testing::write_zip(path,
                                   {orvane::testing::file_entry("modrinth.index.json", index)});
        return path;
    }
};

// Prepares curl's config, the certificate and the digest's arguments first, so that just the three
// tools are timed.
double reference_cold(const Host& host, const fs::path& scratch) {
    const auto folder = scratch / "reference";
    fs::create_directories(folder);
    std::ofstream config(scratch / "curl.config");
    std::vector<std::string> files;
    for (const auto& mod : host.mods) {
        // Keeps the file name alone: mods/mod-001.jar is saved as reference/mod-001.jar, so no
        // subfolder has to exist for curl.
        files.push_back((folder / fs::path(mod.path).filename()).string());
        config << "url = \"" << mod.url << "\"\noutput = \"" << files.back() << "\"\n";
    }
    // Flushes the list before curl reads it. The certificate's temporary stream on the next line
    // does the same when its statement ends.
    config.close();
    std::ofstream(scratch / "ca.pem") << host.services.authority_pem();
    std::vector<std::string> digest{"dgst", "-sha512"};
    digest.insert(digest.end(), files.begin(), files.end());
    return seconds_of([&] {
        run_tool({.program = "/usr/bin/curl",
                  .arguments = {"--silent", "--no-progress-meter", "--fail", "--parallel",
                                "--parallel-max", "6", "--proxy", host.services.proxy(), "--cacert",
                                (scratch / "ca.pem").string(), "--config",
                                (scratch / "curl.config").string()}});
        run_tool({.program = "/usr/bin/sync", .arguments = {}});
        run_tool({.program = "/usr/bin/openssl", .arguments = digest});
    });
}

} // namespace

int main(int argc, char** argv) {
    const std::string workload = argc > 1 ? argv[1] : "";
    if (workload != "pack-cold" && workload != "pack-warm") {
        fmt::print(stderr, "usage: pack_bench pack-cold|pack-warm\n");
        return 2;
    }
    try {
        Host host;
        orvane::testing::TempDir scratch;
        // Locals go in reverse order: the launcher ends before the scratch folder that holds its
        // data and before the host that serves it.
        const auto pack = host.pack(scratch.path());
        const auto launcher = Launcher::open(
            scratch / "data", {host.services.authority_pem(), host.services.proxy()});
        // Runs for both workloads: it is the measurement of pack-cold, and for pack-warm it fills
        // the store and gives the reference time.
        const auto cold = seconds_of([&] { launcher->import_pack(pack, {true}); });
        // Read before the reference or the warm install runs. The peak never falls, so it also
        // includes what building the host and the pack needed.
        const auto resident = peak_resident_mib();
        if (workload == "pack-cold") {
            print("pack-cold", cold, reference_cold(host, scratch.path()));
        } else {
            const auto fetched = host.requests.load();
            const auto warm = seconds_of([&] { launcher->import_pack(pack, {true}); });
            // A warm time is worth printing only if the host served nothing more, so one further
            // request fails the run.
            if (host.requests.load() != fetched)
                throw orvane::Error("The warm install fetched files");
            print("pack-warm", warm, cold);
        }
        // Goes to stderr, which leaves the result line alone on stdout.
        fmt::print(stderr, "{} peak resident {} MiB\n", workload, resident);
    } catch (const orvane::Error& error) {
        fmt::print(stderr, "{}\n", error.text());
        return 1;
    }
    return 0;
}
