/*
 * Runs a desktop launcher's GTK main loop and owns its top-level windows, each holding one WebKit
 * view. Work from other threads reaches GTK through `post`, which refuses it unless the loop runs,
 * through `schedule`, which throws instead, or through `on_main`, which also waits for the result.
 * Launcher pages share one web context with the `app` and `ipc` schemes, while a foreign page gets
 * a separate ephemeral context. `windows_` is keyed by serial and shrinks in `window_gone`, which
 * GTK's "destroy" signal reaches; when it empties, the loop normally ends. `run` must be under way
 * before work can be posted, and the destructor drains leftover work before it closes the windows.
 */
#include "shell/shell.hpp"

#include "shell/bridge_script.hpp"
#include "shell/gtk.hpp"
#include "shell/monitors.hpp"
#include "support/error.hpp"
#include "support/url.hpp"
#include "support/uuid.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

namespace orvane_desktop::shell {
namespace {

/// The event loop is global to the process, as is GTK's main context.
enum class Loop { not_started, running, ended };
// Written only by `run` and read by `post` and `schedule` from other threads, hence atomic.
std::atomic<Loop> loop = Loop::not_started;

gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Removing the source makes the work run once; GLib then calls `free_posted` to delete it.
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

/// Whether the system lets WebKit confine its web processes: the sandbox needs bubblewrap and
/// the right to make namespaces, which containers often withhold.
bool sandbox_available() {
    // WebKit's sandbox starts both programs, so lacking either one rules it out before the probe
    // is tried.
    g_autofree char* bwrap = g_find_program_in_path("bwrap");
    g_autofree char* proxy = g_find_program_in_path("xdg-dbus-proxy");
    if (!bwrap || !proxy) return false;
    // Runs `true` with the root bound read-only in fresh namespaces. If the system refuses to make
    // them, bwrap exits with an error and the answer is no.
    const char* probe[] = {bwrap, "--ro-bind", "/", "/", "--unshare-all", "true", nullptr};
    int status = 0;
    if (!g_spawn_sync(nullptr, const_cast<char**>(probe), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr)) {
        return false;
    }
    // True only for a normal exit with status 0; a signal or any other code counts as no sandbox.
    return g_spawn_check_wait_status(status, nullptr);
}

/// The loopback video page, the one outside address that a launcher page frames (its policy
/// allows no other frame).
bool is_video_frame(std::string_view address) {
    const auto url = orvane::parse_url(address);
    return url && url->scheme == "http" && url->host == "127.0.0.1" &&
           url->path.starts_with("/youtube/");
}

// An address that does not parse yields an empty scheme, which matches none of the link schemes in
// `keep_on_launcher_pages`.
std::string scheme_of(std::string_view address) {
    const auto url = orvane::parse_url(address);
    return url ? url->scheme : std::string();
}

// A trailing `*` makes the rest a prefix: `logs-*` matches `logs-7` and also `logs-`, while `main`
// matches only `main`. A star anywhere else is an ordinary character.
bool matches(std::string_view pattern, std::string_view label) {
    if (pattern.ends_with('*')) return label.starts_with(pattern.substr(0, pattern.size() - 1));
    return pattern == label;
}

} // namespace

// The character after the origin must be a slash, so an address whose host merely begins like the
// origin's is refused. Reading that character stays in range: an address that starts with the
// origin without equalling it is longer.
bool is_app_address(std::string_view address) {
    return address == app_origin ||
           (address.starts_with(app_origin) && address[app_origin.size()] == '/');
}

// Takes ownership of `error`, which may be null. The text is copied before the error is freed,
// then travels as the nested cause of the thrown error.
[[noreturn]] void throw_gerror(const std::string& message, GError* error) {
    const std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw orvane::Error(message, std::make_exception_ptr(orvane::Error(reason)));
}

// ---- The shell ----

Shell::Shell(ShellOptions options)
    : options_(std::move(options)), main_thread_(std::this_thread::get_id()),
      gtk_(std::make_unique<Gtk>()) {
    // The probe starts a process: it runs while GTK and WebKit set up.
    auto sandbox = std::async(std::launch::async, sandbox_available);
    // When this throws, the future from `std::async` still waits in its destructor for the probe
    // to finish.
    if (!gtk_init_check(nullptr, nullptr)) throw orvane::Error("No display is available");
    static std::once_flag named;
    // GLib expects the application name to be set once per process, so a later Shell keeps the
    // names given by the first.
    std::call_once(named, [&] {
        g_set_prgname(options_.identifier.c_str());
        g_set_application_name(options_.product_name.c_str());
    });

    const auto storage = options_.storage.string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory",
        (storage + "/cache").c_str(), nullptr);
    use_environment_proxy(data);
    // Applies to the launcher context only; `build_foreign` makes contexts that do not take this
    // setting.
    if (options_.accept_any_certificate) {
        webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
    }
    gtk_->context = webkit_web_context_new_with_website_data_manager(data);
    // The web context keeps its own reference to the data manager.
    g_object_unref(data);
    // Waits for the probe. The answer must be in place before any web process starts, as WebKit
    // does not accept the setting later; it is kept because `build_foreign` applies it to its
    // contexts too.
    gtk_->sandbox = sandbox.get();
    webkit_web_context_set_sandbox_enabled(gtk_->context, gtk_->sandbox);

    auto* security = webkit_web_context_get_security_manager(gtk_->context);
    for (const char* scheme : {"app", "ipc"}) {
        // Secure, so that `ipc` requests from `app` pages are not blocked as mixed content;
        // CORS-enabled, because a request from one scheme to the other is cross-origin.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    // The handlers hold a bare pointer to this Shell, so it must stay at one address for as long
    // as the context can serve requests.
    webkit_web_context_register_uri_scheme(
        gtk_->context, "app",
        [](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<Shell*>(self)->serve_app(request);
        },
        this, nullptr);
    webkit_web_context_register_uri_scheme(
        gtk_->context, "ipc",
        [](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<Shell*>(self)->serve_ipc(request);
        },
        this, nullptr);
    if (options_.allow_automation) {
        webkit_web_context_set_automation_allowed(gtk_->context, TRUE);
        // An automation session is handed the view of the existing "main" window instead of a new
        // one, or null when there is no such window. That view must have been built with
        // automation allowed, which `build` passes on to `launcher_view`.
        g_signal_connect(
            gtk_->context, "automation-started",
            to_callback(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                g_signal_connect(
                    session, "create-web-view",
                    to_callback(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                        auto* main = static_cast<Shell*>(shell)->find("main");
                        return main ? main->view_ : nullptr;
                    }),
                    self);
            }),
            this);
    }
}

Shell::~Shell() {
    // Set before anything is torn down, so that `window_gone` skips the callbacks and does not try
    // to quit the loop again.
    exiting_ = true;
    gtk_->choosers.clear(); // each answers nothing
    // Work posted while the loop was ending still refers to this shell: run it now.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // Comes after the drain, so leftover work still finds its windows, and before the context is
    // released. After `wind_down` it finds nothing left to close.
    close_all();
    g_object_unref(gtk_->context);
}

void Shell::close_all() {
    // Also turns later calls of `exit` into no-ops. The loops below take one entry at a time until
    // none is left, so they depend on each destruction removing its own entry; for windows,
    // `window_gone` does that.
    exiting_ = true;
    gtk_->choosers.clear();
    while (!gtk_->messages.empty()) gtk_widget_destroy(gtk_->messages.back()->widget);
    while (!windows_.empty()) windows_.begin()->second->destroy();
    for (auto& [id, tray] : gtk_->trays) g_object_unref(tray);
    gtk_->trays.clear();
}

// Returns true once `settled` holds and false when the limit passes first. With the loop ended
// `post` takes nothing new, so only work queued earlier can still run here.
bool Shell::wind_down(const std::function<bool()>& settled, std::chrono::milliseconds limit) {
    close_all();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Work posted before the loop ended, which a command may be waiting for.
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        // Tested before the deadline, so work that finishes in the last pass still counts, and
        // `settled` is asked at least once even with a limit of zero.
        if (settled()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

int Shell::run(std::function<void()> ready) {
    // Must precede the `post` below, which refuses work in any other state.
    loop = Loop::running;
    post(std::move(ready));
    gtk_main();
    loop = Loop::ended;
    // Zero when the loop ended without `exit` having recorded a code.
    return exit_code_.value_or(0);
}

// Returns false, dropping the work, when the loop is not running. On the thread that owns the main
// context GLib runs the work at once, inside this call, so a caller there must be ready for its
// effects before `post` returns.
bool Shell::post(std::function<void()> work) {
    if (loop != Loop::running) return false;
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted,
                               new std::function<void()>(std::move(work)), free_posted);
    return true;
}

void Shell::schedule(std::function<void()> work) {
    const auto state = loop.load();
    // The loop may end between the two checks. `post` then refuses, and since `state` still says
    // running, the error rightly reports closing and not a loop that has yet to start.
    if (state == Loop::running && post(std::move(work))) return;
    throw orvane::Error(state == Loop::not_started ? "The event loop has not started yet"
                                                   : "The launcher is closing");
}

// The first call decides the code: after `exit(3)`, an `exit(0)` changes nothing. Calls from other
// threads are passed to the main thread, so `exiting_` and `exit_code_` are set there.
void Shell::exit(int code) {
    if (!on_main_thread()) {
        post([this, code] { exit(code); });
        return;
    }
    if (exiting_) return;
    // Set before `on_exit` runs, so a window closed or an `exit` called from that callback does
    // not start a second exit.
    exiting_ = true;
    exit_code_ = code;
    finish_exit();
}

void Shell::finish_exit() {
    if (on_exit) on_exit();
    gtk_main_quit();
}

template <class Work>
decltype(auto) Shell::on_main(Work&& work) {
    // Waiting here on the main thread would block the very loop that has to run the work, so it
    // runs directly.
    if (on_main_thread()) return work();
    using Result = decltype(work());
    // Only the posted work holds the task: work dropped without running breaks the wait.
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    // The future is taken before the task is posted. The task sits in a shared pointer because
    // `std::function` needs a copyable callable and a packaged task can only be moved.
    auto result = task->get_future();
    schedule([task] { (*task)(); });
    try {
        // Hands back the work's result, or rethrows in the calling thread what the work threw on
        // the main thread.
        return result.get();
    } catch (const std::future_error& error) {
        if (error.code() != std::future_errc::broken_promise) throw;
        throw orvane::Error("The launcher is closing");
    }
}

// Labels whose pages receive the events of `Shell::emit`: `main` and, for example, `logs-3`, but
// not `logs`.
bool Shell::bridge_window(std::string_view label) {
    return label == "main" || label.starts_with("logs-");
}

// The first grant that fits both command and label wins, so the schemes of a later fitting grant
// have no effect. The pointer leads into `options_.grants` and is null when nothing fits.
const Grant* Shell::granted(std::string_view command, std::string_view label) const {
    for (const auto& grant : options_.grants) {
        if (grant.command != command) continue;
        for (const auto& pattern : grant.windows) {
            if (matches(pattern, label)) return &grant;
        }
    }
    return nullptr;
}

// ---- Windows ----

namespace {

// Data for a "decide-policy" handler, deleted with the signal connection. It names the window by
// serial, not by pointer, because a decision may arrive after the window has left `windows_`.
struct Policy {
    Shell* shell;
    std::uint64_t serial;
    ForeignPage foreign; // empty for launcher pages
};

// Accepts the primary button without Alt or Meta. A navigation that a script starts without a
// click reports no button and so fails.
bool opens_outside(WebKitNavigationAction* action) {
    const auto modifiers = webkit_navigation_action_get_modifiers(action);
    return webkit_navigation_action_get_mouse_button(action) == 1 &&
           !(modifiers & (GDK_MOD1_MASK | GDK_META_MASK));
}

/// A web view for the application's pages, with the bridge, holding `token`, injected into its
/// top frame only.
WebKitWebView* launcher_view(WebKitWebContext* context, bool allow_automation,
                             const std::string& token) {
    auto* content = webkit_user_content_manager_new();
    // The bridge and its token go into the application's own pages only, so a top frame that has
    // moved elsewhere gets neither.
    const char* allow[] = {"app://localhost/*", nullptr};
    auto* script =
        webkit_user_script_new(bridge_script(token).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // These properties can only be given at construction. The view comes back with a floating
    // reference, which `add_window` sinks by placing it in a container or, on failure, by
    // releasing it.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", allow_automation, nullptr));
    g_object_unref(content);
    return view;
}

/// The navigation policy cannot tell frames apart; a main frame that leaves the application's
/// pages all the same (for the video page) is sent back to `home`.
void return_home_on_leaving(WebKitWebView* view, const std::string& home) {
    // The handler owns a heap copy of `home`, freed when the signal is disconnected, because the
    // caller's string is gone by the time pages load.
    g_signal_connect_data(
        view, "load-changed",
        to_callback(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
            const char* address = webkit_web_view_get_uri(view);
            // Only at commit does the view's address name the page that has actually replaced the
            // old one.
            if (event != WEBKIT_LOAD_COMMITTED || !address || is_app_address(address)) return;
            webkit_web_view_stop_loading(view);
            webkit_web_view_load_uri(view, static_cast<std::string*>(data)->c_str());
        }),
        new std::string(home),
        [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
}

/// Title, size limits, position and icon of a new top-level window.
void style_window(GtkWindow* window, const WindowConfig& config, const std::string& icon) {
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, toolkit_pixels(config.width),
                                toolkit_pixels(config.height));
    // One limit is enough to set the hints, and the other then falls back to 1: with only
    // `min_width` given, the height stays practically free.
    if (config.min_width || config.min_height) {
        GdkGeometry hints{};
        hints.min_width = toolkit_pixels(config.min_width.value_or(1));
        hints.min_height = toolkit_pixels(config.min_height.value_or(1));
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window, config.resizable);
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // The icon must be raw RGBA of 32 by 32 pixels, 4096 bytes, with rows of 32 * 4 = 128 bytes.
    // Data of another size, an empty icon included, leaves the window without one.
    if (icon.size() == 32 * 32 * 4) {
        auto* bytes = g_bytes_new(icon.data(), icon.size());
        auto* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 128);
        gtk_window_set_icon(window, pixbuf);
        g_object_unref(pixbuf);
        g_bytes_unref(bytes);
    }
}

} // namespace

// Gives callers elsewhere a plain function, as the template `on_main` is defined only in this
// source. It blocks until the work is done and passes on its exceptions.
void Shell::run_on_main(const std::function<void()>& work) {
    on_main(work);
}

// Builds on the main thread and blocks other callers until the window exists. A label already in
// use makes `add_window` throw. The policy and load handlers are connected before the first load,
// so that load passes through them too.
Window& Shell::build(const WindowConfig& config) {
    return on_main([&]() -> Window& {
        // A new token for each window: only its top frame's bridge can present it.
        auto token = orvane::to_string(orvane::random_uuid());
        auto* view = launcher_view(gtk_->context, options_.allow_automation, token);
        auto& window = add_window(config, view, true);
        window.bridge_token_ = std::move(token);
        keep_on_launcher_pages(window, view);
        // `config.url` is relative to the origin and needs no leading slash: `index.html` becomes
        // the origin followed by `/index.html`.
        const auto home = std::string(app_origin) + "/" + config.url;
        return_home_on_leaving(view, home);
        load_again_when_crashed(view, config.label, home, AfterCrash::same_page, *options_.clock);
        // The page starts loading before the window maps: its web process starts meanwhile.
        webkit_web_view_load_uri(view, home.c_str());
        present(window, config);
        return window;
    });
}

void Shell::keep_on_launcher_pages(const Window& window, WebKitWebView* view) {
    // Launcher windows stay on the application's pages and never open another window. A link
    // meant for a new browsing context (or clicked with Control or Shift) opens with the system
    // when the window may open that kind of address.
    auto* policy = new Policy{this, window.serial(), {}};
    g_signal_connect_data(
        view, "decide-policy",
        to_callback(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) -> gboolean {
            // Returning FALSE leaves responses to WebKit's default handling; only navigations are
            // judged here.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
            auto* policy = static_cast<Policy*>(data);
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const std::string address =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const auto modifiers = webkit_navigation_action_get_modifiers(action);
            const bool new_context = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                                     (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
            // Frames pass through here as well, which is why the video page and the two `about:`
            // addresses are let through.
            if (!new_context && (is_app_address(address) || is_video_frame(address) ||
                                 address == "about:blank" || address == "about:srcdoc")) {
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            // Everything else is stopped in the view. A plain click on an `https` link does
            // nothing more, as `new_context` is false; with Control held, the same link goes on to
            // the grant check. A Control-click on an `app` page ends here too, since its scheme is
            // not a link scheme.
            webkit_policy_decision_ignore(decision);
            const auto scheme = scheme_of(address);
            auto* window = policy->shell->find(WindowRef{policy->serial});
            const bool link =
                scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
            if (window && link && new_context && opens_outside(action)) {
                // The window needs a grant for the same command name a page would call, and that
                // grant must list the scheme: one listing only `https` does not open a `mailto`
                // link.
                const auto* grant = policy->shell->granted("shell.open_url", window->label());
                if (grant && std::ranges::find(grant->schemes, scheme) != grant->schemes.end()) {
                    // The error is printed here because an exception must not unwind through the C
                    // code that emitted the signal.
                    try {
                        policy->shell->open_with_system(address);
                    } catch (const orvane::Error& error) {
                        g_printerr("%s\n", error.text().c_str());
                    }
                }
            }
            return TRUE;
        }),
        policy, [](gpointer data, GClosure*) { delete static_cast<Policy*>(data); },
        GConnectFlags{});
}

Window& Shell::build_foreign(const WindowConfig& config, ForeignPage page) {
    return on_main([&]() -> Window& {
        // A context of its own: nothing of the application's schemes, storage or cookies, and
        // nothing it stores outlives the window.
        WebKitWebContext* context = webkit_web_context_new_ephemeral();
        webkit_web_context_set_sandbox_enabled(context, gtk_->sandbox);
        use_environment_proxy(webkit_web_context_get_website_data_manager(context));
        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        // The view holds its own reference, so the context lasts as long as the view.
        g_object_unref(context);
        auto& window = add_window(config, view, false);
        // Copied first, because `page` is moved into the policy on the next line.
        const auto authority = page.test_authority;
        auto* policy = new Policy{this, window.serial(), std::move(page)};
        g_signal_connect_data(
            view, "decide-policy",
            to_callback(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                            WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                    // Unlike in launcher windows, a link meant for a new window is dropped without
                    // being offered to the system.
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                auto* policy = static_cast<Policy*>(data);
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* address =
                    webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                // The page's own predicate decides every other navigation, the first load
                // included, so it must accept `config.url`.
                if (policy->foreign.allow_navigation(address)) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }),
            policy, [](gpointer data, GClosure*) { delete static_cast<Policy*>(data); },
            GConnectFlags{});
        // Must come before the load starts, or the first connection would be judged without this
        // authority.
        if (authority) trust_test_authority(view, *authority);
        load_again_when_crashed(view, config.label, config.url, AfterCrash::first_page,
                                *options_.clock);
        webkit_web_view_load_uri(view, config.url.c_str());
        present(window, config);
        return window;
    });
}

/// Turns the GTK window's close request, resizes, scale changes and destruction into the
/// window's own events, and notes the page's presses that a window move starts from.
void Shell::relay_window_events(GtkWidget* widget, Window& window) {
    g_signal_connect(widget, "delete-event",
                     to_callback(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<Window*>(data)->emit(WindowEvent::close_requested);
                         // FALSE lets GTK go on to destroy the window, so listeners learn of the
                         // request but cannot veto it here.
                         return FALSE;
                     }),
                     &window);
    g_signal_connect(
        widget, "configure-event",
        to_callback(+[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
            auto* window = static_cast<Window*>(data);
            const std::pair size{event->width, event->height};
            // GTK sends this event for moves as well. A window dragged about at 800 by 600 keeps
            // the same pair and reports no resize.
            if (window->last_size_ != size) {
                window->last_size_ = size;
                window->emit(WindowEvent::resized);
            }
            return FALSE;
        }),
        &window);
    g_signal_connect(widget, "notify::scale-factor",
                     to_callback(+[](GObject*, GParamSpec*, gpointer data) {
                         static_cast<Window*>(data)->emit(WindowEvent::scale_changed);
                     }),
                     &window);
    g_signal_connect(widget, "destroy", to_callback(+[](GtkWidget*, gpointer data) {
                         auto* window = static_cast<Window*>(data);
                         // `window_gone` takes the window out of `windows_` and frees it before
                         // returning, so `window` must not be used after this call.
                         window->shell_.window_gone(window->serial());
                     }),
                     &window);
    g_signal_connect(window.view_, "button-press-event",
                     to_callback(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                         // A double click also sends an event of another type, which is left out
                         // so that only real presses update the time.
                         if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
                             static_cast<Window*>(data)->last_press_time_ = event->time;
                         return FALSE; // the page gets the press as ever
                     }),
                     &window);
}

Window& Shell::add_window(const WindowConfig& config, WebKitWebView* view, bool launcher_page) {
    if (find(config.label)) {
        // A new view has only a floating reference. Sinking and then dropping it destroys the
        // view, so callers need not clean up when this throws.
        g_object_ref_sink(view);
        g_object_unref(view);
        throw orvane::Error("a window labelled " + config.label + " already exists");
    }
    // The serial tells apart windows that bear the same label one after the other, so an old
    // `WindowRef` does not find the newer one.
    const auto serial = next_serial_++;
    auto owned = std::unique_ptr<Window>(new Window(*this, config.label, serial, launcher_page));
    auto& window = *owned;
    windows_.emplace(serial, std::move(owned));
    gtk_->views.emplace(view, serial);
    window.view_ = view;

    auto* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window.window_ = widget;
    auto* gtk_window = GTK_WINDOW(widget);
    style_window(gtk_window, config, options_.icon);
    // Pop-ups are refused: no page of any window gets a second web view.
    g_signal_connect(view, "create",
                     to_callback(+[](WebKitWebView*, WebKitNavigationAction*,
                                     gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    // The container sinks the view's floating reference; from here on the view lives and dies with
    // the GTK window.
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

    relay_window_events(widget, window);
    return window;
}

void Shell::present(Window& window, const WindowConfig& config) {
    gtk_widget_show_all(window.window_);
    if (config.focused) {
        gtk_window_present(GTK_WINDOW(window.window_));
        gtk_widget_grab_focus(GTK_WIDGET(window.view_));
    }
}

void Shell::window_gone(std::uint64_t serial) {
    const auto found = windows_.find(serial);
    if (found == windows_.end()) return;
    // Taken out of the map before any listener runs, so `find` and `labels` no longer show the
    // window and its label is free again. The local pointer keeps it alive for the calls below.
    auto window = std::move(found->second);
    windows_.erase(found);
    std::erase_if(gtk_->views, [&](const auto& entry) { return entry.second == serial; });
    window->emit(WindowEvent::destroyed);
    // During shutdown the window itself still reports its destruction, but the shell's callbacks
    // and the exit are skipped.
    if (exiting_) return;
    if (on_window_destroyed) on_window_destroyed(window->label());
    // Checked after `on_window_destroyed`, so a window opened by that callback keeps the launcher
    // running. Without an `on_last_window_closed` callback, the last window ends it with code 0.
    if (windows_.empty()) {
        const bool keep = on_last_window_closed && on_last_window_closed();
        if (!keep) exit(0);
    }
}

Window* Shell::find(std::string_view label) {
    for (auto& [serial, window] : windows_) {
        if (window->label() == label) return window.get();
    }
    return nullptr;
}

Window* Shell::find(WindowRef ref) {
    const auto found = windows_.find(ref.serial);
    return found == windows_.end() ? nullptr : found->second.get();
}

std::vector<std::string> Shell::labels() const {
    std::vector<std::string> labels;
    for (const auto& [serial, window] : windows_) labels.push_back(window->label());
    return labels;
}

void Shell::emit(const std::string& event, const orvane::json::Value& payload) {
    orvane::json::Object message;
    message["event"] = event;
    message["payload"] = payload;
    // The message is serialised before posting, so `payload` need not outlive the call. An event
    // `saved` with payload 1 becomes a `receive` call on an object with those two fields; `?.`
    // makes it a no-op in a page that has no bridge.
    const auto script = "window.__ORVANE__?.receive(" + orvane::json::write_value(message) + ")";
    // The result of `post` is ignored: an event sent while the loop is not running is dropped.
    post([this, script] {
        for (auto& [serial, window] : windows_) {
            if (window->launcher_page() && bridge_window(window->label())) {
                window->run_script(script);
            }
        }
    });
}

void Shell::send_channel(WindowRef target, std::uint64_t channel, std::uint64_t index,
                         const orvane::json::Value& message) {
    orvane::json::Object wrapped;
    wrapped["channel"] = channel;
    wrapped["index"] = index;
    wrapped["message"] = message;
    const auto script = "window.__ORVANE__?.receive(" + orvane::json::write_value(wrapped) + ")";
    // The target is looked up when the work runs, not when it is posted. If the window closes in
    // between, the message is dropped, even when a new window has taken its label.
    post([this, target, script] {
        if (auto* window = find(target); window && window->launcher_page()) {
            window->run_script(script);
        }
    });
}

// ---- Schemes ----

} // namespace orvane_desktop::shell
