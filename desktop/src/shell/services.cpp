// Dialogs, the opener, the tray and the platform operations that pages call as "shell.…".

#include "shell/gtk.hpp"
#include "support/error.hpp"
#include "support/url.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace orvane_desktop::shell {

// Runs when the entry is erased from `choosers` or the set itself goes. The parent's "destroy"
// handler comes off first, because its hook points at this object; a zero id means that none was
// connected. Destroying a native dialog hides it but releases no reference, so the one from its
// creation is given back separately.
OpenChooser::~OpenChooser() {
    if (parent_gone) g_signal_handler_disconnect(parent, parent_gone);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
    g_object_unref(native);
}

namespace {

// `info` leaves the switch and shares the last return with a value outside the three kinds.
GtkMessageType message_type(MessageDialog::Kind kind) {
    switch (kind) {
    case MessageDialog::Kind::warning: return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::error: return GTK_MESSAGE_ERROR;
    case MessageDialog::Kind::info: break;
    }
    return GTK_MESSAGE_INFO;
}

/// True when a StatusNotifier host is on the session bus to show tray icons.
bool tray_host_present() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // This blocks the caller, for at most 2000 ms, and a timeout counts as no host. Asking for the
    // reply type "(b)" turns a reply of another shape into an error, so the unpacking below can
    // rely on one boolean.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    // g_variant_get writes a gboolean, which is the size of an int; a C++ bool would be overrun.
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// Reads one named argument of a platform call. A missing key and an explicit null are treated
// alike: the two optional types yield nothing, and other types throw an error that names the key
// and the command. A value of the wrong type throws for the optional types too. The arguments must
// be an object, which `call_arguments` has checked for calls from the bridge.
template <class T>
T argument(const Call& call, std::string_view key) {
    const auto* value = call.args.get_object().if_contains(key);
    if (!value || value->is_null()) {
        if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                      std::is_same_v<T, std::optional<bool>>) {
            return std::nullopt;
        }
        throw orvane::Error("invalid args `" + std::string(key) + "` for command `" + call.name +
                            "`: command " + call.name + " missing required key " +
                            std::string(key));
    }
    try {
        return orvane::json::read<T>(*value);
    } catch (const orvane::json::Invalid& error) {
        throw orvane::Error("invalid args `" + std::string(key) + "` for command `" + call.name +
                            "`: " + error.located());
    }
}

// An absent or null list means no filters, while a list or entry of the wrong shape is refused. An
// entry whose name is missing or not a string keeps an empty name, and one without extensions
// keeps an empty list.
std::vector<OpenDialog::Filter> filters_of(const Call& call) {
    std::vector<OpenDialog::Filter> filters;
    const auto* value = call.args.get_object().if_contains("filters");
    if (!value || value->is_null()) return filters;
    if (!value->is_array()) throw orvane::Error("invalid args `filters`: expected a list");
    for (const auto& item : value->get_array()) {
        if (!item.is_object()) throw orvane::Error("invalid args `filters`: expected objects");
        const auto& object = item.get_object();
        OpenDialog::Filter filter;
        if (const auto* name = object.if_contains("name"); name && name->is_string()) {
            filter.name = name->get_string();
        }
        if (const auto* extensions = object.if_contains("extensions")) {
            filter.extensions = orvane::json::read<std::vector<std::string>>(*extensions);
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

std::string file_uri(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    std::string text = uri;
    g_free(uri);
    g_object_unref(file);
    return text;
}

} // namespace

// Shows a message dialog without blocking; `done` gets the chosen button's text, or nothing. When
// an equal dialog is already on screen for the same parent, no second one opens: the request joins
// the first, which is brought to the front, and one click answers both. The same question under
// another parent gets a dialog of its own.
void Shell::message_dialog(const MessageDialog& dialog, Window* parent,
                           std::function<void(std::optional<std::string>)> done) {
    auto* parent_widget = parent ? parent->window_ : nullptr;
    const auto shown = std::ranges::find_if(gtk_->messages, [&](const ShownMessage* message) {
        return message->dialog == dialog && message->parent == parent_widget;
    });
    if (shown != gtk_->messages.end()) {
        (*shown)->answers.emplace_back(std::move(done));
        gtk_window_present(GTK_WINDOW((*shown)->widget));
        return;
    }
    auto* widget = gtk_message_dialog_new(parent_widget ? GTK_WINDOW(parent_widget) : nullptr,
                                          GTK_DIALOG_DESTROY_WITH_PARENT, message_type(dialog.kind),
                                          GTK_BUTTONS_NONE, "%s", dialog.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s",
                                             dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), options_.product_name.c_str());
    // GTK lays buttons out in the order they are added; the confirming one goes last.
    for (int i = static_cast<int>(dialog.buttons.size()) - 1; i >= 0; --i) {
        // The response id is the button's index, whatever the order of adding. With {"Delete",
        // "Keep"}, "Keep" is added first as 1 and "Delete" last as 0, so a click on "Delete" comes
        // back as `buttons[0]`.
        gtk_dialog_add_button(GTK_DIALOG(widget), dialog.buttons[i].c_str(), i);
    }
    if (!dialog.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);
    // The record is a plain allocation that the signal connection below frees, so a dialog
    // destroyed along with its parent still releases it, and the answers it holds are then given
    // as nothing.
    auto* message = new ShownMessage{dialog, parent_widget, widget, {}, &gtk_->messages};
    message->answers.emplace_back(std::move(done));
    gtk_->messages.push_back(message);
    g_signal_connect_data(
        widget, "response", to_callback(+[](GtkDialog* dialog, gint response, gpointer data) {
            auto* message = static_cast<ShownMessage*>(data);
            const auto& buttons = message->dialog.buttons;
            std::optional<std::string> button;
            // GTK's own responses are negative, such as the one for closing the dialog by its
            // title bar, so they leave `button` empty.
            if (response >= 0 && static_cast<std::size_t>(response) < buttons.size()) {
                button = buttons[static_cast<std::size_t>(response)];
            }
            // Taking the answers out leaves the record none to give when it is deleted. The dialog
            // is gone from the screen before any receiver runs, and each receiver gets its own
            // copy of the choice.
            auto answers = std::move(message->answers);
            gtk_widget_destroy(GTK_WIDGET(dialog));
            for (auto& answer : answers) answer.give(button);
        }),
        message, [](gpointer data, GClosure*) { delete static_cast<ShownMessage*>(data); },
        GConnectFlags{});
    gtk_widget_show_all(widget);
}

namespace {

using Chosen = std::function<void(std::vector<std::string>)>;
using Reader = std::vector<std::string> (*)(GtkFileChooser*);

// Extensions come without their dot: "zip" becomes the pattern "*.zip". The chooser takes over
// each new filter, so nothing is released here.
void add_filters(GtkFileChooserNative* chooser, const std::vector<OpenDialog::Filter>& filters) {
    for (const auto& filter : filters) {
        auto* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), gtk_filter);
    }
}

/// The one text `value` holds, which is freed; none for null.
std::vector<std::string> taken(char* value) {
    // GTK returns null when nothing is selected, or when a file name is asked for and the
    // selection has no local path; both end up as an empty answer, the same as a cancel.
    if (!value) return {};
    std::vector<std::string> texts{value};
    g_free(value);
    return texts;
}

std::vector<std::string> chosen_file(GtkFileChooser* chooser) {
    return taken(gtk_file_chooser_get_filename(chooser));
}

std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
    std::vector<std::string> files;
    GSList* list = gtk_file_chooser_get_filenames(chooser);
    for (auto* item = list; item; item = item->next) {
        files.emplace_back(static_cast<const char*>(item->data));
    }
    // The caller owns both the list and the strings in it, so both are freed once the names are
    // copied.
    g_slist_free_full(list, g_free);
    return files;
}

std::vector<std::string> chosen_uri(GtkFileChooser* chooser) {
    return taken(gtk_file_chooser_get_uri(chooser));
}

/// Shows the chooser; `choosers` holds it until it has answered.
void show_chooser(std::set<std::unique_ptr<OpenChooser>>& choosers, GtkFileChooserNative* chooser,
                  GtkWidget* parent, Reader read, Chosen done) {
    auto open = std::make_unique<OpenChooser>(
        chooser, read, DialogAnswer<std::vector<std::string>>(std::move(done)), parent);
    // What the two signal handlers share. Each handler has its own heap copy, freed with its
    // connection, so neither depends on the other still being connected.
    struct Hook {
        std::set<std::unique_ptr<OpenChooser>>* choosers;
        OpenChooser* open;
        /// Ends the chooser; it answers `chosen`, nothing when that is empty.
        void end(std::vector<std::string> chosen) const {
            // `open` is compared as an address before it is used, so a second end, after the entry
            // was erased, finds nothing and returns.
            const auto found = std::ranges::find_if(
                *choosers, [&](const auto& held) { return held.get() == open; });
            if (found == choosers->end()) return;
            // The answer is moved out first, because erasing the entry destroys the `OpenChooser`,
            // and an answer still inside it would be given as empty. It is given last, when the
            // chooser has left the set, so the receiver may open another one.
            auto answer = std::move(open->answer);
            choosers->erase(found);
            answer.give(std::move(chosen));
        }
    };
    // The address stays good when `open` is moved into the set below, since only the owning
    // pointer moves.
    const Hook hook{&choosers, open.get()};
    g_signal_connect_data(
        chooser, "response",
        to_callback(+[](GtkNativeDialog* native, gint response, gpointer data) {
            const auto& hook = *static_cast<Hook*>(data);
            std::vector<std::string> chosen;
            // The selection has to be read here, while the chooser exists; `end` destroys it.
            if (response == GTK_RESPONSE_ACCEPT) chosen = hook.open->read(GTK_FILE_CHOOSER(native));
            hook.end(std::move(chosen));
        }),
        new Hook(hook), [](gpointer data, GClosure*) { delete static_cast<Hook*>(data); },
        GConnectFlags{});
    if (parent) {
        // The id is kept so that the destructor can take this handler off a parent that outlives
        // the chooser.
        open->parent_gone = g_signal_connect_data(
            parent, "destroy",
            to_callback(+[](GtkWidget*, gpointer data) { static_cast<Hook*>(data)->end({}); }),
            new Hook(hook), [](gpointer data, GClosure*) { delete static_cast<Hook*>(data); },
            GConnectFlags{});
    }
    choosers.insert(std::move(open));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace

void Shell::open_dialog(const OpenDialog& dialog, Window* parent, Chosen done) {
    const auto action =
        dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // A chooser without a title of its own is named after the application, as its message
    // dialogs are.
    const auto& title = dialog.title.value_or(options_.product_name);
    auto* chooser = gtk_file_chooser_native_new(
        title.c_str(), parent ? GTK_WINDOW(parent->window_) : nullptr, action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), dialog.multiple);
    add_filters(chooser, dialog.filters);
    show_chooser(gtk_->choosers, chooser, parent ? parent->window_ : nullptr,
                 dialog.multiple ? chosen_files : chosen_file, std::move(done));
}

// Takes the proposed file name, and passes on the chosen URI, or nothing when the dialog is
// cancelled or goes away. The file itself is not written here.
void Shell::save_dialog(const SaveDialog& dialog, Window* parent,
                        std::function<void(std::optional<std::string>)> done) {
    auto* chooser =
        gtk_file_chooser_native_new(nullptr, parent ? GTK_WINDOW(parent->window_) : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.file_name.c_str());
    add_filters(chooser, dialog.filters);
    show_chooser(gtk_->choosers, chooser, parent ? parent->window_ : nullptr, chosen_uri,
                 [done = std::move(done)](std::vector<std::string> chosen) {
                     done(chosen.empty() ? std::nullopt : std::optional(std::move(chosen.front())));
                 });
}

// Hands the URI to the desktop's default application for it. A failed launch throws, and in
// `run_platform` that becomes a rejection.
void Shell::open_with_system(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        throw_gerror("Could not open " + uri, error);
    }
}

void Shell::open_path(const std::filesystem::path& path) {
    open_with_system(file_uri(path));
}

void Shell::install_tray(const std::string& id, const std::string& tooltip,
                         const std::vector<MenuItem>& menu) {
    // Checked before the old tray is removed, so a failure here leaves an existing one in place.
    // The removal itself is needed because `emplace` does not replace an entry with the same id.
    if (!tray_host_present()) throw orvane::Error("the desktop shows no tray icons");
    remove_tray(id);
    auto* indicator = app_indicator_new(id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // The icon must be 32 by 32 pixels of four bytes, 4096 in all; with data of another size the
    // tray is installed without an image. Each row takes 32 * 4 = 128 bytes, the stride passed
    // below.
    if (options_.icon.size() == 32 * 32 * 4) {
        // The indicator takes an image file: the window icon, written once for this process.
        const auto folder = options_.storage / "tray";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        auto* bytes = g_bytes_new(options_.icon.data(), options_.icon.size());
        auto* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 128);
        gdk_pixbuf_save(icon, (folder / (options_.identifier + ".png")).c_str(), "png", nullptr,
                        nullptr);
        g_object_unref(icon);
        g_bytes_unref(bytes);
        app_indicator_set_icon_theme_path(indicator, folder.c_str());
        // The icon is named without folder or ".png"; the theme path set just before is where the
        // indicator looks it up.
        app_indicator_set_icon_full(indicator, options_.identifier.c_str(), tooltip.c_str());
    }
    app_indicator_set_title(indicator, tooltip.c_str());
    auto* gtk_menu = gtk_menu_new();
    for (const auto& item : menu) {
        GtkWidget* entry = nullptr;
        // An item with an empty id stands for a separator, and its text is ignored.
        if (item.id.empty()) {
            entry = gtk_separator_menu_item_new();
        } else {
            entry = gtk_menu_item_new_with_label(item.text.c_str());
            g_signal_connect_data(
                entry, "activate", to_callback(+[](GtkMenuItem*, gpointer data) {
                    auto* bound = static_cast<std::pair<Shell*, std::string>*>(data);
                    // `on_menu` is looked up at the click, so it may be set after the tray is
                    // installed. The entry holds a bare pointer to the shell, which therefore has
                    // to outlive the menu.
                    if (bound->first->on_menu) bound->first->on_menu(bound->second);
                }),
                new std::pair<Shell*, std::string>(this, item.id),
                [](gpointer data, GClosure*) {
                    delete static_cast<std::pair<Shell*, std::string>*>(data);
                },
                GConnectFlags{});
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), entry);
    }
    gtk_widget_show_all(gtk_menu);
    app_indicator_set_menu(indicator, GTK_MENU(gtk_menu));
    // A new indicator starts out passive, which means hidden, so it is activated once its icon and
    // menu are in place.
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    gtk_->trays.emplace(id, indicator);
}

// An unknown id is ignored, which lets `install_tray` call this without checking. The indicator is
// made passive before its reference is dropped, so that the icon leaves the panel.
void Shell::remove_tray(const std::string& id) {
    const auto found = gtk_->trays.find(id);
    if (found == gtk_->trays.end()) return;
    app_indicator_set_status(found->second, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(found->second);
    gtk_->trays.erase(found);
}

// Runs one "shell." call for `window` and answers it through the reply. Most branches answer
// before returning, but a file dialog answers later, from its own callback. Errors thrown by the
// argument readers or the opener are turned into rejections at the end.
void Shell::run_platform(Call call, Window& window) {
    const auto* grant = granted(call.name, window.label()); // checked by the bridge
    const auto& reply = call.reply;
    try {
        const auto& name = call.name;
        if (name == "shell.open_dialog") {
            const OpenDialog dialog{
                .title = argument<std::optional<std::string>>(call, "title"),
                .directory = argument<std::optional<bool>>(call, "directory").value_or(false),
                .multiple = argument<std::optional<bool>>(call, "multiple").value_or(false),
                .filters = filters_of(call)};
            // Several files are answered as a list, one as its path; a cancelled dialog as null.
            open_dialog(dialog, &window,
                        [reply, multiple = dialog.multiple](std::vector<std::string> chosen) {
                            // The callback holds a copy of the reply, which shares the answer slot
                            // and so outlives `call`. One file chosen with `multiple` set is still
                            // a list, ["/a.txt"]; without it the answer is "/a.txt".
                            if (chosen.empty()) {
                                reply.resolve(nullptr);
                            } else if (multiple) {
                                reply.resolve(orvane::json::to_value(chosen));
                            } else {
                                reply.resolve(boost::json::string(chosen.front()));
                            }
                        });
        } else if (name == "shell.open_url") {
            const auto url = argument<std::string>(call, "url");
            const auto parsed = orvane::parse_url(url);
            // The scheme must be one that the window's grant lists, so an address that does not
            // parse, or whose scheme is not listed, is refused before anything is launched.
            if (!parsed ||
                std::ranges::find(grant->schemes, parsed->scheme) == grant->schemes.end()) {
                throw orvane::Error("Opening " + url + " is not allowed");
            }
            open_with_system(url);
            reply.resolve(nullptr);
        } else if (name == "shell.window_minimize") {
            window.minimize();
            reply.resolve(nullptr);
        } else if (name == "shell.window_toggle_maximize") {
            window.toggle_maximize();
            reply.resolve(nullptr);
        } else if (name == "shell.window_start_dragging") {
            window.start_dragging();
            reply.resolve(nullptr);
        } else if (name == "shell.window_set_title") {
            window.set_title(argument<std::string>(call, "title"));
            reply.resolve(nullptr);
        } else if (name == "shell.window_close") {
            // Answered before closing, because `deferred_reply` finishes an answer only while the
            // window that asked exists.
            reply.resolve(nullptr);
            window.close();
        } else {
            // `serve_ipc` refuses names that are not granted, so a call from there reaches this
            // branch only with a granted name that has no case above.
            reply.reject(boost::json::string("Command " + name + " not found"));
        }
    } catch (const orvane::Error& error) {
        reply.reject(boost::json::string(error.text()));
    }
}

void trust_test_authority(WebKitWebView* view, const std::filesystem::path& pem) {
    struct Trust {
        std::string pem;
    };
    // Returning FALSE leaves the failure to WebKit's usual handling; TRUE says that it was dealt
    // with here. The path is copied into `Trust`, which lives as long as the connection.
    g_signal_connect_data(
        view, "load-failed-with-tls-errors",
        to_callback(+[](WebKitWebView* view, const char* failing, GTlsCertificate* certificate,
                        GTlsCertificateFlags, gpointer data) -> gboolean {
            auto* trust = static_cast<Trust*>(data);
            GError* error = nullptr;
            // The file is read at each failure, not when the handler is connected, so a missing or
            // unreadable one shows up here and the page simply fails to load.
            GTlsDatabase* database = g_tls_file_database_new(trust->pem.c_str(), &error);
            if (!database) {
                g_clear_error(&error);
                return FALSE;
            }
            const auto url = orvane::parse_url(failing);
            auto* identity = url ? g_network_address_new(url->host.c_str(), 443) : nullptr;
            // The identity makes the check cover the host name as well as the chain. Zero flags
            // mean that no problem was found.
            const auto flags = g_tls_database_verify_chain(
                database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
            g_clear_error(&error);
            if (identity) g_object_unref(identity);
            g_object_unref(database);
            if (flags != 0 || !url) return FALSE;
            // The exception covers this certificate for this host and has to be in place before
            // the page is loaded again, or the new load would fail in the same way.
            webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                              certificate, url->host.c_str());
            webkit_web_view_load_uri(view, failing);
            return TRUE;
        }),
        new Trust{pem.string()}, [](gpointer data, GClosure*) { delete static_cast<Trust*>(data); },
        GConnectFlags{});
}

// The upper-case variable wins, and an empty value counts as unset: with HTTPS_PROXY empty and
// https_proxy filled, the second is used. When neither has a value the function returns before
// touching the data manager.
void use_environment_proxy(WebKitWebsiteDataManager* data) {
    const char* proxy = std::getenv("HTTPS_PROXY");
    if (!proxy || !*proxy) proxy = std::getenv("https_proxy");
    if (!proxy || !*proxy) return;
    // No default proxy and no list of exempt hosts are given, so the proxy is set for the "https"
    // scheme alone.
    auto* settings = webkit_network_proxy_settings_new(nullptr, nullptr);
    webkit_network_proxy_settings_add_proxy_for_scheme(settings, "https", proxy);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           settings);
    webkit_network_proxy_settings_free(settings);
}

} // namespace orvane_desktop::shell
