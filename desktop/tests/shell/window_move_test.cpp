// Moving a window with the pointer, in a real window (the test runs under Xvfb). With no window
// manager there, GTK moves the window itself, holding the pointer until the button comes up.

#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>

namespace orvane_desktop::shell {
namespace {

bool a_window_is_mapped() {
    GList* toplevels = gtk_window_list_toplevels();
    bool mapped = false;
    for (auto* item = toplevels; item; item = item->next)
        mapped = mapped || gtk_widget_get_mapped(GTK_WIDGET(item->data));
    g_list_free(toplevels);
    return mapped;
}

GdkDevice* pointer() {
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

TEST(WindowMove, NeverStartsOnceThePrimaryButtonIsUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const orvane::testing::TempDir data;
    Shell shell(pageless_shell(data.path() / "webview"));
    std::optional<bool> pointer_held;
    testing::run_until(
        shell, [&] { shell.build({.label = "main", .url = "index.html"}); },
        [&] {
            if (!a_window_is_mapped()) return false;
            shell.find("main")->start_dragging();
            pointer_held = gdk_display_device_is_grabbed(gdk_display_get_default(), pointer());
            return true;
        });
    ASSERT_TRUE(pointer_held.has_value()) << "the window was never shown";
    // Begun with the button up, the move would wait for a release that never comes.
    EXPECT_FALSE(*pointer_held) << "a move began with no button held";
}

} // namespace
} // namespace orvane_desktop::shell
