#pragma once

#include "shell/app_files.hpp"
#include "shell/call.hpp"
#include "shell/states.hpp"
#include "support/time.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The only code that sees GTK and WebKit. Every function here runs on the main thread unless
// its comment says otherwise.

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvane_desktop::shell {

/// The origin of the launcher's own pages.
inline constexpr std::string_view app_origin = "app://localhost";
/// True for the application origin itself and every address below it.
bool is_app_address(std::string_view address);

/// Sets what WebKit's web processes read from the environment, where the player has not set it
/// already. Call it first, before any other thread runs and before WebKit starts.
void prepare_web_processes();

/// The user's folder for application data (`$XDG_DATA_HOME`); empty when unknown.
std::filesystem::path user_data_directory();

/// What a window is built from.
struct WindowConfig {
    std::string label;
    /// A page of the front end ("index.html?logInstance=…"), or an absolute external address.
    std::string url;
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool center = false;
    bool resizable = true;
    bool focused = true;
};

/// A platform operation allowed to windows whose label matches one of `windows` ("logs-*").
struct Grant {
    std::string command;
    std::vector<std::string> windows;
    /// For the opener: the address schemes it may open ("https"); empty allows none.
    std::vector<std::string> schemes;
};

/// A window's event, as its hooks see it.
enum class WindowEvent { resized, scale_changed, close_requested, destroyed };

/// The hooks of a window that shows an outside page (the sign-in window). It gets its own
/// ephemeral web context: no bridge, no scheme of the application, no event.
struct ForeignPage {
    /// Asked before each navigation of the main frame; false refuses it.
    std::function<bool(std::string_view address)> allow_navigation;
    /// Trust, in the end-to-end test program only, this certificate authority (PEM file).
    std::optional<std::filesystem::path> test_authority;
};

class Shell;

/// A window of the application. Handles are owned by the shell; hold a `WindowRef` across
/// threads or time.
class Window {
public:
    const std::string& label() const { return label_; }
    std::uint64_t serial() const { return serial_; }
    bool launcher_page() const { return launcher_page_; }

    bool minimized() const;
    bool maximized() const;
    bool fullscreen() const;
    /// Inner size in logical pixels.
    std::pair<double, double> inner_size() const;

    void minimize();
    void unminimize();
    void show();
    void toggle_maximize();
    void close();   // as the user's close button
    void destroy(); // without asking
    void focus();
    /// Moves the window with the pointer while its primary button stays down, from the press
    /// that asked for it; nothing happens once the button is up.
    void start_dragging();
    void set_title(const std::string& title);

    /// Adds a hook called for each event of this window.
    void on_event(std::function<void(WindowEvent)> hook);

    /// Runs `script` in the page (the launcher's own pages only).
    void run_script(const std::string& script);

    /// Calls `done` once the page that this window is loading has set the user-timing mark
    /// `mark`, with the wall-clock time of the mark in milliseconds since the epoch. Nothing is
    /// called when the page fails to load or the window goes first.
    void when_marked(const std::string& mark, std::function<void(double)> done);

private:
    friend class Shell;
    Window(Shell& shell, std::string label, std::uint64_t serial, bool launcher_page);
    void emit(WindowEvent event);

    Shell& shell_;
    std::string label_;
    std::uint64_t serial_;
    bool launcher_page_;
    /// What the bridge of a launcher page sends with each call; empty for other pages.
    std::string bridge_token_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::vector<std::function<void(WindowEvent)>> hooks_;
    std::optional<std::pair<int, int>> last_size_;
    /// The server time of the latest primary press in the page, which a move starts from.
    std::optional<std::uint32_t> last_press_time_;
};

/// A window found again by its serial; empty once it is gone.
struct WindowRef {
    std::uint64_t serial = 0;
};

/// A question put in a message dialog.
struct MessageDialog {
    enum class Kind { info, warning, error } kind = Kind::info;
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // the first is the confirming one

    bool operator==(const MessageDialog&) const = default;
};

/// A choice of one folder, or of one file or several.
struct OpenDialog {
    /// The chooser's title; the application's name when absent.
    std::optional<std::string> title;
    bool directory = false;
    bool multiple = false;
    struct Filter {
        std::string name;
        std::vector<std::string> extensions;
    };
    std::vector<Filter> filters;
};

/// A choice of where to save one file.
struct SaveDialog {
    /// The name the dialog offers first.
    std::string file_name;
    std::vector<OpenDialog::Filter> filters;
};

/// One entry of a tray menu: a text item, or a separator when `id` is empty.
struct MenuItem {
    std::string id;
    std::string text;
};

/// A request on one of the application's own schemes.
struct SchemeRequest {
    /// The address's path, as sent ("/…").
    std::string path;
    /// The address's query, without "?"; empty when it has none.
    std::string query;
};

/// A scheme's answer. `content_type` is sent first when given, then `headers` in order.
struct SchemeResponse {
    int status = 200;
    std::optional<std::string> content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// Answers one scheme request, once, from any thread; an answer for a window that is gone is
/// dropped.
using SchemeResponder = std::function<void(SchemeResponse)>;
/// Receives a scheme request on the main thread; it must return at once and answer later.
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

/// How the shell is set up.
struct ShellOptions {
    std::string product_name;
    std::string identifier;
    /// Where the launcher windows keep their web storage.
    std::filesystem::path storage;
    AppFiles files;
    std::vector<Grant> grants;
    /// 32 × 32 RGBA pixels of the window icon; empty for none.
    std::string icon;
    /// The end-to-end test program lets WebDriver drive the launcher windows.
    bool allow_automation = false;
    /// The end-to-end test program over the stand-in services: the pages' pictures come from
    /// them, under certificates of the test authority that WebKit can be told to trust only for
    /// whole pages, so the launcher windows take any certificate.
    bool accept_any_certificate = false;
    /// Tells whether a page stayed up long enough after it loaded to count as survived when its
    /// web process ends.
    orvane::Clock* clock = &orvane::system_clock();
};

/// The application: its event loop, windows, schemes, bridge, dialogs, tray and opener.
class Shell {
public:
    explicit Shell(ShellOptions options);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    /// Runs the event loop until `exit`; returns the exit code that was asked for.
    int run(std::function<void()> ready);
    /// Asks the application to end with `code`: `on_exit` runs, then the loop ends. Any thread.
    void exit(int code);
    /// Runs `work` on the main thread; false when the event loop is gone. Any thread.
    bool post(std::function<void()> work);
    /// Runs `work` on the main thread; fails with the reason when the event loop cannot take
    /// it: it has not started yet, or "The launcher is closing". Any thread.
    void schedule(std::function<void()> work);
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
    /// Once the event loop has ended: closes every window, chooser and tray icon, so that no work
    /// waits for one any more, and runs the work posted to the main thread until `settled` holds
    /// or `limit` has passed; whether it held. `settled` may itself wait a moment.
    bool wind_down(const std::function<bool()>& settled, std::chrono::milliseconds limit);
    /// Runs `work` on the main thread and waits for it; its error is rethrown here. Fails with
    /// "The launcher is closing" when the event loop is gone. Any thread.
    void run_on_main(const std::function<void()>& work);

    States& states() { return states_; }
    const std::string& product_name() const { return options_.product_name; }

    // ---- Windows ----
    /// Builds a launcher window (the application's own page, with the bridge). From another
    /// thread the build runs on the main thread and this waits for it.
    Window& build(const WindowConfig& config);
    /// Builds a window on an outside page, without any bridge.
    Window& build_foreign(const WindowConfig& config, ForeignPage page);
    Window* find(std::string_view label);
    Window* find(WindowRef ref);
    std::vector<std::string> labels() const;
    /// The work area (its size less the desktop's panels), in logical pixels, of the monitor a
    /// new window opens on: the primary one, or where the desktop names none, the one under a
    /// window of the application, else the first; nothing when there is no monitor.
    std::optional<std::pair<double, double>> primary_monitor() const;

    /// Sends `{"event": name, "payload": payload}` to the launcher pages of every window that
    /// may use the bridge. Any thread.
    void emit(const std::string& event, const orvane::json::Value& payload);
    /// Sends one message of a page's channel to the window that opened it. Any thread.
    void send_channel(WindowRef window, std::uint64_t channel, std::uint64_t index,
                      const orvane::json::Value& message);

    // ---- Bridge ----
    /// Where calls of the launcher pages go; platform operations ("shell.…") are the shell's.
    void set_dispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }
    /// True when the label belongs to a window whose page may use the bridge.
    static bool bridge_window(std::string_view label);

    /// Serves the scheme `name` ("screenshot") to the launcher pages, as a secure scheme.
    /// Register it before the windows are built.
    void add_scheme(const std::string& name, SchemeHandler handler);

    // ---- Run events ----
    /// The last window was closed; answer true to keep the process running.
    std::function<bool()> on_last_window_closed;
    std::function<void(const std::string& label)> on_window_destroyed;
    std::function<void(const std::string& id)> on_menu;
    /// Once, before the loop ends.
    std::function<void()> on_exit;

    // ---- Dialogs, opener, tray ----
    /// Shows a message dialog, attached to `parent` when given; `done` receives the button
    /// pressed, or nothing when the dialog was closed otherwise. The same question asked again
    /// while its dialog is still shown brings that dialog back, and its answer goes to both.
    void message_dialog(const MessageDialog& dialog, Window* parent,
                        std::function<void(std::optional<std::string>)> done);
    /// Asks for a folder or files; `done` receives the chosen paths (at most one unless
    /// `dialog.multiple`), none when cancelled.
    void open_dialog(const OpenDialog& dialog, Window* parent,
                     std::function<void(std::vector<std::string>)> done);
    /// Asks where to save a file; `done` receives the chosen location as a URI, or nothing when
    /// cancelled.
    void save_dialog(const SaveDialog& dialog, Window* parent,
                     std::function<void(std::optional<std::string>)> done);
    /// True when the window labelled `label` holds the grant for `command`.
    bool allowed(std::string_view command, std::string_view label) const {
        return granted(command, label) != nullptr;
    }
    /// Opens an address or a file with the system. Throws when it cannot. Any thread: the
    /// system reads the file's type and may wait on other processes meanwhile.
    void open_with_system(const std::string& uri);
    /// Opens a file or folder with its default application. Throws when it cannot. Any thread.
    void open_path(const std::filesystem::path& path);
    /// Shows a tray icon with a menu; throws when the system has no tray.
    void install_tray(const std::string& id, const std::string& tooltip,
                      const std::vector<MenuItem>& menu);
    void remove_tray(const std::string& id);

private:
    friend class Window;
    struct Gtk;

    /// Builds the window around `view`, still hidden.
    Window& add_window(const WindowConfig& config, WebKitWebView* view, bool launcher_page);
    static void relay_window_events(GtkWidget* widget, Window& window);
    void keep_on_launcher_pages(const Window& window, WebKitWebView* view);
    void present(Window& window, const WindowConfig& config);
    void window_gone(std::uint64_t serial);
    void serve_app(WebKitURISchemeRequest* request);
    /// The window whose view made the request; none once it is gone.
    Window* requesting_window(WebKitURISchemeRequest* request);
    void serve_ipc(WebKitURISchemeRequest* request);
    /// The reply of a bridge call, answering `request` while the window `serial` exists.
    Reply deferred_reply(WebKitURISchemeRequest* request, std::uint64_t serial);
    void serve_custom(WebKitURISchemeRequest* request, const SchemeHandler& handler);
    void run_platform(Call call, Window& window);
    const Grant* granted(std::string_view command, std::string_view label) const;
    void finish_exit();
    /// Everything the player sees goes: choosers and message dialogs (answering nothing), windows
    /// and tray icons.
    void close_all();
    template <class Work>
    decltype(auto) on_main(Work&& work);

    ShellOptions options_;
    States states_;
    Dispatch dispatch_;
    std::thread::id main_thread_;
    std::unique_ptr<Gtk> gtk_;
    std::map<std::uint64_t, std::unique_ptr<Window>> windows_;
    std::map<std::string, std::unique_ptr<SchemeHandler>> schemes_;
    std::uint64_t next_serial_ = 1;
    std::optional<int> exit_code_;
    bool exiting_ = false;
};

} // namespace orvane_desktop::shell
