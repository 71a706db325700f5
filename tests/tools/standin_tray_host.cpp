// Stands in for the desktop's tray host by owning its bus name on the session bus, so that the
// launcher under test finds a tray.
//
//   standin_tray_host
//
// Prints "ready" once the name is owned and holds it until its standard input closes.

#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr const char* tray_host_name = "org.kde.StatusNotifierWatcher";
constexpr guint32 name_owned = 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER

bool own_name(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", tray_host_name, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        2000, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "could not own %s: %s\n", tray_host_name, error->message);
        g_error_free(error);
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == name_owned;
}

} // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    if (!own_name(bus)) return 1;
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    g_object_unref(bus);
    return 0;
}
