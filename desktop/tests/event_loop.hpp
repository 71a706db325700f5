#pragma once

#include "shell/shell.hpp"

#include <brotli/encode.h>
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane_desktop::testing {

/// `text` compressed as the embedded front end's files are.
inline std::string compress(std::string_view text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    auto size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

/// How long a window test waits for a condition at most: only a guard against a hang, far
/// beyond what a loaded machine under a sanitizer takes.
inline constexpr std::chrono::seconds loaded_machine_limit{120};

/// Runs the shell's event loop from `ready` until `done` holds, or `loaded_machine_limit` has
/// passed.
inline void run_until(shell::Shell& shell, const std::function<void()>& ready,
                      std::function<bool()> done) {
    struct Poll {
        shell::Shell* shell;
        std::function<bool()> done;
        gint64 deadline;
    };
    Poll poll{&shell, std::move(done),
              g_get_monotonic_time() + std::chrono::microseconds(loaded_machine_limit).count()};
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
