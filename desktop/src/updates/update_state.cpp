#include "updates/update_state.hpp"

#include "shell/shell.hpp"

namespace orvane_desktop::updates {

Publish emit_to_windows(shell::Shell& shell) {
    return
        [&shell](const View& view) { shell.emit("launcher-update", orvane::json::to_value(view)); };
}

Updates::Updates(std::string current_version, bool updater) {
    auto inner = inner_.lock();
    inner->view.current_version = std::move(current_version);
    inner->view.phase = updater ? Phase::current : Phase::disabled;
}

void Updates::set_initial_channel(Channel channel) {
    inner_.lock()->view.channel = channel;
}

void Updates::change(const Publish& publish, const std::function<void(Inner&)>& change) {
    const auto view = inner_.with([&](Inner& inner) {
        change(inner);
        ++inner.view.revision;
        return inner.view;
    });
    try {
        publish(view);
    } catch (...) {
        // The page asks for the status again when it opens; a lost event costs nothing.
    }
}

bool Updates::begin_check(bool force, std::chrono::steady_clock::time_point now) {
    using std::chrono::seconds;
    auto inner = inner_.lock();
    auto& view = inner->view;
    std::optional<seconds> interval;
    if (view.phase == Phase::current || view.phase == Phase::available) {
        interval = view.channel == Channel::development ? seconds(60) : seconds(1800);
    } else if (view.phase == Phase::error) {
        interval = seconds(60);
    }
    if (!interval) return false;
    if (!force && inner->last_check && now - *inner->last_check < *interval) return false;
    inner->found.reset();
    inner->last_check = now;
    view.phase = Phase::checking;
    view.version.reset();
    view.notes.reset();
    view.error.reset();
    view.total.reset();
    view.downloaded = 0;
    ++view.revision;
    return true;
}

View Updates::status() const {
    return inner_.lock()->view;
}

} // namespace orvane_desktop::updates
