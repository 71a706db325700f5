#include "shell/web_process.hpp"

#include "shell/gtk.hpp"

#include <cstdlib>
#include <utility>

namespace orvane_desktop::shell {

void CrashRecovery::load_started() {
    count_survival();
    before_load_ = std::exchange(up_since_, std::nullopt);
    failed_ = false;
}

void CrashRecovery::load_committed() {
    up_since_.reset();
    before_load_.reset();
}

void CrashRecovery::load_failed() {
    failed_ = true;
    // Until the new page took its place, the page before it stays up and in use.
    if (before_load_) up_since_ = std::exchange(before_load_, std::nullopt);
}

void CrashRecovery::load_finished() {
    if (!failed_) up_since_ = clock_->now();
}

void CrashRecovery::input() {
    // The player got to use the page, so it did not take its process down as it loaded.
    if (up_since_) ends_ = 0;
}

Reload CrashRecovery::ended() {
    count_survival();
    up_since_.reset();
    before_load_.reset();
    ++ends_;
    if (ends_ >= ends_before_giving_up) return Reload::none;
    if (ends_ == 1 && after_ == AfterCrash::same_page) return Reload::same_page;
    return Reload::first_page;
}

void CrashRecovery::count_survival() {
    if (up_since_ && clock_->now() - *up_since_ >= page_survival) ends_ = 0;
}

namespace {

/// WebKit paints pages on threads of their web process that draw through the system's GL. Mesa's
/// software rasterizer, which every machine without a GPU driver uses, crashes in those threads;
/// with none, the web process paints on its main thread.
constexpr const char* painting_threads = "WEBKIT_SKIA_GPU_PAINTING_THREADS";

struct Recovery {
    std::string label;
    std::string first_page;
    CrashRecovery rule;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                              : "crashed";
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    // The program ends a web process only when it means to.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto& recovery = *static_cast<Recovery*>(data);
    const auto reload = recovery.rule.ended();
    if (reload == Reload::none) {
        g_printerr("The web process of the window %s %s again before its page had stayed up; "
                   "the page is not loaded again\n",
                   recovery.label.c_str(), reason_text(reason));
        return;
    }
    g_printerr("The web process of the window %s %s; loading its page again\n",
               recovery.label.c_str(), reason_text(reason));
    if (reload == Reload::same_page) {
        webkit_web_view_reload(view);
    } else {
        webkit_web_view_load_uri(view, recovery.first_page.c_str());
    }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& rule = static_cast<Recovery*>(data)->rule;
    if (event == WEBKIT_LOAD_STARTED) rule.load_started();
    if (event == WEBKIT_LOAD_COMMITTED) rule.load_committed();
    if (event == WEBKIT_LOAD_FINISHED) rule.load_finished();
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
    static_cast<Recovery*>(data)->rule.load_failed();
    return FALSE;
}

gboolean on_input(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Recovery*>(data)->rule.input();
    return FALSE; // the page gets the event as ever
}

} // namespace

void prepare_web_processes() {
    // The player's own value stands, whatever it is.
    setenv(painting_threads, "0", 0);
}

void load_again_when_crashed(WebKitWebView* view, std::string label, std::string first_page,
                             AfterCrash after, orvane::Clock& clock) {
    auto* recovery =
        new Recovery{std::move(label), std::move(first_page), CrashRecovery(after, clock)};
    g_object_set_data_full(G_OBJECT(view), "orvane-recovery", recovery,
                           [](gpointer data) { delete static_cast<Recovery*>(data); });
    g_signal_connect(view, "web-process-terminated", to_callback(on_terminated), recovery);
    g_signal_connect(view, "load-changed", to_callback(on_load_changed), recovery);
    g_signal_connect(view, "load-failed", to_callback(on_load_failed), recovery);
    g_signal_connect(view, "button-press-event", to_callback(on_input), recovery);
    g_signal_connect(view, "key-press-event", to_callback(on_input), recovery);
}

} // namespace orvane_desktop::shell
