// The screen a new window is measured against, also where the desktop names no primary monitor,
// as GTK never does on Wayland.

#include "desktop/tests/pageless_shell.hpp"
#include "shell/monitors.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace orvane_desktop::shell {
namespace {

TEST(OpeningWorkArea, WithoutAPrimaryMonitorTheOneUnderAWindowOrTheFirstBoundsTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    orvane::testing::TempDir data;
    const Shell shell(pageless_shell(data / "webview")); // sets GTK up
    auto* display = gdk_display_get_default();
    // Asserted rather than expected, since the first monitor is used right below and would be null
    // on a display without one.
    ASSERT_GT(gdk_display_get_n_monitors(display), 0);
    auto* first = gdk_display_get_monitor(display, 0);
    GdkRectangle area{};
    gdk_monitor_get_workarea(first, &area);
    const std::pair<double, double> first_area{area.width, area.height};

    auto* shown = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Realising gives the window its GDK window without showing it, which is enough to ask what
    // monitor it is on.
    gtk_widget_realize(shown);
    auto* unrealised = gtk_window_new(GTK_WINDOW_TOPLEVEL); // on no monitor yet
    // Each case expects the first monitor's size. In the second, the unrealised window comes
    // first, so the search has to pass over it to reach the realised one.
    const struct {
        const char* name;
        GdkMonitor* primary;
        std::vector<GtkWidget*> windows;
    } cases[] = {
        {"the primary monitor", first, {}},
        {"the monitor under a window", nullptr, {unrealised, shown}},
        {"the first monitor", nullptr, {unrealised}},
    };
    for (const auto& [name, primary, windows] : cases) {
        EXPECT_EQ(opening_work_area(display, primary, windows), first_area) << name;
    }
    // GTK keeps its own reference to a toplevel window, so these stay alive until they are
    // destroyed explicitly.
    gtk_widget_destroy(unrealised);
    gtk_widget_destroy(shown);
}

TEST(ToolkitPixels, EverySizeFitsTheToolkitsInteger) {
    // Converting a double outside the range of int is undefined in C++, so sizes are bounded
    // first: fractions are cut off (1180.6 gives 1180), huge and infinite sizes give the largest
    // int, and zero, negative sizes and NaN give 1.
    constexpr auto largest = std::numeric_limits<int>::max();
    const struct {
        double size;
        int pixels;
    } cases[] = {
        {1180.6, 1180}, {1e12, largest}, {1e300, largest}, {INFINITY, largest},
        {0, 1},         {-5, 1},         {NAN, 1},
    };
    for (const auto& [size, pixels] : cases) {
        EXPECT_EQ(toolkit_pixels(size), pixels) << size;
    }
}

} // namespace
} // namespace orvane_desktop::shell
