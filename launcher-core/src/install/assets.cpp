/*
 * Installs a version's game assets: it downloads the asset index, then spreads the listed objects
 * over worker threads that fetch each one by hash and, where the index asks for it, copy it under
 * its readable name. The workers share one `Phase`, whose counter drives the progress reports.
 * `install_assets` leaves only after its workers have ended, and a failure in any chunk makes it
 * throw.
 */
#include "install/assets.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "install/artifacts.hpp"
#include "net/addresses.hpp"
#include "support/digest.hpp"
#include "support/file_io.hpp"
#include "support/unique_fd.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

constexpr std::uint64_t progress_every = 25;
constexpr std::string_view progress_label = "Game assets";

using Objects = std::vector<std::pair<std::string, const json::Value*>>;

/// What the workers of one phase share; only `completed` changes, behind its mutex.
struct Phase {
    const net::Network& network;
    // A copy of `network` with its status and progress callbacks emptied, so that single downloads
    // do not disturb the overall count.
    net::Network silent;
    fs::path assets;
    fs::path virtual_folder;
    bool virtual_copies = false;
    bool resource_copies = false;
    const model::Instance& instance;
    std::uint64_t total = 0;
    // The local cache's file count when the phase began; subtracting it leaves the files reused
    // during this phase.
    std::uint64_t baseline = 0;
    std::mutex counter;
    std::uint64_t completed = 0;
};

std::string progress_text(const Phase& phase) {
    if (!phase.network.local_cache) return std::string(progress_label);
    return fmt::format("Game assets · {} files reused from Minecraft",
                       phase.network.local_cache->files() - phase.baseline);
}

void report(const net::Network& network, std::string label, std::uint64_t completed,
            std::uint64_t total) {
    network.progress({std::move(label), completed, total, "files"});
}

std::string checked_hash(const json::Value& object) {
    const auto* hash = json::find_string(object, {"hash"});
    if (!hash) throw Error("Asset hash missing");
    const std::string text(hash->get_string());
    // The hash becomes part of both a file path and a download address, so nothing but 40 hex
    // digits is let through.
    if (text.size() != 40 || !orvane::is_hex(text)) throw Error("Invalid asset hash");
    return text;
}

std::optional<std::uint64_t> size_of(const json::Value& object) {
    const auto* size = json::find(object, {"size"});
    if (!size) return std::nullopt;
    if (size->is_uint64()) return size->get_uint64();
    if (size->is_int64() && size->get_int64() >= 0)
        return static_cast<std::uint64_t>(size->get_int64());
    return std::nullopt;
}

void named_copy(const Phase& phase, const fs::path& folder, const std::string& name,
                const fs::path& object, const std::string& hash) {
    // The name comes from the downloaded index, hence the guarded join and the link check before
    // anything is written.
    const auto destination = store::lexical_join(folder, name);
    store::reject_symlinks(destination);
    copy_asset(phase.network, object, destination, hash);
}

void count_one(Phase& phase) {
    // Reporting under the lock keeps the counts in rising order. With 60 objects, reports follow
    // at 25, 50 and 60.
    std::lock_guard lock(phase.counter);
    const auto count = ++phase.completed;
    if (count % progress_every == 0 || count == phase.total)
        report(phase.network, progress_text(phase), count, phase.total);
}

void install_object(Phase& phase, const std::string& name, const json::Value& object) {
    const auto hash = checked_hash(object);
    // The first two digits name a subfolder, as in "ab/ab12...", and the same relative form serves
    // the local store and the address.
    const auto relative = fmt::format("{}/{}", hash.substr(0, 2), hash);
    const auto target = store::lexical_join(phase.assets / "objects", relative);
    phase.silent.download(net::addresses().asset_store + relative, target, hash, size_of(object));
    if (phase.virtual_copies) named_copy(phase, phase.virtual_folder, name, target, hash);
    if (phase.resource_copies)
        named_copy(phase, phase.instance.directory / "resources", name, target, hash);
    // Counted last, so an object is complete only when its named copies are in place too.
    count_one(phase);
}

/// Runs the chunks on their own threads and rethrows the first failure in chunk order.
void run_chunks(Phase& phase, const Objects& objects) {
    // Without this, `chunk` would be 0 and the second division would divide by zero.
    if (objects.empty()) return;
    // Both divisions round up, so there are never more chunks than `asset_workers`. If that were
    // 8, 20 objects would give chunks of 3, hence 7 chunks, the last holding 2.
    const auto chunk = (objects.size() + asset_workers - 1) / asset_workers;
    const auto chunks = (objects.size() + chunk - 1) / chunk;
    std::vector<std::exception_ptr> failures(chunks);
    {
        // The threads join at the end of this block, so `failures` is complete before it is read
        // and the captured references outlive their users.
        std::vector<std::jthread> workers;
        for (std::size_t number = 0; number < chunks; ++number) {
            workers.emplace_back([&, number] {
                // An exception escaping a thread would terminate the process. Each chunk stores
                // its own in its own slot, which needs no lock; it stops there while the other
                // chunks run on.
                try {
                    const auto end = std::min(objects.size(), (number + 1) * chunk);
                    for (auto at = number * chunk; at < end; ++at)
                        install_object(phase, objects[at].first, *objects[at].second);
                } catch (const std::exception&) {
                    failures[number] = std::current_exception();
                } catch (...) {
                    failures[number] =
                        std::make_exception_ptr(Error("Asset download worker panicked"));
                }
            });
        }
    }
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

bool is_true(const json::Value& index, std::string_view member) {
    const auto* value = json::find(index, {member});
    return value && value->is_bool() && value->get_bool();
}

} // namespace

void copy_asset(const net::Network& network, const fs::path& source, const fs::path& destination,
                const std::string& hash) {
    struct stat metadata {};
    // `lstat` does not follow links, so even a dangling link counts as existing and is verified,
    // not replaced.
    if (::lstat(orvane::system_path(destination), &metadata) != 0) {
        store::atomic_copy(source, destination);
        return;
    }
    if (!network.verify_file(destination, hash))
        throw Error(fmt::format("Existing resource differs; refusing to overwrite {}",
                                destination.string()));
}

std::string install_assets(const net::Network& network, const json::Value& profile,
                           const fs::path& game_root, const model::Instance& instance) {
    const auto assets = game_root / "assets";
    const auto* id = json::find_string(profile, {"assetIndex", "id"});
    if (!id) throw Error("This version has no supported asset index");
    const std::string index_id(id->get_string());
    // The identifier names a folder of its own, which must stay inside the assets folder.
    const auto virtual_folder = store::lexical_join(assets / "virtual", index_id);
    const auto index_path = store::safe_join(assets, fmt::format("indexes/{}.json", index_id));
    // The lookup cannot give null, since the identifier was already found inside the same
    // `assetIndex` member.
    download_artifact(network, *json::find(profile, {"assetIndex"}), index_path);
    const auto index = json::parse_value(orvane::read_file(index_path));
    const auto* listed = json::find(index, {"objects"});
    if (!listed || !listed->is_object()) throw Error("Invalid asset index");

    // Holds pointers into `index`, which must therefore stay alive and unmodified until the
    // workers are done.
    Objects objects;
    for (const auto& entry : listed->get_object()) {
        if (entry.key() == json::detail::duplicates_key) continue;
        objects.emplace_back(std::string(entry.key()), &entry.value());
    }
    // Makes the chunks, and with them which failure is rethrown first, independent of the order in
    // which the index lists its objects.
    std::ranges::sort(objects, {}, &Objects::value_type::first);

    network.status(fmt::format("Verifying {} game assets", objects.size()));
    auto silent = network;
    silent.status = [](const std::string&) {};
    silent.progress = [](const net::ProgressDetail&) {};
    Phase phase{.network = network,
                .silent = std::move(silent),
                .assets = assets,
                .virtual_folder = virtual_folder,
                .virtual_copies = is_true(index, "virtual"),
                .resource_copies = is_true(index, "map_to_resources"),
                .instance = instance,
                .total = objects.size(),
                .baseline = network.local_cache ? network.local_cache->files() : 0};
    report(network, std::string(progress_label), 0, phase.total);
    run_chunks(phase, objects);
    return index_id;
}

} // namespace orvane_core::install
