// The reference of the start-up measurement: an empty WebKitGTK window of the launcher's size,
// with nothing of the launcher's. Prints, once its page has drawn its first frame, the wall
// clock in milliseconds since the epoch, and exits.
// (The launcher's interface is measured at the same point: the frame its start-up code asks for.)
//
//     empty_window

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr int width = 1216;
constexpr int height = 668;

// The page reports its first frame by leaving for an address that the window never loads.
constexpr const char* page = R"(<!doctype html><html><body><script>
  requestAnimationFrame(() => {
    location.href = "about:blank#" + (performance.timeOrigin + performance.now());
  });
</script></body></html>)";

gboolean on_decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                   gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* mark = g_str_has_prefix(address, "about:blank#") ? address + 12 : nullptr;
    if (!mark) return FALSE;
    std::printf("%s\n", mark);
    std::fflush(stdout);
    webkit_policy_decision_ignore(decision);
    gtk_main_quit();
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    auto* view = webkit_web_view_new();
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "app://localhost/");
    gtk_main();
    return 0;
}
