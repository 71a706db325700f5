// Installs the assets of a large asset index from the stand-in asset store, and checks them all
// again, against the same work done by standard tools on the same files.
//
//     install_bench install-cold   fetch every object; reference: curl --parallel --parallel-max 8
//     install_bench verify         re-check every object; reference: one openssl dgst -sha1
//
// Prints "<name> ours=<seconds> reference=<seconds> ratio=<ours/reference>" and, for the
// cold install, the peak resident size of this process after our run.

#include "bench/timing.hpp"
#include "files/verification.hpp"
#include "install/assets.hpp"
#include "net/addresses.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "support/subprocess.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orvane_bench::peak_resident_mib;
using orvane_bench::print;
using orvane_bench::run_tool;
using orvane_bench::seconds_of;
namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;
using namespace orvane_core;

constexpr std::size_t object_count = 4000;
constexpr std::uint64_t object_size = 100'000; // 400 MB in all
// Each object reply carries this delay, so waiting weighs in as well as bytes: curl's 8 transfers
// need 4000 / 8 = 500 turns of 20 ms, about 10 s at the least.
constexpr auto server_delay = std::chrono::milliseconds(20);
constexpr std::string_view index_url = "https://piston-meta.mojang.com/v1/indexes/bench.json";

// `hash` is the SHA-1 in hex and also the object's name in URLs and paths; `seed` is enough to
// make the bytes again, so the store keeps no bodies.
struct Object {
    std::string hash;
    std::uint64_t seed;
};

/// The stand-in asset store with `object_count` generated objects and their index.
struct Store {
    standins::StandIn services;
    std::vector<Object> objects;
    json::Value profile;

    // Objects come first, then the index that lists them, then the profile, which needs the
    // finished index for its SHA-1 and size. The route keeps `this`, so a store has to stay where
    // it was built; both workloads take it by reference.
    Store() {
        json::Object listed;
        std::string body(object_size, '\0');
        for (std::uint64_t seed = 1; seed <= object_count; ++seed) {
            const auto generated = standins::GeneratedBody::noise(object_size, seed);
            generated.fill(0, body.data(), body.size());
            objects.push_back({orvane::digest_hex(orvane::DigestKind::sha1, body), seed});
            listed[fmt::format("bench/{:04}", seed)] =
                json::Object{{"hash", objects.back().hash}, {"size", object_size}};
        }
        const auto index = json::write_value(json::Object{{"objects", listed}});
        standins::serve(services, index_url, standins::Reply::json(index));
        services.route_prefix(
            "GET", "resources.download.minecraft.net", "/",
            [this](const standins::Recorded& request) { return answer(request.path); });
        profile = json::Object{{"assetIndex", json::Object{{"id", "bench"},
                                                           {"url", index_url},
                                                           {"sha1", standins::sha1_of(index)},
                                                           {"size", index.size()}}}};
    }

    // Takes what follows the last slash as the hash and searches the list from the front, up to
    // 4000 comparisons a request. The body is generated from the seed again and matches the hash
    // because the constructor hashed the same noise. An unknown hash gets a 404.
    standins::Reply answer(const std::string& path) const {
        const auto hash = path.substr(path.rfind('/') + 1);
        for (const auto& object : objects) {
            if (object.hash != hash) continue;
            standins::Reply reply;
            reply.generated = standins::GeneratedBody::noise(object_size, object.seed);
            reply.delay = server_delay;
            return reply;
        }
        return standins::Reply::refuse(404);
    }

    // The two leading hex digits name the folder: a hash `ab12...` gives the base, then
    // `ab/ab12...`. The base must bring its own final slash, since none is added.
    std::string url(const Object& object) const {
        return fmt::format("{}{}/{}", net::addresses().asset_store, object.hash.substr(0, 2),
                           object.hash);
    }
};

net::Network client(const Store& store, const fs::path& data, bool recheck,
                    const std::shared_ptr<verification::Cache>& receipts) {
    fs::create_directories(data);
    net::Network network([](const std::string&) {},
                         net::Connection{store.services.authority_pem(), store.services.proxy()});
    network.verification = verification::Cache::open(receipts, data, recheck);
    return network;
}

model::Instance instance_in(const fs::path& data) {
    model::Instance instance("Bench", data / "games/bench");
    return instance;
}

void install_cold(Store& store, const fs::path& scratch) {
    const auto data = scratch / "ours";
    const auto receipts = std::make_shared<verification::Cache>();
    const auto network = client(store, data, false, receipts);
    const auto ours = seconds_of([&] {
        install::install_assets(network, store.profile, data / "cache", instance_in(data));
    });
    // A peak cannot fall again, so it is read before the reference work; it also contains what
    // building the store took.
    const auto resident = peak_resident_mib();

    const auto reference_folder = scratch / "reference";
    fs::create_directories(reference_folder);
    std::ofstream config(scratch / "curl.config");
    for (const auto& object : store.objects) {
        config << "url = \"" << store.url(object) << "\"\n"
               << "output = \"" << (reference_folder / object.hash).string() << "\"\n";
    }
    // curl is a separate process that reads this file, so buffered lines must be written out
    // first; the certificate file below is closed as its temporary ends.
    config.close();
    std::ofstream(scratch / "ca.pem") << store.services.authority_pem();
    // The lists are written outside the timing, but starting curl is inside it. curl just stores
    // the bodies and is given no hashes to compare.
    const auto reference = seconds_of([&] {
        run_tool({.program = "/usr/bin/curl",
                  .arguments = {"--silent", "--no-progress-meter", "--fail", "--parallel",
                                "--parallel-max", "8", "--proxy", store.services.proxy(),
                                "--cacert", (scratch / "ca.pem").string(), "--config",
                                (scratch / "curl.config").string()}});
    });
    print("install-cold", ours, reference);
    fmt::print(stderr, "install-cold peak resident {} MiB\n", resident);
}

void verify(Store& store, const fs::path& scratch) {
    const auto data = scratch / "ours";
    const auto receipts = std::make_shared<verification::Cache>();
    // This first install is not timed: it fills the cache with the objects that both timed runs
    // below then hash.
    install::install_assets(client(store, data, false, receipts), store.profile, data / "cache",
                            instance_in(data));
    // The re-check mode trusts no receipt: every object is hashed again.
    const auto network = client(store, data, true, receipts);
    const auto ours = seconds_of([&] {
        install::install_assets(network, store.profile, data / "cache", instance_in(data));
    });

    std::vector<std::string> files;
    for (const auto& object : store.objects) {
        files.push_back(
            (data / "cache/assets/objects" / object.hash.substr(0, 2) / object.hash).string());
    }
    // All paths go on one command line: 4000 of at least 64 characters make 256,000 or more, so a
    // larger `object_count` must still fit the system's limit on arguments.
    std::vector<std::string> arguments{"dgst", "-sha1"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto reference =
        seconds_of([&] { run_tool({.program = "/usr/bin/openssl", .arguments = arguments}); });
    print("verify", ours, reference);
}

} // namespace

// Exits with 0 after a finished workload, 1 with the text of an `orvane::Error`, and 2 for a
// missing or unknown workload, where nothing is measured.
int main(int argc, char** argv) {
    const std::string workload = argc > 1 ? argv[1] : "";
    try {
        Store store;
        orvane::testing::TempDir scratch;
        if (workload == "install-cold") {
            install_cold(store, scratch.path());
        } else if (workload == "verify") {
            verify(store, scratch.path());
        } else {
            fmt::print(stderr, "usage: install_bench install-cold|verify\n");
            return 2;
        }
    } catch (const orvane::Error& error) {
        fmt::print(stderr, "{}\n", error.text());
        return 1;
    }
    return 0;
}
