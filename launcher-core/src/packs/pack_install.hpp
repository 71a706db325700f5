#pragma once

// The progress and control of one modpack install: the records the interface receives while
// it runs, the reporter every step updates, the pause flag, and where the pack comes from.

#include "content/object_store.hpp"
#include "model/instance.hpp"
#include "providers/curseforge.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane_core::pack_journal {

/// How far the verified downloads of an earlier run had come: valid when `total` is not 0 and
/// `bytes` is at most `total`.
struct Checkpoint {
    std::uint64_t bytes = 0;
    std::uint64_t total = 0;
    bool operator==(const Checkpoint&) const = default;
};
BOOST_DESCRIBE_STRUCT(Checkpoint, (), (bytes, total))

} // namespace orvane_core::pack_journal

namespace orvane_core::pack_install {

/// The error that ends a paused install.
using Paused = content::Paused;

struct ModrinthSource {
    std::string version;
};
struct CurseForgeSource {
    std::string file;
};
struct LocalSource {
    std::filesystem::path path;
};
/// Where a pack comes from; in JSON one of {"modrinth": id}, {"curseforge": id}, {"local": path}.
using Source = std::variant<ModrinthSource, CurseForgeSource, LocalSource>;

enum class Phase { resolving, archive, files, overrides, finalizing, saving };
BOOST_DESCRIBE_ENUM(Phase, resolving, archive, files, overrides, finalizing, saving)

struct Progress {
    std::string stage = "Resolving pack version";
    Phase phase = Phase::resolving;
    std::uint64_t overrides_total = 0;
    std::uint64_t overrides_completed = 0;
    bool waiting_for_files = false;
    std::vector<curseforge::ManualDownload> manual_files;
    std::uint64_t completed = 0;
    std::optional<std::uint64_t> total;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> total_bytes;
    std::uint64_t verified_bytes = 0;
    std::optional<std::uint64_t> bytes_per_second;
    std::optional<pack_journal::Checkpoint> resume_checkpoint;

    /// The record with the earlier run's checkpoint attached while this run has not passed it.
    static Progress with_resume_checkpoint(Progress progress,
                                           const std::optional<pack_journal::Checkpoint>& point);
    bool operator==(const Progress&) const = default;
};
BOOST_DESCRIBE_STRUCT(Progress, (),
                      (stage, phase, overrides_total, overrides_completed, waiting_for_files,
                       manual_files, completed, total, bytes, total_bytes, verified_bytes,
                       bytes_per_second, resume_checkpoint))

/// The result of a journaled run: {"installed": instance} or {"paused": progress}.
struct Installed {
    model::Instance instance;
};
struct PausedAt {
    Progress progress;
};
using Outcome = std::variant<Installed, PausedAt>;

/// The pause flag of one running install. A pause and the start of the commit exclude each
/// other: each is one compare-and-exchange from running.
class Control {
public:
    bool paused() const { return state_.load() == pause_requested; }
    /// Asks the install to pause; false when it was not running (paused already, committing).
    bool request_pause();
    /// Moves from running to committing; false when a pause was requested.
    bool begin_commit();

private:
    static constexpr std::uint8_t running = 0, pause_requested = 1, committing = 2;
    std::atomic<std::uint8_t> state_{running};
};

using Sink = std::function<void(const Progress&)>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

/// The reporter of one install, shared by the install thread and its workers. Every update and
/// every emission holds its lock, so the sink sees records one at a time, in update order; a
/// sink must not call back into the reporter.
class Install {
public:
    static std::shared_ptr<Install> create(const orvane::Uuid& id, Sink sink);
    static std::shared_ptr<Install> controlled(const orvane::Uuid& id, Sink sink,
                                               std::shared_ptr<Control> control, Clock clock = {});

    const orvane::Uuid& id() const { return id_; }
    const std::shared_ptr<Control>& control() const { return control_; }
    /// Where staging creates its folder; none: "games" of the data directory.
    std::optional<std::filesystem::path> staging_root;

    /// Throws `Paused` when a pause was requested.
    void check_pause() const;

    void stage(Phase phase, std::string label);
    /// Opens the archive phase (no count) or the files phase.
    void start_phase(std::string label, std::optional<std::uint64_t> count,
                     std::uint64_t total_bytes);
    void transferred(const std::string& name, std::uint64_t received);
    /// Puts a file's actual size in place of its declared one in the byte total.
    void correct_size(std::uint64_t declared, std::uint64_t actual);
    void archive_ready(std::uint64_t size);
    void installed(const std::string& name, std::uint64_t size);
    void start_overrides(std::uint64_t count);
    void set_manual_files(const std::vector<curseforge::ManualDownload>& files);
    void waiting_for_files();
    /// Throws `Paused` when a pause was requested; afterwards no pause takes effect.
    void begin_commit();
    /// The record to report for a pause: only verified bytes, no rate.
    Progress paused_snapshot() const;
    /// The current record.
    Progress snapshot() const;

    /// A content-store progress callback that reports `name`'s bytes (capped when given) and
    /// stops the transfer when a pause is requested.
    content::Progress file_progress(std::string name, std::optional<std::uint64_t> cap);

private:
    struct State {
        Progress progress;
        std::optional<std::uint64_t> speed;
        std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples;
        std::chrono::steady_clock::time_point last_emit;
        std::map<std::string, std::uint64_t> in_flight;
        std::uint64_t received_total = 0;
    };

    Install(const orvane::Uuid& id, Sink sink, std::shared_ptr<Control> control, Clock clock);
    /// Emits the record to the sink, unless unforced and within 200 ms of the last one.
    void publish(State& state, bool force);
    /// Samples the bytes received so far and updates the smoothed rate.
    static void measure_rate(State& state, std::chrono::steady_clock::time_point now);
    /// Whether nothing arrived for the last 5 s, so the rate starts again.
    static bool stalled(const State& state, std::chrono::steady_clock::time_point now);
    static void recount(State& state);

    orvane::Uuid id_;
    Sink sink_;
    std::shared_ptr<Control> control_;
    Clock clock_;
    mutable orvane::Guarded<State> state_;
};

} // namespace orvane_core::pack_install

namespace orvane::json {

template <>
struct Rules<orvane_core::pack_install::Progress> : RecordRules {
    static constexpr std::array omitted_when_empty{std::string_view("manual_files"),
                                                   std::string_view("resume_checkpoint")};
};
template <>
struct Codec<orvane_core::pack_install::Source> {
    static orvane_core::pack_install::Source read(const Value& value);
    static Value write(const orvane_core::pack_install::Source& source);
};
template <>
struct Codec<orvane_core::pack_install::Outcome> {
    static Value write(const orvane_core::pack_install::Outcome& outcome);
};

} // namespace orvane::json
