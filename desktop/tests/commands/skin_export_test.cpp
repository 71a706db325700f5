// Exporting a skin through the real save dialog, in a window under Xvfb.

#include "commands/skins.hpp"
#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/task_pool.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>

namespace orvane_desktop {
namespace {

/// Whether a file chooser is on screen.
bool chooser_shown() {
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* at = windows; at; at = at->next) {
        shown = shown ||
                (GTK_IS_FILE_CHOOSER(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)));
    }
    g_list_free(windows);
    return shown;
}

// The export's dialog is the command's own: the window needs no grant of a platform dialog.
TEST(SkinExport, ADialogThatGoesAwayWithoutAnAnswerEndsTheExportAsACancel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    orvane::testing::TempDir data;
    shell::Shell shell(pageless_shell(data / "webview"));
    shell.on_last_window_closed = [] { return true; }; // the loop outlives the window
    orvane::TaskPool pool;
    Commands commands(pool, shell.states());
    add_skin_commands(commands, shell);

    std::optional<shell::Answer> answer;
    shell::Window* window = nullptr;
    bool closed = false;
    testing::run_until(
        shell,
        [&] {
            window = &shell.build_foreign({.label = "main", .url = "about:blank"},
                                          {.allow_navigation = [](auto) { return true; }});
            const auto png = orvane::standins::MicrosoftServices::png(64, 64);
            orvane::json::Array bytes;
            for (const unsigned char byte : png) bytes.emplace_back(byte);
            commands.dispatch(
                {"export_skin_png",
                 orvane::json::Object{{"name", "Alex"}, {"model", "classic"}, {"png", bytes}},
                 {"main", window->serial()},
                 shell::Reply([&](shell::Answer given) {
                     shell.post([&answer, given] { answer = given; });
                 })});
        },
        [&] {
            if (!closed && chooser_shown()) {
                closed = true;
                window->destroy(); // the dialog goes with its window, unanswered
            }
            return answer.has_value();
        });
    ASSERT_TRUE(closed) << "the save dialog never opened";
    ASSERT_TRUE(answer) << "the export still waits on a dialog that is gone";
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(answer->value.is_null());
    EXPECT_NO_THROW((void)update_activity::restart()) << "\"exporting a skin\" was released";
}

} // namespace
} // namespace orvane_desktop
