#pragma once

// The one object through which the desktop shell and every command reach the core. It owns the
// long-lived services, and its locks decide which operations may run together.
//
// Lock order, outermost first: storage lock, per-instance install turn, install guard, pack
// journals, pack runs, install queues, store mutex. No path takes an earlier lock while it holds a
// later one (a turn is awaited only with the guard released); the store mutex is held for one
// store call at a time.

#include "auth/account.hpp"
#include "auth/accounts.hpp"
#include "content/content_index.hpp"
#include "content/install_plan.hpp"
#include "content/instance_content.hpp"
#include "content/mod_cache.hpp"
#include "content/mod_details.hpp"
#include "content/object_store.hpp"
#include "content/provider_identities.hpp"
#include "files/verification.hpp"
#include "install/java.hpp"
#include "instances/content_indexing.hpp"
#include "instances/content_listing.hpp"
#include "instances/store.hpp"
#include "mod_updates/plan.hpp"
#include "mod_updates/rules.hpp"
#include "mod_updates/transaction.hpp"
#include "model/instance.hpp"
#include "model/launch_plan.hpp"
#include "net/network.hpp"
#include "packs/curseforge_pack.hpp"
#include "packs/pack_index.hpp"
#include "packs/pack_install.hpp"
#include "packs/pack_journal.hpp"
#include "packs/staging.hpp"
#include "providers/curseforge.hpp"
#include "session/log_sharing.hpp"
#include "session/logs.hpp"
#include "session/process.hpp"
#include "session/quick_play.hpp"
#include "session/quick_play_targets.hpp"
#include "session/server_status.hpp"
#include "social/backend.hpp"
#include "social/development.hpp"
#include "storage/report.hpp"
#include "support/guarded.hpp"
#include "support/uuid.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane_core {

/// What a launch preparation asks of the account catalogue and the install pipeline. Each call
/// runs on the preparing thread while the preparation holds the storage lock and install guard.
struct LaunchCalls {
    /// The selected account, refreshed; "Sign in before launching Minecraft" without one.
    std::function<auth::Account(const net::Network&)> account;
    /// The account with this key, refreshed again.
    std::function<auth::Account(const net::Network&, const orvane::Uuid& key)> account_for;
    /// Brings the instance's game files up to date and returns its launch plan, placeholders
    /// kept: (network copy, instance, data directory, process manager, the recent play that
    /// Quick Play opens).
    std::function<install::Prepared(const net::Network&, const model::Instance&,
                                    const std::filesystem::path&, process::Processes&,
                                    const std::optional<quick_play::RecentPlay>&)>
        install;
};

/// What a pack shows before its install: its optional files, or, for a CurseForge pack whose
/// archive must first be downloaded by hand, that download.
struct PackPreview {
    std::vector<modpack::OptionalPackFile> files;
    std::vector<curseforge::ManualDownload> missing;
};
BOOST_DESCRIBE_STRUCT(PackPreview, (), (files, missing))

class Launcher {
public:
    /// Opens the core on a data directory: locks it against other launcher processes, reads the
    /// instance library and opens the process manager and network client. Sends no request.
    /// Fails with the first error met; what was opened before it is released again.
    static std::shared_ptr<Launcher> open(const std::filesystem::path& data_directory,
                                          const net::Connection& connection = {});
    /// The same with the accounts' sessions kept in the credential stores that `stores` gives
    /// in place of the system's vault.
    static std::shared_ptr<Launcher> open(const std::filesystem::path& data_directory,
                                          const net::Connection& connection,
                                          auth::accounts::StoreFor stores);

    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    /// The canonical data directory.
    const std::filesystem::path& root() const { return root_; }
    /// The process manager: statuses, live logs, stopping games.
    const std::shared_ptr<process::Processes>& processes() const { return processes_; }
    /// The shared network client.
    const net::Network& network() const { return network_; }
    /// The account catalogue behind the accounts mutex; hold it for one catalogue call at a
    /// time, and never while the player signs in.
    orvane::Guarded<auth::accounts::Accounts>& accounts() { return accounts_; }
    /// The sign-in attempt counter the catalogue shares; a new attempt or a cancel advances it.
    const auth::accounts::AttemptCounter& sign_in_attempt() const { return sign_in_attempt_; }

    /// Every stored instance, in library order. Waits for no lock but the store's.
    std::vector<model::Instance> list() const;

    /// Runs `change` on the store and returns its result, unless an installation, a launch
    /// preparation or a storage walk is in the way. With a scope (the instance it changes), it
    /// also refuses while that instance has content installs queued or its game runs, and
    /// afterwards, whether the change succeeded or not, re-indexes the content kinds whose
    /// folders it changed (or forgets the instance when it is gone). An instance that an
    /// unscoped change creates and returns is indexed in full.
    template <class Change>
    std::invoke_result_t<Change&, store::Store&> mutate(const std::optional<orvane::Uuid>& scope,
                                                        Change&& change);

    /// Runs an install of content into instance `id`: waits for the install guard just long
    /// enough to register, then for earlier installs into the same instance. While registered,
    /// `mutate` refuses to change the instance. Fails with "Instance not found".
    template <class Work>
    std::invoke_result_t<Work&> with_content_install(const orvane::Uuid& id, Work&& work);

    /// The same, first checking that the instance's folder of `kind` is still its own.
    template <class Work>
    std::invoke_result_t<Work&> with_content_install(const orvane::Uuid& id,
                                                     instance_content::Kind kind, Work&& work);

    // ---- Installing content ----

    /// Installs the catalogue version (CurseForge's with `curseforge`) with every required
    /// dependency the instance lacks into the kind's folder, all or nothing, and returns the
    /// number of files placed. With reviewed `projects` (at most 8) it refuses a project that is
    /// installed already and a commit after the instance's content changed meanwhile.
    std::size_t install_checked_content(const orvane::Uuid& id, const std::string& version,
                                        bool curseforge, instance_content::Kind kind,
                                        const std::vector<std::string>& projects);
    /// A Modrinth mod without reviewed projects.
    std::size_t modrinth_install(const orvane::Uuid& id, const std::string& version);
    /// A CurseForge mod without reviewed projects.
    std::size_t curseforge_install(const orvane::Uuid& id, const std::string& version);
    /// Imports a local file into the kind's folder as managed content.
    void import_content(const orvane::Uuid& id, instance_content::Kind kind,
                        const std::filesystem::path& path);
    /// Stores a file the player downloaded in a browser for a CurseForge version; a later
    /// install of that version finds it. No instance changes.
    void import_curseforge_download(const std::string& version, const std::filesystem::path& path);
    /// Makes a removal batch final, once no install, import or launch holds the storage lock.
    void finish_mod_removal(const orvane::Uuid& id, const orvane::Uuid& batch);

    /// The versions that installing `version` brings: itself and the required dependencies the
    /// instance lacks. Shared by the preview, the requirements check and the install while the
    /// kind's content stays unchanged, for at most 300 s.
    std::vector<modrinth::Version> resolve_install(const model::Instance& instance,
                                                   const std::string& version, bool curseforge,
                                                   instance_content::Kind kind);
    /// The dependencies that installing `version` would add; "Instance not found".
    std::vector<install_plan::DependencyPreview> content_install_plan(const orvane::Uuid& id,
                                                                      const std::string& version,
                                                                      bool curseforge,
                                                                      instance_content::Kind kind);
    /// The files of a CurseForge install that must first be downloaded in a browser: those
    /// without a download address that the content store does not hold yet.
    std::vector<curseforge::ManualDownload> content_requirements(const orvane::Uuid& id,
                                                                 const std::string& version,
                                                                 instance_content::Kind kind);

    /// "Storage refresh deferred while Minecraft starts." while a launch waits for the storage
    /// lock. Storage walks poll it and give way.
    void check_launch_priority() const;

    /// The storage lock held for writing, for a storage walk or cleanup; fails at once with
    /// "Wait for downloads and installations to finish" when anything holds it.
    std::unique_lock<std::shared_mutex> exclusive_storage();

    /// Brings the instance's game files up to date and, with `launch`, starts the game. Reports
    /// progress as the instance's status: "preparing", then "ready" (without launch), the
    /// process manager's "running", or "failed" with the error's whole text. Returns the plan
    /// with "<account>" in place of every account placeholder. Without launch every file is
    /// checked again and no account is asked for.
    ///
    /// `recent` names a recent play of this instance that the game opens directly. A started
    /// game that writes a Quick Play log has its plays merged into the history about once a
    /// second while it runs, by a thread that keeps only a weak handle to the launcher.
    static install::Prepared prepare_with_recent(const std::shared_ptr<Launcher>& launcher,
                                                 const orvane::Uuid& id, bool launch,
                                                 const std::optional<orvane::Uuid>& recent,
                                                 const LaunchCalls& calls);
    /// The same with the launcher's own account catalogue and install pipeline.
    static install::Prepared
    prepare_with_recent(const std::shared_ptr<Launcher>& launcher, const orvane::Uuid& id,
                        bool launch, const std::optional<orvane::Uuid>& recent = std::nullopt);

    /// The recent plays, newest first, refreshed from the instances' Quick Play logs; two
    /// refreshes never write "recent-play.json" at the same time.
    std::vector<quick_play::RecentPlay> recent_plays() const;
    /// Uploads a saved or the live log of an instance to the log-paste service and returns
    /// the share link; "Instance not found".
    std::string share_log(const orvane::Uuid& id, const logs::LogSource& source) const;
    /// The cache of server list pings.
    server_status::ServerStatuses& server_statuses() { return server_statuses_; }

    /// The number of players online on the social backend.
    std::int64_t social_count() const;
    /// The account key of `account` when it may speak to the social backend now: the
    /// selected account, or with `in_game` any saved account whose game runs.
    std::optional<std::string> backend_identity(const orvane::Uuid& account, bool in_game);
    /// Ends the backend session of `grant`; never fails.
    void revoke_backend_session(const orvane_backend_protocol::Grant& grant) const;
    /// Closes the backend session store and revokes every session; called once at exit.
    void social_shutdown();
    /// One presence pass; the error of the last account that failed, if any.
    std::optional<orvane::Error> social_heartbeat();
    /// The friends state of the selected account `account`.
    orvane_backend_protocol::Snapshot social_snapshot(const orvane::Uuid& account);
    /// One friends action on behalf of the selected account `account`.
    void social_change(const orvane::Uuid& account, const orvane_backend_protocol::Action& action);
    /// The selected account's development session, confirmed with the update server; nothing
    /// without an active account or development access.
    std::optional<development::Session> development_session();

    /// The saved game logs of an instance, newest first; "Instance not found".
    std::vector<logs::LogFile> log_files(const orvane::Uuid& id) const;
    /// The end of one saved log, secrets redacted; "Instance not found".
    logs::SavedLog read_log_file(const orvane::Uuid& id, std::string_view name) const;

    // ---- Instance content: listings, icons, the content index and membership ----
    //
    // Each takes the store's mutex only to look the instance up and read its folders; hashing,
    // archives and the index run after it is released. "Instance not found" for an unknown id.

    /// The instance's mod rows, sorted by file name.
    std::vector<model::ModFile> mods(const orvane::Uuid& id);
    /// The rows of one kind's folder, sorted by file name.
    std::vector<model::ModFile> content_files(const orvane::Uuid& id, instance_content::Kind kind);
    /// The number of content files and pack folders of all four kinds.
    std::size_t content_count(const orvane::Uuid& id);
    /// The rows of one kind with the archive details of those of the given `bundled` state.
    instance_content::ContentListing content_listing(const orvane::Uuid& id,
                                                     instance_content::Kind kind,
                                                     std::optional<bool> bundled);
    /// The icons of at most 32 listed files, as data addresses or null.
    std::map<std::string, std::optional<std::string>>
    content_icons(const orvane::Uuid& id, const std::vector<std::string>& filenames,
                  instance_content::Kind kind);
    std::map<std::string, std::optional<std::string>>
    mod_icons(const orvane::Uuid& id, const std::vector<std::string>& filenames);

    /// Starts the content indexer: a thread that keeps every instance's index current, holding
    /// the launcher only for one step at a time. Called once, after `open`.
    static void start_content_indexer(const std::shared_ptr<Launcher>& launcher);
    /// Whether the kind's stamps differ from those the index stored with it.
    bool changed_scope(const orvane::Uuid& id, instance_content::Kind kind,
                       const content_index::ScopeStamps& stamps);
    /// Rescans the listed kinds whose stamps changed; all or none are written.
    void refresh_index_scopes(const orvane::Uuid& id,
                              const std::vector<instance_content::Kind>& kinds);
    /// Re-indexes the kinds whose directory stamp differs from `before` (all without it), or
    /// forgets an instance that is gone. Errors are dropped.
    void refresh_changed_scopes(
        const orvane::Uuid& id,
        const std::optional<std::map<instance_content::Kind, std::string>>& before);
    /// Re-indexes all four kinds; errors are dropped.
    void refresh_instance_index(const orvane::Uuid& id);
    /// The files of one kind as the index records them.
    std::vector<content_index::File> scan_membership(const orvane::Uuid& id,
                                                     instance_content::Kind kind);
    /// A stamp of one kind's content that changes whenever a file or the managed list does.
    std::string content_membership_stamp(const orvane::Uuid& id, instance_content::Kind kind);
    /// Asks for the projects of the kind's unattributed files, 100 hashes at a time.
    void identify_index_files(const orvane::Uuid& id, instance_content::Kind kind);
    /// Hash to Modrinth project, for the hashes Modrinth knows; every asked hash is recorded.
    std::map<std::string, std::string>
    identify_modrinth_projects(const std::vector<std::string>& hashes);
    /// Hash to the Modrinth version holding it, for the hashes it knows; every asked hash is
    /// recorded in the index.
    std::map<std::string, modrinth::Version>
    indexed_versions_for_hashes(const std::vector<std::string>& hashes);
    /// For every instance, from the index alone, whether it holds one of 1 to 8 projects;
    /// instances the index cannot decide are left out.
    std::map<orvane::Uuid, bool> indexed_project_matches(instance_content::Kind kind,
                                                         const std::vector<std::string>& projects);
    /// For one instance, re-indexed and identified first: whether it holds one of the projects.
    bool check_project_membership(const orvane::Uuid& id, instance_content::Kind kind,
                                  const std::vector<std::string>& projects);
    /// The projects and unattributed hashes of one kind, scanned afresh.
    content_indexing::ContentMembership content_membership(const orvane::Uuid& id,
                                                           instance_content::Kind kind);
    /// The kind's rows (those named, when names are given) with their SHA-512.
    std::vector<model::ModFile>
    content_identity_files_for(const orvane::Uuid& id, instance_content::Kind kind,
                               const std::optional<std::vector<std::string>>& filenames);

    // ---- Mod updates ----

    /// Which installed mods of the instance have updates, and which cannot change.
    mod_updates::Review check_mod_updates(const orvane::Uuid& id);
    /// The versions one installed mod file may switch to, with a recommendation.
    mod_updates::VersionChoices installed_mod_versions(const orvane::Uuid& id,
                                                       const std::string& filename);
    /// The dependencies and manual downloads that the selections bring with them.
    mod_updates::Preview preview_mod_updates(const orvane::Uuid& id,
                                             const std::vector<mod_updates::Selection>& selected);
    /// Plans the selections again, refuses when their added dependencies are not exactly
    /// `dependencies`, downloads the new files and replaces the old ones in one transaction.
    void apply_mod_updates(const orvane::Uuid& id,
                           const std::vector<mod_updates::Selection>& selected,
                           const std::vector<std::string>& dependencies);
    /// The mod files of the instance, identified.
    mod_updates::Inventory update_inventory(const model::Instance& instance);
    /// The versions to download for the selections over the instance's identified mods
    /// (`installed` of its inventory): the chosen ones and the dependencies they newly need.
    std::vector<modrinth::Version>
    plan_updates(const model::Instance& instance,
                 const std::vector<mod_updates::Installed>& installed,
                 const std::vector<mod_updates::Selection>& selections);
    /// "Restart the launcher to recover the previous mod update" while a mod update of the
    /// instance waits for the next start to finish it.
    void ensure_mod_update_settled(const orvane::Uuid& id) const;

    // ---- Storage ----

    /// The disk-usage report, saved as the cached report. Refused while anything holds the
    /// storage lock; gives way to a launch, to the connection's closing stop ("Launcher is
    /// closing") and to `keep_going`'s error.
    storage::Report storage_report_while(const storage::ContinueCheck& keep_going);
    /// Removes the shared downloads unused for longer than the retention setting. Gives way as
    /// the report does; a pass that the closing stop cut short is skipped.
    storage::AutomaticCleanup
    cleanup_expired_downloads_while(const storage::ContinueCheck& keep_going);
    /// Removes the chosen cleanup candidates that a fresh scan still lists.
    storage::Cleanup cleanup_storage(storage::CleanupKind kind,
                                     const std::vector<std::string>& candidates);

    // ---- Modpacks ----

    /// The content store every download and import of this launcher goes through.
    content::ContentStore& content_store() { return content_store_; }

    /// Installs a local ".mrpack" or CurseForge ".zip" as a new instance in one call: no
    /// journal, no progress, no pause, no manual downloads.
    model::Instance import_pack(const std::filesystem::path& path,
                                const modpack::OptionalFiles& optional);
    model::Instance modrinth_pack(const std::string& version,
                                  const modpack::OptionalFiles& optional);
    model::Instance curseforge_pack(const std::string& file,
                                    const modpack::OptionalFiles& optional);

    /// The journaled install behind the interface: a fresh install, a resumption or a pack
    /// update of the instance `request.id`. Every progress record goes to `progress`; a pause
    /// ends it Paused, keeping the journal for a later resume.
    pack_install::Outcome run_pending_pack(const pack_journal::Request& request,
                                           const std::optional<std::filesystem::path>& downloads,
                                           const pack_install::Sink& progress);
    /// Asks a running journaled install to pause; whether that happened now.
    bool pause_pack(const orvane::Uuid& id);
    /// Asks every running journaled install to pause, as the program closes: each keeps its
    /// journal, to be resumed later.
    void pause_pack_installs();
    /// Drops a pending install that is not running.
    void dismiss_pack(const orvane::Uuid& id);
    /// Fails while the instance's pack install runs or its pack update awaits recovery.
    void ensure_pack_idle(const orvane::Uuid& id);

    /// The optional files of a pack version or archive (exactly one of the two).
    PackPreview preview_pack(const std::optional<std::string>& version,
                             const std::optional<std::filesystem::path>& path, bool curseforge);
    /// The browser downloads a CurseForge pack, or a CurseForge install into an instance,
    /// still needs.
    std::vector<curseforge::ManualDownload> curseforge_requirements(
        const std::optional<std::string>& version, const std::optional<orvane::Uuid>& id,
        const std::optional<std::filesystem::path>& path, const modpack::OptionalFiles& optional);

    /// An install's place in its instance's queue, from registration until it ends.
    class Reservation {
    public:
        Reservation(Launcher& launcher, orvane::Uuid id, std::shared_ptr<std::mutex> turn)
            : launcher_(launcher), id_(id), turn_(std::move(turn)) {}
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        /// Taken for the whole install; installs into one instance take it one after another.
        std::mutex& turn() const { return *turn_; }

    private:
        Launcher& launcher_;
        orvane::Uuid id_;
        std::shared_ptr<std::mutex> turn_;
    };

private:
    /// The installs of one instance that are queued or running.
    struct ModInstallQueue {
        std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
        std::uint64_t reservations = 0;
    };

    /// What an instance change or a launch preparation holds while it runs: the storage lock
    /// for reading and the install guard, released in reverse order.
    struct Admission {
        std::shared_lock<std::shared_mutex> storage;
        std::unique_lock<std::mutex> install_guard;
    };

    Launcher(store::Store store, content_index::Index content_index,
             std::shared_ptr<process::Processes> processes, auth::accounts::Accounts accounts,
             net::Network network, const net::Connection& connection);

    /// What the social backend asks of the account catalogue and the process manager.
    backend::Peers social_peers();
    development::Accounts development_accounts();

    static constexpr const char* queued_installs_message =
        "Wait for this instance’s mod installations to finish";

    model::Instance install_pack(const pack_install::Source& source,
                                 const modpack::OptionalFiles& optional,
                                 pack_install::Install& install);
    /// The one road of every pack install: fetch, stage, then commit or swap.
    model::Instance install_from_source(const pack_install::Source& source,
                                        const modpack::OptionalFiles& optional,
                                        pack_install::Install& install,
                                        const curseforge_pack::ManualMode& manual, bool update);
    modpack::StagedPack stage_source(const pack_install::Source& source,
                                     const modpack::OptionalFiles& optional,
                                     pack_install::Install& install,
                                     const curseforge_pack::ManualMode& manual);
    modpack::StagedPack stage_modrinth(const std::string& version,
                                       const modpack::OptionalFiles& optional,
                                       pack_install::Install& install);
    modpack::StagedPack stage_curseforge(const std::string& file,
                                         const modpack::OptionalFiles& optional,
                                         pack_install::Install& install,
                                         const curseforge_pack::ManualMode& manual);
    modpack::StagedPack stage_curseforge_archive(const curseforge::CurseForge& client,
                                                 const std::filesystem::path& archive,
                                                 const modpack::OptionalFiles& optional,
                                                 pack_install::Install& install,
                                                 const curseforge_pack::ManualMode& manual);
    /// Registers a staged fresh install as a new instance.
    model::Instance commit_pack(modpack::StagedPack staged);
    /// Finds CurseForge files again for a restore of a managed mod.
    mod_cache::CurseForgeLookup curseforge_lookup(const net::Network& network) const;
    /// Checks a journaled update before it registers.
    model::Instance updatable_instance(const orvane::Uuid& id);

    /// Runs `work` under the storage lock, registered as an install into `id` and in its turn.
    template <class Work>
    std::invoke_result_t<Work&> reserved_install(const orvane::Uuid& id,
                                                 const std::optional<instance_content::Kind>& kind,
                                                 Work& work);
    /// Launch calls through the account catalogue and the install pipeline.
    LaunchCalls own_calls();
    Admission admit_change(const std::optional<orvane::Uuid>& scope);
    /// The directory stamps of the instance's content folders before a change; none when the
    /// instance does not exist.
    std::optional<std::map<instance_content::Kind, std::string>>
    content_before_change(const orvane::Uuid& id);
    /// Releases the install guard after a scoped change and re-indexes what it changed.
    struct ChangeEnd {
        Launcher& launcher;
        Admission& locks;
        std::optional<orvane::Uuid> scope;
        std::optional<std::map<instance_content::Kind, std::string>> before;
        ~ChangeEnd();
    };
    /// What the content index works on: the store, the index, the digest cache and the
    /// identity lookup through Modrinth and its cache.
    content_indexing::Services indexing();
    Reservation reserve_install(const orvane::Uuid& id,
                                const std::optional<instance_content::Kind>& kind);
    bool installs_queued(const orvane::Uuid& id) const;
    bool pack_running(const orvane::Uuid& id);
    model::Instance instance(const orvane::Uuid& id) const;

    /// What one preparation was asked for.
    struct Request {
        /// The launcher's own handle, which a recent-play refresher keeps weakly.
        std::weak_ptr<Launcher> self;
        orvane::Uuid id;
        bool launch = false;
        std::optional<orvane::Uuid> recent;
    };

    install::Prepared prepare(const Request& request, const LaunchCalls& calls);
    Admission admit_preparation(const orvane::Uuid& id,
                                std::shared_lock<std::shared_mutex> storage);
    std::optional<quick_play::RecentPlay> destination(const Request& request) const;
    install::Prepared prepare_admitted(const Request& request, model::Instance instance,
                                       const std::optional<quick_play::RecentPlay>& destination,
                                       const LaunchCalls& calls);
    net::Network network_for(const orvane::Uuid& id) const;
    /// Checks the managed files, then runs the install pipeline. The receipts gathered are
    /// saved whatever the outcome; a failed save fails only an otherwise good preparation.
    install::Prepared install_files(const net::Network& network, const model::Instance& instance,
                                    verification::Verification& verifier,
                                    const std::optional<quick_play::RecentPlay>& destination,
                                    const LaunchCalls& calls);
    void start_game(const Request& request, const model::Instance& instance,
                    const install::Prepared& plan, const auth::Account& selected,
                    const LaunchCalls& calls);

    backend::Backend backend_;
    net::Connection connection_;
    development::Access development_;

    mod_updates::Catalogs catalogs(const modrinth::Catalog& modrinth) const;
    std::vector<modrinth::DownloadedMod>
    download_updates(const std::vector<modrinth::Version>& plan);
    /// Keeps the archive details of the updated files, under their ".disabled" names where the
    /// replaced mod was disabled.
    void remember_updated(const model::Instance& instance,
                          const std::vector<mod_updates::Selection>& selected,
                          const std::vector<modrinth::DownloadedMod>& downloads);
    storage::ContinueCheck walk_check(const storage::ContinueCheck& keep_going) const;

    orvane::Guarded<store::Store> store_;
    std::mutex install_guard_;
    std::shared_ptr<verification::Cache> verification_;
    content_index::Index content_index_;
    orvane::Guarded<std::map<orvane::Uuid, ModInstallQueue>> install_queues_;
    mod_details::Cache mod_details_;
    instance_content::IdentityCache file_identities_;
    std::shared_ptr<process::Processes> processes_;
    auth::accounts::AttemptCounter sign_in_attempt_;
    orvane::Guarded<auth::accounts::Accounts> accounts_;
    net::Network network_;
    java::Cache java_checks_;
    std::filesystem::path root_;
    mutable orvane::Guarded<quick_play::History> history_;
    server_status::ServerStatuses server_statuses_;
    std::shared_mutex storage_lock_;
    std::atomic<std::uint64_t> pending_launches_{0};

    // ---- The content install road ----
    // Installs, imports and previews share these for the launcher's life. Installs download
    // into the content store with only the storage lock (read), their reservation and the
    // instance's turn held, and re-take the install guard for the commit alone.

    std::vector<modrinth::Version> installed_mods(const model::Instance& instance, bool curseforge);
    std::vector<modrinth::DownloadedMod> download_content(std::vector<modrinth::Version> versions,
                                                          bool curseforge,
                                                          instance_content::Kind kind);
    std::size_t commit_content(const model::Instance& instance,
                               const std::vector<modrinth::DownloadedMod>& downloads,
                               const std::string& version, instance_content::Kind kind,
                               const std::optional<std::string>& stamp);
    void remember_installed(const model::Instance& instance,
                            const std::vector<modrinth::DownloadedMod>& downloads,
                            instance_content::Kind kind);

    content::ContentStore content_store_;
    install_plan::Cache install_plans_;
    provider_identities::Cache provider_identities_;
    /// Held across the file work on the pack-install journals that must not interleave with a
    /// run's start or end: writing a request, reading its checkpoint, removing a journal.
    std::mutex pack_journals_;
    /// The running journaled pack installs and their pause flags; held only to look up, add or
    /// remove a run, so that a pause is answered at once.
    orvane::Guarded<std::map<orvane::Uuid, std::shared_ptr<pack_install::Control>>> pack_runs_;
};

template <class Change>
std::invoke_result_t<Change&, store::Store&>
Launcher::mutate(const std::optional<orvane::Uuid>& scope, Change&& change) {
    auto locks = admit_change(scope);
    ChangeEnd end{*this, locks, scope, scope ? content_before_change(*scope) : std::nullopt};
    if constexpr (std::is_same_v<std::invoke_result_t<Change&, store::Store&>, model::Instance>) {
        auto result = store_.with(change);
        // A new instance is indexed whole right away, without stamps from before.
        if (!end.scope) end.scope = result.id;
        return result;
    } else {
        return store_.with(change);
    }
}

template <class Work>
std::invoke_result_t<Work&> Launcher::with_content_install(const orvane::Uuid& id, Work&& work) {
    return reserved_install(id, std::nullopt, work);
}

template <class Work>
std::invoke_result_t<Work&>
Launcher::with_content_install(const orvane::Uuid& id, instance_content::Kind kind, Work&& work) {
    return reserved_install(id, kind, work);
}

template <class Work>
std::invoke_result_t<Work&>
Launcher::reserved_install(const orvane::Uuid& id,
                           const std::optional<instance_content::Kind>& kind, Work& work) {
    const std::shared_lock storage(storage_lock_);
    const auto reservation = reserve_install(id, kind);
    const std::lock_guard turn(reservation.turn());
    return work();
}

/// What the social presence shows while a modpack instance's game runs: the pack's name,
/// trimmed, without control characters and cut to 160 characters, and the instance's icon when
/// it is a short catalogue image address. Nothing without a pack or with an empty name.
std::optional<process::PlayingPack> playing_pack(const model::Instance& instance);

} // namespace orvane_core
