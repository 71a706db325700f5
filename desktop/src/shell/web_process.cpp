#include "shell/gtk.hpp"

#include <cstdlib>

namespace orvane_desktop::shell {
namespace {

/// WebKit paints pages on threads of their web process that draw through the system's GL. Mesa's
/// software rasterizer, which every machine without a GPU driver uses, crashes in those threads;
/// with none, the web process paints on its main thread.
constexpr const char* painting_threads = "WEBKIT_SKIA_GPU_PAINTING_THREADS";

/// How many ends of a window's web process in a row, none of them after its page had loaded
/// again, leave the window as it is: a page that takes its process down each time it loads would
/// otherwise start new ones for ever.
constexpr int ends_before_giving_up = 3;

struct Recovery {
    std::string label;
    std::string first_page;
    AfterCrash after;
    /// Ends of the web process since the page last loaded.
    int ends = 0;
    bool load_failed = false;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                              : "crashed";
}

void load_again(WebKitWebView* view, const Recovery& recovery) {
    if (recovery.ends == 1 && recovery.after == AfterCrash::same_page) {
        webkit_web_view_reload(view);
    } else {
        webkit_web_view_load_uri(view, recovery.first_page.c_str());
    }
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    // The program ends a web process only when it means to.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto& recovery = *static_cast<Recovery*>(data);
    ++recovery.ends;
    if (recovery.ends >= ends_before_giving_up) {
        g_printerr("The web process of the window %s %s again before its page had loaded; the "
                   "page is not loaded again\n",
                   recovery.label.c_str(), reason_text(reason));
        return;
    }
    g_printerr("The web process of the window %s %s; loading its page again\n",
               recovery.label.c_str(), reason_text(reason));
    load_again(view, recovery);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    if (event == WEBKIT_LOAD_STARTED) recovery.load_failed = false;
    if (event == WEBKIT_LOAD_FINISHED && !recovery.load_failed) recovery.ends = 0;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
    static_cast<Recovery*>(data)->load_failed = true;
    return FALSE;
}

} // namespace

void prepare_web_processes() {
    // The player's own value stands, whatever it is.
    setenv(painting_threads, "0", 0);
}

void load_again_when_crashed(WebKitWebView* view, std::string label, std::string first_page,
                             AfterCrash after) {
    auto* recovery = new Recovery{std::move(label), std::move(first_page), after};
    g_object_set_data_full(G_OBJECT(view), "orvane-recovery", recovery,
                           [](gpointer data) { delete static_cast<Recovery*>(data); });
    g_signal_connect(view, "web-process-terminated", to_callback(on_terminated), recovery);
    g_signal_connect(view, "load-changed", to_callback(on_load_changed), recovery);
    g_signal_connect(view, "load-failed", to_callback(on_load_failed), recovery);
}

} // namespace orvane_desktop::shell
