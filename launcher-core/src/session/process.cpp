/*
 * Tracks the running games and installers of the instances, with their status, logs and accounts.
 * The shared state sits in `state_` behind its mutex, and the listener behind a mutex of its own.
 * A message goes through append_log into both the session's journal and the status's short log;
 * live_log_page reads the first, and status copies the second. begin_session has to run before
 * messages can reach a journal, and update also calls the listener.
 */
#include "session/process.hpp"

#include "session/game_output.hpp"
#include "session/process_state.hpp"
#include "support/error.hpp"

#include <array>

namespace orvane_core::process {

using orvane::Error;
using orvane::Uuid;
using namespace std::chrono_literals;

namespace {

/// Drops all but the last `status_log_size` log messages of a status.
void keep_last_logs(Status& status) {
    if (status.logs.size() <= status_log_size) return;
    status.logs.erase(status.logs.begin(),
                      status.logs.end() - static_cast<std::ptrdiff_t>(status_log_size));
}

constexpr std::array placeholders{"auth_access_token", "auth_uuid", "auth_player_name",
                                  "auth_session",      "clientid",  "auth_xuid"};

std::string placeholder_value(std::string_view name, const auth::Account& account) {
    if (name == "auth_access_token") return account.access_token;
    if (name == "auth_session") return account.session();
    if (name == "auth_uuid") return account.simple_uuid();
    if (name == "auth_player_name") return account.name;
    if (name == "clientid") return account.client_id;
    // The caller has checked the name against `placeholders`, so what remains here is "auth_xuid";
    // a new entry in that list needs its own branch above.
    return account.xuid_or_zero();
}

} // namespace

// Values are appended to the result and not scanned again, so a player name that contains "${"
// stays as it is. With the name Alex, "--name ${auth_player_name}" becomes "--name Alex".
std::string fill_placeholders(std::string_view argument, const auth::Account& account) {
    std::string filled;
    for (std::size_t at = 0; at < argument.size();) {
        const auto open = argument.find("${", at);
        if (open == std::string_view::npos) {
            filled.append(argument.substr(at));
            break;
        }
        filled.append(argument.substr(at, open - at));
        const auto close = argument.find('}', open);
        // An unclosed "${" yields the empty name, which is not in the list and so fails below like
        // an unknown one.
        const auto name = close == std::string_view::npos
                              ? std::string_view{}
                              : argument.substr(open + 2, close - open - 2);
        if (std::ranges::find(placeholders, name) == placeholders.end()) {
            throw Error("Unresolved launch argument");
        }
        filled += placeholder_value(name, account);
        at = close + 1;
    }
    return filled;
}

std::shared_ptr<Processes> Processes::open(const std::filesystem::path& data_directory,
                                           Options options) {
    auto state = std::make_unique<State>();
    state->tracker = playtime::Tracker::open(data_directory);
    *state->last_played.lock() = state->tracker.last_played();
    state->last_save = options.clock->now();
    return std::shared_ptr<Processes>(new Processes(std::move(state), options));
}

Processes::Processes(std::unique_ptr<State> state, Options options)
    : state_(std::move(state)), options_(std::move(options)) {}

Processes::~Processes() {
    stop_all();
    // The threads are taken out under the mutex but joined without it, since a monitor that needs
    // the mutex to finish would otherwise block the join for ever.
    std::vector<std::shared_ptr<Child>> monitored;
    {
        std::lock_guard lock(state_->mutex);
        monitored.swap(state_->monitored);
    }
    for (auto& child : monitored) {
        if (child->monitor.joinable()) child->monitor.join();
    }
}

bool Processes::running(const Uuid& instance) const {
    std::lock_guard lock(state_->mutex);
    return state_->children.contains(instance);
}

bool Processes::has_running_game() const {
    std::lock_guard lock(state_->mutex);
    // Installers count for `running` but not here.
    return std::ranges::any_of(state_->children,
                               [](const auto& entry) { return !entry.second->installer; });
}

Status Processes::status(const Uuid& instance) const {
    std::lock_guard lock(state_->mutex);
    if (const auto found = state_->statuses.find(instance); found != state_->statuses.end()) {
        auto copy = found->second;
        // The stored log may hold nearly twice `status_log_size` messages, so the copy is cut
        // before it is handed out.
        keep_last_logs(copy);
        return copy;
    }
    Status fresh;
    state_->fill_play(instance, fresh);
    return fresh;
}

std::map<Uuid, std::int64_t> Processes::last_played() const {
    return *state_->last_played.lock();
}

void Processes::notify(const Uuid& instance, const Status& status) const {
    // The listener is called with this mutex held, so once clear_status_listener has returned to
    // another thread, no call is still under way.
    std::lock_guard lock(listener_mutex_);
    if (listener_) listener_(instance, status);
}

void Processes::set_status_listener(StatusListener listener) {
    std::lock_guard lock(listener_mutex_);
    listener_ = std::move(listener);
}

void Processes::clear_status_listener() {
    std::lock_guard lock(listener_mutex_);
    listener_ = nullptr;
}

void Processes::update(const Uuid& instance, std::string phase, std::string message) {
    // Built first, because `message` is moved into the status below.
    LogMessage line{"launcher", clean_message(message, {}), wall_millis(*options_.clock)};
    Status copy;
    {
        std::lock_guard lock(state_->mutex);
        auto& status = state_->status_of(instance);
        status.phase = std::move(phase);
        status.message = std::move(message);
        ++status.revision;
    }
    // append_log and status take the mutex themselves, so they run after the block has released
    // it. One update raises the revision by two, once above and once in append_log.
    append_log(instance, std::move(line));
    notify(instance, status(instance));
}

// Raises the revision without calling the listener; a reader sees the progress when it next asks
// for the status.
void Processes::progress(const Uuid& instance, net::ProgressDetail detail) {
    std::lock_guard lock(state_->mutex);
    auto& status = state_->status_of(instance);
    status.progress = std::move(detail);
    ++status.revision;
}

void Processes::launcher_log(const Uuid& instance, std::string_view text) {
    append_log(instance, {"launcher", clean_message(text, {}), wall_millis(*options_.clock)});
}

void Processes::append_log(const Uuid& instance, LogMessage message) {
    std::lock_guard lock(state_->mutex);
    auto& slot = state_->journals[instance];
    if (slot.journal) {
        try {
            slot.journal->append(message);
        } catch (const Error& error) {
            // The game's output keeps flowing into the status; the live log reports the failure.
            slot.error = error.text();
            // Once dropped, the journal stays absent until begin_session, so it cannot resume with
            // messages missing in the middle.
            slot.journal.reset();
        }
    }
    auto& status = state_->status_of(instance);
    status.logs.push_back(std::move(message));
    // Kept up to twice the size and cut in one step, so that a busy game costs no shifting per
    // line; copies handed out hold only the last `status_log_size`.
    if (status.logs.size() >= 2 * status_log_size) keep_last_logs(status);
    ++status.revision;
}

void Processes::begin_session(const Uuid& instance) {
    std::lock_guard lock(state_->mutex);
    auto& slot = state_->journals[instance];
    // Replacing the slot drops the previous journal together with its error, so a failed session
    // does not spoil the next.
    slot = {};
    try {
        slot.journal = live_logs::Journal::create(options_.journal_folder);
    } catch (const Error& error) {
        slot.error = error.text();
    }
    auto& status = state_->status_of(instance);
    status.logs.clear();
    // The new number tells readers that their earlier offsets no longer apply: live_log_page
    // starts them at 0, and take_live gives up.
    ++status.log_session;
    ++status.revision;
}

live_logs::Page Processes::live_log_page(const Uuid& instance, std::uint64_t session,
                                         std::uint64_t offset) const {
    std::lock_guard lock(state_->mutex);
    live_logs::Page page;
    if (const auto found = state_->statuses.find(instance); found != state_->statuses.end()) {
        page.session = found->second.log_session;
    }
    const auto slot = state_->journals.find(instance);
    if (slot == state_->journals.end()) return page;
    if (slot->second.error) throw Error(*slot->second.error);
    if (!slot->second.journal) return page;
    const auto& journal = *slot->second.journal;
    page.total = journal.total();
    // With 3000 messages, offset 2500 gives start 2500, `next` 3000 and 500 messages. A larger
    // offset is cut to the total before `page_size` is added, so even the greatest 64-bit value
    // does not wrap around.
    const auto start = std::min(session == page.session ? offset : 0, page.total);
    page.next = std::min(start + live_logs::page_size, page.total);
    page.messages = journal.read(start, page.next);
    return page;
}

std::optional<Playing> Processes::playing(const Uuid& account) const {
    std::lock_guard lock(state_->mutex);
    const Child* best = nullptr;
    for (const auto& [id, child] : state_->children) {
        if (child->installer || child->account != account) continue;
        // Pairs compare from the left: a game with a pack beats one without, and between equals
        // the later start wins.
        const auto rank = [](const Child& c) { return std::pair(c.pack.has_value(), c.started); };
        if (!best || rank(*child) > rank(*best)) best = child.get();
    }
    if (!best) return std::nullopt;
    return Playing{best->pack, best->started};
}

std::set<Uuid> Processes::playing_accounts() const {
    std::lock_guard lock(state_->mutex);
    std::set<Uuid> accounts;
    for (const auto& [id, child] : state_->children) {
        if (!child->installer) accounts.insert(child->account);
    }
    return accounts;
}

bool Processes::has_game_for(const Uuid& account) const {
    return playing(account).has_value();
}

// Java takes options and a class path from these variables, so inherited values would change how
// the game starts.
std::map<std::string, std::string> java_environment(std::map<std::string, std::string> base) {
    for (const auto* name :
         {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH"}) {
        base.erase(name);
    }
    return base;
}

} // namespace orvane_core::process
