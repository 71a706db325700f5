/*
 * Keeps the live record of one install and hands it to a sink as downloads, overrides and the
 * final commit proceed. Workers report through transferred and installed, which update one locked
 * State; publish then decides whether to emit and refreshes the smoothed download rate.
 * start_phase must come before the transfers of a phase, because it clears the counters they add
 * to. Pausing goes through Control, an atomic flag separate from that lock, which check_pause and
 * begin_commit turn into a Paused error. The codecs at the end convert a pack's source and a run's
 * outcome to JSON.
 */
#include "packs/pack_install.hpp"

#include "support/error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace orvane_core::pack_install {

using orvane::Error;
using Clock_ = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

/// Unforced records are sent at most this often; the rate is measured at most once a second
/// over a window that reaches back to the newest sample at least 12 s old, and withdrawn when
/// nothing arrived for 5 s.
constexpr auto emit_interval = 200ms;
constexpr auto rate_refresh = 1s;
constexpr auto stall = 5s;
constexpr auto window = 12s;
// No first rate is given until the samples span this long, since a shorter span would make it
// jump.
constexpr auto first_rate_after = 2s;
// Exponent per second in the smoothing: an old rate keeps 2^(-0.25 * gap) of its weight, which is
// half after 4 s.
constexpr double half_life_factor = 0.25;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compares by subtraction because a + b could itself wrap round before being tested.
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

double seconds(Clock_::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::uint64_t rounded_rate(double rate) {
    const auto value = std::max(1.0, std::round(rate));
    // The limit becomes 2^64 as a double, and converting a value that large to uint64_t would be
    // undefined. The lower bound of 1 keeps a slow transfer from showing as 0.
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

} // namespace

bool Control::request_pause() {
    auto expected = running;
    // Succeeds only from running, and no method leads back there, so whichever of pause and commit
    // comes first stands for good.
    return state_.compare_exchange_strong(expected, pause_requested);
}

bool Control::begin_commit() {
    auto expected = running;
    return state_.compare_exchange_strong(expected, committing);
}

Progress Progress::with_resume_checkpoint(Progress progress,
                                          const std::optional<pack_journal::Checkpoint>& point) {
    progress.resume_checkpoint.reset();
    if (!point) return progress;
    const bool before_files =
        progress.phase == Phase::resolving || progress.phase == Phase::archive;
    // With a checkpoint of 600 of 1000 bytes, the record carries it at 400 verified bytes and
    // drops it at 600. A different total means the byte counts cannot be compared, so it is
    // dropped then as well.
    const bool catching_up = progress.phase == Phase::files &&
                             progress.total_bytes == point->total &&
                             progress.verified_bytes < point->bytes;
    if (before_files || catching_up) progress.resume_checkpoint = point;
    return progress;
}

std::shared_ptr<Install> Install::create(const orvane::Uuid& id, Sink sink) {
    return controlled(id, std::move(sink), std::make_shared<Control>());
}

std::shared_ptr<Install> Install::controlled(const orvane::Uuid& id, Sink sink,
                                             std::shared_ptr<Control> control, Clock clock) {
    if (!clock) clock = [] { return Clock_::now(); };
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<Install>(
        new Install(id, std::move(sink), std::move(control), std::move(clock)));
}

Install::Install(const orvane::Uuid& id, Sink sink, std::shared_ptr<Control> control, Clock clock)
    : id_(id), sink_(std::move(sink)), control_(std::move(control)), clock_(std::move(clock)) {
    // Counts creation as an emission, so an unforced update in the first 200 ms is held back.
    state_.lock()->last_emit = clock_();
}

void Install::check_pause() const {
    if (control_->paused()) throw Paused();
}

void Install::stage(Phase phase, std::string label) {
    auto state = state_.lock();
    state->progress.phase = phase;
    state->progress.stage = std::move(label);
    publish(*state, true);
}

void Install::start_phase(std::string label, std::optional<std::uint64_t> count,
                          std::uint64_t total_bytes) {
    auto state = state_.lock();
    // Samples hold values of received_total, so they must go when it returns to 0; the old ones
    // would otherwise lie above the new count.
    state->in_flight.clear();
    state->samples.clear();
    state->speed.reset();
    state->received_total = 0;
    auto& progress = state->progress;
    progress.stage = std::move(label);
    progress.phase = count ? Phase::files : Phase::archive;
    progress.total = count;
    progress.total_bytes = total_bytes;
    progress.completed = progress.bytes = progress.verified_bytes = 0;
    publish(*state, true);
}

void Install::recount(State& state) {
    // Bytes shown are the verified ones plus those in flight: 500 verified with transfers at 100
    // and 50 give 650.
    state.progress.bytes = std::accumulate(
        state.in_flight.begin(), state.in_flight.end(), state.progress.verified_bytes,
        [](std::uint64_t sum, const auto& file) { return saturating_add(sum, file.second); });
}

void Install::transferred(const std::string& name, std::uint64_t received) {
    auto state = state_.lock();
    std::uint64_t delta = received;
    if (const auto found = state->in_flight.find(name); found != state->in_flight.end()) {
        // The count received is cumulative per name, so going from 300 to 500 adds 200. A restart
        // at 0 adds nothing but lowers the stored count, so bytes fetched again count towards the
        // rate.
        delta = received > found->second ? received - found->second : 0;
        found->second = received;
    } else {
        state->in_flight.emplace(name, received);
    }
    state->received_total = saturating_add(state->received_total, delta);
    recount(*state);
    publish(*state, false);
}

void Install::correct_size(std::uint64_t declared, std::uint64_t actual) {
    if (declared == actual) return;
    auto state = state_.lock();
    const auto& total = state->progress.total_bytes;
    // Both tests come before the arithmetic, which could otherwise wrap. With a total of 1000,
    // declared 100 and actual 150 give 1050. Nothing is emitted here; the next record carries the
    // new total.
    if (!total || *total < declared ||
        *total - declared > std::numeric_limits<std::uint64_t>::max() - actual) {
        throw Error("Invalid pack content size");
    }
    state->progress.total_bytes = *total - declared + actual;
}

void Install::archive_ready(std::uint64_t size) {
    auto state = state_.lock();
    state->in_flight.erase(std::string());
    state->progress.verified_bytes = saturating_add(state->progress.verified_bytes, size);
    recount(*state);
    publish(*state, true);
}

void Install::installed(const std::string& name, std::uint64_t size) {
    auto state = state_.lock();
    auto& progress = state->progress;
    // The transfer leaves in_flight before recount runs, or its bytes would count twice, once in
    // flight and once verified.
    state->in_flight.erase(name);
    progress.verified_bytes = saturating_add(progress.verified_bytes, size);
    recount(*state);
    progress.completed += 1;
    if (progress.phase == Phase::overrides) progress.overrides_completed += 1;
    // Reaching the total forces the record out, so the interval limit cannot swallow the final
    // count.
    publish(*state, progress.total && progress.completed == *progress.total);
}

void Install::start_overrides(std::uint64_t count) {
    {
        auto state = state_.lock();
        state->progress.overrides_total = count;
    }
    // Called after the block above has released the lock, because stage takes it again.
    stage(Phase::overrides, "Applying pack overrides");
}

void Install::set_manual_files(const std::vector<curseforge::ManualDownload>& files) {
    auto state = state_.lock();
    auto& listed = state->progress.manual_files;
    for (const auto& file : files) {
        // Merges by id: a known file is replaced in place, keeping its position, and files not
        // passed in stay listed.
        const auto same = std::ranges::find(listed, file.id, &curseforge::ManualDownload::id);
        if (same != listed.end()) {
            *same = file;
        } else {
            listed.push_back(file);
        }
    }
    if (std::ranges::none_of(listed, [](const auto& file) { return !file.verified; })) {
        state->progress.waiting_for_files = false;
    }
    publish(*state, true);
}

void Install::waiting_for_files() {
    auto state = state_.lock();
    const auto& listed = state->progress.manual_files;
    // If the last file was verified just before this call, the flag stays down, as no later update
    // might come to clear it. An empty list counts as nothing to wait for.
    if (std::ranges::none_of(listed, [](const auto& file) { return !file.verified; })) return;
    state->progress.waiting_for_files = true;
    publish(*state, true);
}

void Install::begin_commit() {
    // The flag moves first, so a pending pause throws before the phase changes to saving.
    if (!control_->begin_commit()) throw Paused();
    stage(Phase::saving, "Saving instance");
}

Progress Install::paused_snapshot() const {
    auto progress = state_.lock()->progress;
    // Changes only the copy; transfers in flight are left out because their bytes are not verified
    // yet.
    progress.bytes = progress.verified_bytes;
    progress.bytes_per_second.reset();
    return progress;
}

Progress Install::snapshot() const {
    return state_.lock()->progress;
}

content::Progress Install::file_progress(std::string name, std::optional<std::uint64_t> cap) {
    // The callback holds a plain pointer to this reporter and must not outlive it.
    return [this, name = std::move(name), cap](std::uint64_t bytes) {
        // A count of 0 also starts a transfer over, so it is progress too.
        transferred(name, cap ? std::min(bytes, *cap) : bytes);
        check_pause();
    };
}

void Install::publish(State& state, bool force) {
    const auto now = clock_();
    // A skipped record loses nothing, since the state is already updated and the next emission
    // shows it. Callers hold the lock throughout.
    if (!force && now - state.last_emit < emit_interval) return;
    auto& progress = state.progress;
    if (progress.phase != Phase::archive && progress.phase != Phase::files) {
        progress.bytes_per_second.reset();
    } else {
        if (state.samples.empty() || now - state.samples.back().first >= rate_refresh)
            measure_rate(state, now);
        progress.bytes_per_second = state.speed;
    }
    if (sink_) sink_(progress);
    state.last_emit = now;
}

void Install::measure_rate(State& state, Clock_::time_point now) {
    const bool had_samples = !state.samples.empty();
    const auto newest_before = had_samples ? state.samples.back().first : now;
    // Must run before the new sample is added, which would hide the gap since the last one.
    const bool reset = stalled(state, now);
    if (reset) {
        state.samples.clear();
        state.speed.reset();
    }
    state.samples.emplace_back(now, state.received_total);
    // Drops the front only while the next sample is also old enough: ages 14, 12.5 and 11 s leave
    // 12.5 as the oldest.
    while (state.samples.size() > 1 && now - state.samples[1].first >= window) {
        state.samples.pop_front();
    }
    const auto [oldest_time, oldest_value] = state.samples.front();
    // Returning here keeps the previous speed, if there is one.
    if (state.received_total <= oldest_value || now - oldest_time < first_rate_after) return;
    auto rate =
        static_cast<double>(state.received_total - oldest_value) / seconds(now - oldest_time);
    if (had_samples && !reset && state.speed) {
        const auto gap = seconds(now - newest_before);
        const auto previous = static_cast<double>(*state.speed);
        // Moves part of the way to the new rate: from 1000 towards 2000 after a gap of 1 s gives
        // about 1159.
        rate = previous + (rate - previous) * (1 - std::exp2(-half_life_factor * gap));
    }
    state.speed = rounded_rate(rate);
}

bool Install::stalled(const State& state, Clock_::time_point now) {
    // Searches backwards for the newest sample at least 5 s old; an equal total there means
    // nothing has arrived since.
    const auto old = std::find_if(state.samples.rbegin(), state.samples.rend(),
                                  [&](const auto& sample) { return now - sample.first >= stall; });
    if (old != state.samples.rend() && old->second == state.received_total) return true;
    // A gap of over 5 s since the last sample also restarts the rate, even if bytes arrived
    // meanwhile.
    return !state.samples.empty() && now - state.samples.back().first > stall;
}

} // namespace orvane_core::pack_install

namespace orvane::json {

using namespace orvane_core::pack_install;

Source Codec<Source>::read(const Value& value) {
    if (!value.is_object()) invalid_type(value, "enum Source");
    const auto& object = value.get_object();
    // Checked before begin() is read, so an empty object is refused and not dereferenced.
    if (object.size() != 1) throw Invalid("expected exactly one variant of enum Source");
    const auto key = object.begin()->key();
    const auto& payload = object.begin()->value();
    const auto text = [&] { return Codec<std::string>::read(payload); };
    if (key == "modrinth") return ModrinthSource{text()};
    if (key == "curseforge") return CurseForgeSource{text()};
    if (key == "local") return LocalSource{Codec<std::filesystem::path>::read(payload)};
    throw Invalid("unknown variant `" + std::string(key) +
                  "`, expected one of `modrinth`, `curseforge`, `local`");
}

Value Codec<Source>::write(const Source& source) {
    Object object;
    std::visit(
        [&]<class S>(const S& chosen) {
            if constexpr (std::is_same_v<S, ModrinthSource>) {
                object.emplace("modrinth", chosen.version);
            } else if constexpr (std::is_same_v<S, CurseForgeSource>) {
                object.emplace("curseforge", chosen.file);
            } else {
                object.emplace("local", Codec<std::filesystem::path>::write(chosen.path));
            }
        },
        source);
    return object;
}

Value Codec<Outcome>::write(const Outcome& outcome) {
    Object object;
    if (const auto* installed = std::get_if<Installed>(&outcome)) {
        object.emplace("installed", to_value(installed->instance));
    } else {
        object.emplace("paused", to_value(std::get<PausedAt>(outcome).progress));
    }
    return object;
}

} // namespace orvane::json
