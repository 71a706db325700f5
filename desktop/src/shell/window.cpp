/*
 * Drives one GTK window and the WebKit view inside it: state queries, requests to the window
 * manager, event hooks and scripts sent to the page. State is read from the GDK window behind the
 * widget, which does not exist until the widget is realized, hence the null checks.
 * Shell::primary_monitor() passes its windows to opening_work_area() to find the space for a new
 * one. when_marked() is asynchronous: a load signal starts a script, whose answer reaches the
 * caller's callback through one shared record.
 */
#include "shell/gtk.hpp"
#include "shell/monitors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

namespace orvane_desktop::shell {

Window::Window(Shell& shell, std::string label, std::uint64_t serial, bool launcher_page)
    : shell_(shell), label_(std::move(label)), serial_(serial), launcher_page_(launcher_page) {}

namespace {

// An unrealized widget has no GDK window; the empty state then makes minimized(), maximized() and
// fullscreen() answer false.
GdkWindowState state_of(GtkWidget* widget) {
    auto* gdk = gtk_widget_get_window(widget);
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

} // namespace

bool Window::minimized() const {
    return state_of(window_) & GDK_WINDOW_STATE_ICONIFIED;
}
bool Window::maximized() const {
    return state_of(window_) & GDK_WINDOW_STATE_MAXIMIZED;
}
bool Window::fullscreen() const {
    return state_of(window_) & GDK_WINDOW_STATE_FULLSCREEN;
}

std::pair<double, double> Window::inner_size() const {
    int width = 0;
    int height = 0;
    // GTK counts in application pixels, so at a scale factor of 2 a window 1600 device pixels wide
    // gives 800.
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return {width, height};
}

void Window::minimize() {
    // This is a request to the window manager, so minimized() may still answer false right after
    // it.
    gtk_window_iconify(GTK_WINDOW(window_));
}

void Window::unminimize() {
    gtk_window_deiconify(GTK_WINDOW(window_));
}

void Window::show() {
    gtk_widget_show(window_);
}

void Window::toggle_maximize() {
    if (maximized()) {
        gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
        gtk_window_maximize(GTK_WINDOW(window_));
    }
}

// Acts like the title bar's close button, so a delete-event handler can still refuse; destroy()
// takes the widget down without asking.
void Window::close() {
    gtk_window_close(GTK_WINDOW(window_));
}
void Window::destroy() {
    gtk_widget_destroy(window_);
}

void Window::focus() {
    gtk_window_present(GTK_WINDOW(window_));
    // Presenting the window does not choose a widget in it; the web view needs the focus for
    // keystrokes to reach the page.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void Window::start_dragging() {
    auto* gdk = gtk_widget_get_window(window_);
    if (!gdk) return;
    auto* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window_)));
    // The page asks once its press has gone through the web process, and a quick press has come
    // up by then: a move begun after the release would wait for one that never comes and carry
    // the window with every motion of the pointer. Such a move is dropped.
    auto buttons = GdkModifierType{};
    gdk_device_get_state(pointer, gdk, nullptr, &buttons);
    if (!(buttons & GDK_BUTTON1_MASK)) return;
    int x = 0;
    int y = 0;
    // The move takes root coordinates, not ones relative to this window.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), GDK_BUTTON_PRIMARY, x, y,
                               last_press_time_.value_or(GDK_CURRENT_TIME));
}

void Window::set_title(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void Window::on_event(std::function<void(WindowEvent)> hook) {
    hooks_.push_back(std::move(hook));
}

void Window::emit(WindowEvent event) {
    // A hook may add hooks; those see the next event.
    const auto hooks = hooks_;
    for (const auto& hook : hooks) hook(event);
}

void Window::run_script(const std::string& script) {
    // With no callback given, neither the script's result nor an exception it throws comes back
    // here.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::filesystem::path user_data_directory() {
    const char* folder = g_get_user_data_dir();
    // Building a path from a null pointer is undefined, so null becomes an empty path.
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

namespace {

/// The monitor under the first of `windows` that is on screen.
GdkMonitor* monitor_under(GdkDisplay* display, const std::vector<GtkWidget*>& windows) {
    for (auto* window : windows) {
        if (auto* shown = gtk_widget_get_window(window)) {
            return gdk_display_get_monitor_at_window(display, shown);
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::pair<double, double>> opening_work_area(GdkDisplay* display, GdkMonitor* primary,
                                                           const std::vector<GtkWidget*>& windows) {
    // GDK may know no primary monitor. The choice then falls to the monitor under a realized
    // window, next to monitor 0, and without any monitor the caller gets nothing rather than a
    // zero size.
    auto* monitor = primary ? primary : monitor_under(display, windows);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return std::pair{static_cast<double>(area.width), static_cast<double>(area.height)};
}

// Converts a size to whole pixels, at least 1: 0.4 and -20 give 1, 1280.7 gives 1280 and 1e12
// gives 2147483647. The clamp comes before the cast because casting a double beyond the range of
// int is undefined. NaN is caught first, since std::clamp would let it through.
int toolkit_pixels(double size) {
    constexpr double largest = std::numeric_limits<int>::max();
    if (std::isnan(size)) return 1;
    return static_cast<int>(std::clamp(size, 1.0, largest));
}

std::optional<std::pair<double, double>> Shell::primary_monitor() const {
    auto* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    std::vector<GtkWidget*> windows;
    for (const auto& [serial, window] : windows_) windows.push_back(window->window_);
    return opening_work_area(display, gdk_display_get_primary_monitor(display), windows);
}

namespace {

/// Resolves, in the page, to the time of the user-timing mark `mark` once the page has set it.
constexpr std::string_view mark_time = R"(return await new Promise((resolve) => {
  const observer = new PerformanceObserver((list) => {
    const [entry] = list.getEntriesByName(mark, "mark");
    if (!entry) return;
    observer.disconnect();
    resolve(performance.timeOrigin + entry.startTime);
  });
  observer.observe({ type: "mark", buffered: true });
});)";

// Shared by the signal handler and the script call. Both carry a bare gpointer, so each gets its
// own heap-allocated HeldWatch, to be deleted exactly once.
struct MarkWatch {
    std::string mark;
    std::function<void(double)> done;
    gulong handler = 0;
};
using HeldWatch = std::shared_ptr<MarkWatch>;

// GLib calls this when the handler is disconnected or the view is finalized, so the record is also
// released if the page never finishes loading.
void forget_watch(gpointer data, GClosure*) {
    delete static_cast<HeldWatch*>(data);
}

void read_mark_time(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes back the HeldWatch allocated in ask_mark_time(), so that the early return frees it
    // too.
    const std::unique_ptr<HeldWatch> watch(static_cast<HeldWatch*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    // When the call fails, for instance because the script throws, `done` is never called.
    if (!value) {
        g_clear_error(&error);
        return;
    }
    if (jsc_value_is_number(value)) (*watch)->done(jsc_value_to_double(value));
    g_object_unref(value);
}

void ask_mark_time(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // Copied before the disconnect, which deletes the holder behind `data`; the copy keeps the
    // record alive for the script call.
    const auto watch = *static_cast<HeldWatch*>(data);
    g_signal_handler_disconnect(view, watch->handler); // frees `data`
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    // The script sees this as its variable `mark`, so the name needs no quoting into the source.
    g_variant_dict_insert(&arguments, "mark", "s", watch->mark.c_str());
    // The arguments are held here until the call returns, whether or not it takes its own hold.
    GVariant* held = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(
        view, mark_time.data(), static_cast<gssize>(mark_time.size()), held, nullptr, nullptr,
        nullptr, read_mark_time, new HeldWatch(watch));
    g_variant_unref(held);
}

} // namespace

void Window::when_marked(const std::string& mark, std::function<void(double)> done) {
    // The page is asked once it has loaded: the mark may have been set before.
    auto watch = std::make_shared<MarkWatch>(MarkWatch{mark, std::move(done)});
    // The handler id is stored before control returns to the main loop, so ask_mark_time() finds
    // it set. It reacts to the next finished load and then disconnects, so `done` runs at most
    // once.
    watch->handler = g_signal_connect_data(view_, "load-changed", to_callback(ask_mark_time),
                                           new HeldWatch(watch), forget_watch, GConnectFlags{});
}

} // namespace orvane_desktop::shell
