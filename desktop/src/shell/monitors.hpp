#pragma once

// How a new window is sized to the screen, apart from the shell's windows.

#include <optional>
#include <utility>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkWidget GtkWidget;

namespace orvane_desktop::shell {

/// The work area (the monitor less the desktop's panels), in logical pixels, of the monitor a
/// new window opens on: `primary` where the desktop names one, else the monitor under the first
/// of `windows` that is on screen, else the display's first; nothing when it has no monitor.
/// GTK names no primary monitor on Wayland.
std::optional<std::pair<double, double>> opening_work_area(GdkDisplay* display, GdkMonitor* primary,
                                                           const std::vector<GtkWidget*>& windows);

/// A window size as GTK takes it, in a whole number of pixels that an `int` holds.
int toolkit_pixels(double size);

} // namespace orvane_desktop::shell
