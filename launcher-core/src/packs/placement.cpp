/*
 * Turns fetched objects and archive entries into files below a staging folder and describes them
 * as Placed entries. In place_all, threads draw files from one queue and run place_file, which
 * calls the given Fetch, puts the object at its target and reports to the install. Once the
 * threads are joined and no failure or pause is left, the overrides are extracted one by one on
 * the calling thread. modrinth_fetch builds the Fetch for one of the pack formats.
 */
#include "packs/placement.hpp"

#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace orvane_core::modpack {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::Error;

namespace {

constexpr std::size_t workers = 6;

/// Runs `work` with "Installing {path}" around its errors; a pause passes unchanged.
template <class Work>
decltype(auto) installing(const std::string& path, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const pack_install::Paused&) {
        // Caught ahead of the catch-all below, so that callers can still tell a pause from a
        // failure by its type.
        throw;
    } catch (...) {
        orvane::rethrow_with_context(fmt::format("Installing {}", path));
    }
}

/// A plain copy of a stored object that the player may change like any file of the game.
void private_copy(const fs::path& object, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(object, target, fs::copy_options::overwrite_existing);
    store::sync_file(target);
    // copy_file takes over the object's attributes along with its bytes, so the mode is set
    // afterwards; a read-only object would otherwise leave the player a read-only file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
}

/// Puts the object at the target by its shared kind; the storage it used.
std::string put(const fs::path& object, const fs::path& target, std::string_view path) {
    const auto kind = shared_kind(path);
    if (!kind) {
        private_copy(object, target);
        // place_file, place_all and write_lists compare with this exact word to tell plain copies
        // from shared content.
        return "private";
    }
    fs::create_directories(target.parent_path());
    return content::link(object, target, *kind == Kind::ResourcePack);
}

// A private override returns without a SHA-512. place_all drops such entries, and write_lists
// hashes the file on disk instead.
Placed extract_override(const Placement& placement, const std::string& path, std::size_t index) {
    placement.install.check_pause();
    const auto target = pack_path(placement.folder, path);
    fs::create_directories(target.parent_path());
    const auto declared = placement.archive.declared_size(index);
    const auto copied = [&] {
        auto descriptor = orvane::open_file(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // One byte more than declared is allowed, so that an entry longer than it claims shows in
        // the count: with 100 declared, 500 real bytes stop at 101 and fail the comparison below.
        const auto count = placement.archive.copy_at_most(index, descriptor.get(), declared + 1);
        // A shared file needs no sync here, since it is removed again below once the store has its
        // content.
        if (!shared_kind(path)) orvane::sync_data(descriptor.get());
        return count;
    }();
    if (copied != declared) throw Error("Override size mismatch");
    Placed placed{.path = path, .storage = "private"};
    if (const auto kind = shared_kind(path)) {
        const auto object = content::import(placement.root, target);
        fs::remove(target);
        placed.storage = content::link(object, target, *kind == Kind::ResourcePack);
        placed.sha512 = content::object_hash(object);
        placement.receipts.verify(target, path, placed.sha512);
    }
    // Zero bytes, because the phase's byte total covers downloads only; the override still counts
    // as one file.
    placement.install.installed(path, 0);
    return placed;
}

} // namespace

Placed place_file(const Placement& placement, const PackFile& file) {
    const auto fetched =
        installing(file.path, [&] { return placement.fetch(file, placement.install); });
    const auto sha512 = content::object_hash(fetched.object);
    const auto target = pack_path(placement.folder, file.path);
    Placed placed{.path = file.path, .sha512 = sha512, .version = fetched.version};
    // A path too long or deep for the file system, say: the pack's path names the file, where
    // the staging folder's would mean nothing to the player.
    placed.storage = installing(file.path, [&] { return put(fetched.object, target, file.path); });
    if (placed.storage != "private") placement.receipts.verify(target, file.path, sha512);
    const auto size = fs::file_size(fetched.object);
    // The phase total was summed from the sizes the pack states, so the stated size is exchanged
    // for the real one before the real one is reported as installed.
    placement.install.correct_size(file.file_size, size);
    placement.install.installed(file.path, size);
    if (placed.version)
        installing(file.path, [&] { mod_cache::remember_record(placement.root, placed); });
    return placed;
}

// One failing file does not stop the others: its exception is stored and the first failure in
// completion order is thrown after all threads end. Download entries also come in completion
// order, so callers must match them by path.
std::vector<Placed> place_all(const Placement& placement, const std::vector<PackFile>& files,
                              const std::map<std::string, std::size_t>& overrides) {
    auto& install = placement.install;
    std::mutex queue_mutex, results_mutex;
    std::size_t next = 0;
    std::vector<std::variant<Placed, std::exception_ptr>> results;
    const auto work = [&] {
        if (install.control()->paused()) return;
        for (;;) {
            const PackFile* file = nullptr;
            {
                // The end check and the taking of an index are one step under the lock, so no file
                // is handed out twice.
                std::lock_guard lock(queue_mutex);
                if (next == files.size()) return;
                file = &files[next++];
            }
            std::variant<Placed, std::exception_ptr> result;
            try {
                result = place_file(placement, *file);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it travels to
                // the calling thread as a result.
                result = std::current_exception();
            }
            {
                std::lock_guard lock(results_mutex);
                results.push_back(std::move(result));
            }
            if (install.control()->paused()) return;
        }
    };
    {
        // Leaving this block joins the threads, which is why the results can be read below without
        // the lock.
        std::vector<std::jthread> pool;
        for (std::size_t i = 0; i < workers; ++i) pool.emplace_back(work);
    }
    // Must come before the results are used: a pause can leave files unplaced without any stored
    // exception.
    install.check_pause();
    std::vector<Placed> placed;
    for (auto& result : results) {
        if (auto* failure = std::get_if<std::exception_ptr>(&result))
            std::rethrow_exception(*failure);
        placed.push_back(std::move(std::get<Placed>(result)));
    }
    if (!overrides.empty()) {
        install.start_overrides(overrides.size());
        for (const auto& item : overrides) {
            const auto& path = item.first;
            const auto index = item.second;
            auto entry = installing(path, [&] { return extract_override(placement, path, index); });
            if (entry.storage != "private") placed.push_back(std::move(entry));
        }
    }
    return placed;
}

Fetch modrinth_fetch(const net::Network& network, content::ContentStore& store,
                     const fs::path& root) {
    // The network and the store are captured by reference and must outlive the returned function;
    // the root is copied.
    return [&network, &store, root](const PackFile& file, pack_install::Install& install) {
        const auto& sha512 = file.hashes.at("sha512");
        auto object =
            store.fetch_with_progress(root, network, file.downloads, sha512, file.file_size, true,
                                      install.file_progress(file.path, file.file_size));
        if (shared_kind(file.path) == Kind::Mod) {
            for (const auto& url : file.downloads) {
                if (const auto source = mod_cache::Source::from_pack_url(url)) {
                    source->remember(root, content::object_hash(object));
                    break;
                }
            }
        }
        return Fetched{.object = std::move(object), .version = std::nullopt};
    };
}

} // namespace orvane_core::modpack
