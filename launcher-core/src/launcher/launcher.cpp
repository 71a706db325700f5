/*
 * Builds a Launcher from its opened services and answers its simplest queries. Opening settles
 * whatever an earlier run left unfinished in the data directory, then moves the store, content
 * index, process manager, accounts and network into one shared object. The queries copy instance
 * data out under the store's mutex, so log reading runs after that mutex is released. Two further
 * methods arbitrate storage walks: one takes the storage lock exclusively, the other tells a walk
 * to give way to a pending launch.
 */
#include "launcher/launcher.hpp"

#include "support/error.hpp"

#include <algorithm>

namespace orvane_core {

namespace fs = std::filesystem;
using orvane::Error;

std::shared_ptr<Launcher> Launcher::open(const fs::path& data_directory,
                                         const net::Connection& connection) {
    // The empty `stores` selects the account catalogue's default credential storage in the
    // overload below.
    return open(data_directory, connection, {});
}

std::shared_ptr<Launcher> Launcher::open(const fs::path& data_directory,
                                         const net::Connection& connection,
                                         auth::accounts::StoreFor stores) {
    auto store = store::Store::open(data_directory);
    // Before anything else can act on the data directory: interrupted modpack installs and mod
    // updates are finished or undone, then mod removals whose undo window the last run left
    // open end.
    orvane::with_context("Could not recover interrupted modpack installation",
                         [&] { pack_journal::recover(store); });
    mod_updates::transaction::recover_interrupted(store);
    store.finish_previous_mod_removals();
    // Read before `store` is moved into the constructor; the services opened next all need it.
    const auto root = store.data_dir();
    auto accounts = stores ? auth::accounts::Accounts::open(root, std::move(stores))
                           : auth::accounts::Accounts::open(root);
    auto index = content_index::Index::open(root);
    auto processes = process::Processes::open(root);
    net::Network network([](const std::string&) {}, connection);
    // `std::make_shared` cannot reach the private constructor.
    return std::shared_ptr<Launcher>(new Launcher(std::move(store), std::move(index),
                                                  std::move(processes), std::move(accounts),
                                                  std::move(network), connection));
}

// Members initialize in their declaration order, not the order written here. `store_` therefore
// precedes the members that query it, and `sign_in_attempt_` takes its counter before `accounts`
// is moved from. `social_peers()` runs before `store_`, `processes_` and `accounts_` exist, so it
// must not use them yet.
Launcher::Launcher(store::Store store, content_index::Index content_index,
                   std::shared_ptr<process::Processes> processes, auth::accounts::Accounts accounts,
                   net::Network network, const net::Connection& connection)
    : backend_(connection, social_peers()), connection_(connection), store_(std::move(store)),
      verification_(store_.with([](const store::Store& opened) { return opened.verification(); })),
      content_index_(std::move(content_index)),
      mod_details_(mod_details::Cache::persistent(
          store_.with([](const store::Store& opened) { return opened.data_dir(); }))),
      processes_(std::move(processes)), sign_in_attempt_(accounts.sign_in_attempt()),
      accounts_(std::move(accounts)), network_(std::move(network)),
      root_(store_.with([](const store::Store& opened) { return opened.data_dir(); })) {}

std::vector<model::Instance> Launcher::list() const {
    return store_.with([](const store::Store& store) { return store.instances(); });
}

model::Instance Launcher::instance(const orvane::Uuid& id) const {
    return store_.with([&](const store::Store& store) { return store.get(id); });
}

void Launcher::check_launch_priority() const {
    // This is a momentary reading without a lock; a launch may register right after it passes.
    if (pending_launches_.load() != 0) {
        throw Error("Storage refresh deferred while Minecraft starts.");
    }
}

// An install still waiting for its turn already holds this lock shared, so it too causes a
// refusal. The caller must keep the returned lock for the whole walk.
std::unique_lock<std::shared_mutex> Launcher::exclusive_storage() {
    std::unique_lock storage(storage_lock_, std::try_to_lock);
    if (!storage) throw Error("Wait for downloads and installations to finish");
    return storage;
}

std::vector<logs::LogFile> Launcher::log_files(const orvane::Uuid& id) const {
    return logs::list(instance(id).directory);
}

logs::SavedLog Launcher::read_log_file(const orvane::Uuid& id, std::string_view name) const {
    return logs::read(instance(id).directory, name);
}

} // namespace orvane_core
