#include "updates/update_state.hpp"

namespace orvane_desktop::updates {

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

View Updates::status() const {
    return inner_.lock()->view;
}

} // namespace orvane_desktop::updates
