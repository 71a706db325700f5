/*
 * Runs the social heartbeat on its own thread, sleeping between passes on a condition variable
 * that a wake, the timeout or a stop request ends.
 */
#include "app/presence.hpp"

namespace orvane_desktop::presence {

void Presence::wake() {
    {
        const std::lock_guard lock(mutex_);
        pending_ = true;
    }
    woken_.notify_one();
}

bool Presence::wait(std::chrono::milliseconds timeout, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    woken_.wait_for(lock, stop, timeout, [&] { return pending_; });
    // The flag, not the notification, carries the wake: one set during a pass makes the next wait
    // return at once.
    pending_ = false;
    return !stop.stop_requested();
}

Heartbeat::Heartbeat(std::weak_ptr<orvane_core::Launcher> launcher,
                     std::shared_ptr<Presence> presence, std::chrono::milliseconds every)
    : thread_([launcher = std::move(launcher), presence = std::move(presence),
               every](std::stop_token stop) {
          while (presence->wait(every, stop)) {
              // Locked anew for each pass, so the core is not kept alive during the wait.
              const auto core = launcher.lock();
              if (!core) return;
              try {
                  (void)core->social_heartbeat();
              } catch (...) {
                  // A failing pass is tried again at the next one.
              }
          }
      }) {}

void Heartbeat::stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

} // namespace orvane_desktop::presence
