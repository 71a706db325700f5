#pragma once

#include "shell/shell.hpp"

#include <glib.h>

#include <functional>

namespace orvane_desktop::testing {

/// Runs the shell's event loop from `ready` until `done` holds or ten seconds have passed.
inline void run_until(shell::Shell& shell, const std::function<void()>& ready,
                      std::function<bool()> done) {
    struct Poll {
        shell::Shell* shell;
        std::function<bool()> done;
        gint64 deadline;
    };
    Poll poll{&shell, std::move(done), g_get_monotonic_time() + 10'000'000};
    shell.run([&] {
        ready();
        g_timeout_add(
            20,
            [](gpointer data) -> gboolean {
                auto* poll = static_cast<Poll*>(data);
                if (!poll->done() && g_get_monotonic_time() < poll->deadline) return TRUE;
                poll->shell->exit(0);
                return FALSE;
            },
            &poll);
    });
}

} // namespace orvane_desktop::testing
