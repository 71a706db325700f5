// How a warm content listing grows with the number of mods: a listing of 2,000 mods against one
// of 200, both after a first listing has read every archive, so that neither opens one. A
// listing that stays linear keeps the ratio near 10.
//
//     listing_growth [ROUNDS]
//
// Prints "listing-growth ours=<seconds> reference=<seconds> ratio=<ours/reference>", ours being
// the median warm listing of 2,000 mods and the reference that of 200, in the same run.

#include "bench/timing.hpp"
#include "launcher/launcher.hpp"
#include "support/error.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using orvane_bench::median;
using orvane_bench::seconds_of;
namespace fs = std::filesystem;
using namespace orvane_core;

constexpr std::size_t large_count = 2000;
constexpr std::size_t small_count = 200;
constexpr int default_rounds = 9;

/// An instance holding `count` small Fabric mods, each with its own name and version.
model::Instance instance_with_mods(Launcher& launcher, std::size_t count) {
    const auto instance = launcher.mutate(std::nullopt, [&](store::Store& store) {
        return store.create_version(fmt::format("{} mods", count), "1.21", [](model::Instance&) {});
    });
    fs::create_directories(instance.directory / "mods");
    for (std::size_t number = 0; number < count; ++number) {
        const auto metadata =
            fmt::format(R"({{"id":"mod{0}","name":"Mod {0}","version":"1.{0}.0"}})", number);
        orvane::testing::write_zip(instance.directory / "mods" / fmt::format("mod{}.jar", number),
                                   {orvane::testing::file_entry("fabric.mod.json", metadata)});
    }
    return instance;
}

/// One listing with its details; fails unless every mod got them.
double list(Launcher& launcher, const model::Instance& instance, std::size_t count) {
    std::size_t details = 0;
    const auto took = seconds_of([&] {
        details = launcher.content_listing(instance.id, instance_content::Kind::Mod, std::nullopt)
                      .details.size();
    });
    if (details != count) {
        throw orvane::Error(fmt::format("{} of {} mods were listed with details", details, count));
    }
    return took;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : default_rounds;
    try {
        orvane::testing::TempDir data;
        const auto launcher = Launcher::open(data.path());
        const auto large = instance_with_mods(*launcher, large_count);
        const auto small = instance_with_mods(*launcher, small_count);
        list(*launcher, large, large_count); // the cold listings read every archive once
        list(*launcher, small, small_count);
        std::vector<double> ours;
        std::vector<double> reference;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(list(*launcher, large, large_count));
            reference.push_back(list(*launcher, small, small_count));
        }
        fmt::print("listing-growth ours={:.4f} reference={:.4f} ratio={:.2f}\n", median(ours),
                   median(reference), median(ours) / median(reference));
    } catch (const orvane::Error& error) {
        fmt::print(stderr, "{}\n", error.text());
        return 1;
    }
    return 0;
}
