// A Play of an instance that was launched once already: from the call to the start of the game
// process, with 4,000 assets, 100 libraries and 300 managed mods installed. Nothing may be
// fetched. The reference is one stat of each of those files, in the same run.
//
//     play_warm [ROUNDS]
//
// Prints "play-warm ours=<seconds> reference=<seconds> ratio=<ours/reference>", ours being the
// median of the warm Plays and the reference the median of as many stat passes.

#include "bench/timing.hpp"
#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "files/atomic_write.hpp"
#include "install/java.hpp"
#include "launcher/launcher.hpp"
#include "net/addresses.hpp"
#include "support/error.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvane_bench::median;
using orvane_bench::seconds_of;
namespace fs = std::filesystem;
namespace standins = orvane::standins;
using namespace orvane_core;

constexpr std::size_t asset_count = 4000;
constexpr std::size_t library_count = 100;
constexpr std::size_t managed_mod_count = 300;
constexpr int default_rounds = 7;
constexpr std::string_view game_version = "1.21";

struct Bench {
    standins::StandInPlay world{{.id = std::string(game_version),
                                 .java_major = java::inspect(ORVANE_JAVA).major,
                                 .libraries = library_count,
                                 .assets = asset_count,
                                 .game_arguments = {}}};
    std::shared_ptr<Launcher> launcher = world.launcher;
    model::Instance instance = launcher->mutate(std::nullopt, [](store::Store& store) {
        return store.create_version("Bench", std::string(game_version), [](model::Instance&) {});
    });

    /// Places the managed mods: stored objects linked into "mods" and recorded in the
    /// managed-content list, as a content install leaves them.
    void install_managed_mods() {
        std::vector<modpack::SharedFile> managed;
        for (std::size_t i = 0; i < managed_mod_count; ++i) {
            const auto name = fmt::format("mod-{:03}.jar", i);
            const auto source = world.data / "incoming.jar";
            store::atomic_write(source, fmt::format("bytes of managed mod {}", i));
            const auto object = content::import(launcher->root(), source);
            fs::remove(source);
            const auto storage = content::link(object, instance.directory / "mods" / name, false);
            managed.push_back({.path = "mods/" + name,
                               .sha512 = content::object_hash(object),
                               .storage = storage,
                               .version = std::nullopt});
        }
        modpack::write_shared_files(instance, managed);
    }

    /// One Play, timed until the game process has started; then waits for the game to end.
    double play() {
        const auto took = seconds_of(
            [&] { Launcher::prepare_with_recent(launcher, instance.id, true, std::nullopt); });
        while (launcher->processes()->running(instance.id)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return took;
    }

    /// The installed files the warm Play relies on: every asset object, library and mod.
    std::vector<std::string> installed_files() const {
        std::vector<std::string> files;
        for (const auto& folder : {world.data / "cache/assets/objects",
                                   world.data / "cache/libraries", instance.directory / "mods"}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) files.push_back(entry.path().string());
            }
        }
        return files;
    }
};

double stat_all(const std::vector<std::string>& files) {
    return seconds_of([&] {
        struct stat info {};
        for (const auto& file : files) {
            if (::stat(file.c_str(), &info) != 0) throw orvane::Error("stat failed: " + file);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : default_rounds;
    try {
        Bench bench;
        bench.install_managed_mods();
        bench.play(); // the first launch installs everything
        const auto files = bench.installed_files();
        if (files.size() < asset_count + library_count + managed_mod_count) {
            throw orvane::Error(fmt::format("only {} files were installed", files.size()));
        }
        const auto requests = bench.world.services.requests().size();
        std::vector<double> ours;
        std::vector<double> reference;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(bench.play());
            reference.push_back(stat_all(files));
        }
        if (bench.world.services.requests().size() != requests) {
            throw orvane::Error(fmt::format("a warm Play sent {} requests",
                                            bench.world.services.requests().size() - requests));
        }
        fmt::print("play-warm ours={:.4f} reference={:.4f} ratio={:.2f}\n", median(ours),
                   median(reference), median(ours) / median(reference));
    } catch (const orvane::Error& error) {
        fmt::print(stderr, "{}\n", error.text());
        return 1;
    }
    return 0;
}
