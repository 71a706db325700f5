#pragma once

// What the shell's own files share of GTK and WebKit; nothing outside shell/ includes this.

#include "shell/shell.hpp"
#include "shell/web_process.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane_desktop::shell {

/// The one answer of a dialog: `give` hands it over, and a dialog that goes away without giving
/// one answers nothing (an empty value), as a cancel would, so that no one waits on it for ever.
template <class Value>
class DialogAnswer {
public:
    using Done = std::function<void(Value)>;

    explicit DialogAnswer(Done done) : done_(std::move(done)) {}
    DialogAnswer(DialogAnswer&& other) noexcept : done_(std::exchange(other.done_, nullptr)) {}
    DialogAnswer& operator=(DialogAnswer&&) = delete;
    ~DialogAnswer() { give(Value()); }

    void give(Value value) noexcept {
        const auto done = std::exchange(done_, nullptr);
        if (!done) return;
        try {
            done(std::move(value));
        } catch (...) {
            // Answering runs inside GTK's signal handlers, which no exception may cross; the
            // answer's receiver reports its own failures.
        }
    }

private:
    Done done_;
};

/// An open file chooser. It answers once: what `read` takes from it when accepted, and nothing
/// when it is cancelled or goes away unanswered, with its parent window or with the shell.
struct OpenChooser {
    GtkFileChooserNative* native;
    std::vector<std::string> (*read)(GtkFileChooser*);
    DialogAnswer<std::vector<std::string>> answer;
    GtkWidget* parent = nullptr;
    gulong parent_gone = 0;

    ~OpenChooser();
};

/// A message dialog on screen: the question it puts and the answer owed to every request that
/// put it. It is owned by the dialog's response handler and goes with the dialog.
struct ShownMessage {
    MessageDialog dialog;
    GtkWidget* parent;
    GtkWidget* widget;
    std::vector<DialogAnswer<std::optional<std::string>>> answers;
    /// The shell's list of the message dialogs on screen, which holds this one while it lives.
    std::vector<ShownMessage*>* shown;

    ~ShownMessage() { std::erase(*shown, this); }
};

struct Shell::Gtk {
    WebKitWebContext* context = nullptr; // the launcher pages' context
    std::map<WebKitWebView*, std::uint64_t> views;
    std::map<std::string, AppIndicator*> trays;
    std::string tray_icon_folder;
    bool sandbox = false;
    std::set<std::unique_ptr<OpenChooser>> choosers;
    std::vector<ShownMessage*> messages;
};

/// A function pointer as GLib's signal callback type (G_CALLBACK, without the macro's trouble
/// with commas in a lambda's body).
template <class Function>
GCallback to_callback(Function function) {
    return reinterpret_cast<GCallback>(function);
}

/// Lets `view` load pages whose certificate chains to the authority in `pem` (a test build's
/// stand-in services).
void trust_test_authority(WebKitWebView* view, const std::filesystem::path& pem);
/// Sends the HTTPS requests of the pages that keep their data in `data` through the proxy that
/// `HTTPS_PROXY` names, as the core's own requests go; without the variable the system's settings
/// stand.
void use_environment_proxy(WebKitWebsiteDataManager* data);

/// Loads the page of `view` (the window `label`, opened on `first_page`) again, so that a new web
/// process starts, once its web process has crashed or exceeded its memory limit, as
/// `CrashRecovery` says over `clock`, and says so on standard error. An end that the program
/// asked for is left alone.
void load_again_when_crashed(WebKitWebView* view, std::string label, std::string first_page,
                             AfterCrash after, orvane::Clock& clock);

/// The GLib error as an `Error`, and frees it.
[[noreturn]] void throw_gerror(const std::string& message, GError* error);

} // namespace orvane_desktop::shell
