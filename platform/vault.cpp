/*
 * Keeps one secret per account in the desktop's Secret Service through libsecret's blocking calls.
 * Each operation asks for the service, builds the same two attributes from the application
 * identifier and the account, and passes any reported error to `check`, which throws it as a
 * `VaultError`. An entry holds only its account name, so no secret is cached between calls.
 */
#include "platform/vault.hpp"

#include "platform/build_settings.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace orvane::platform {

namespace {

constexpr auto content_type = "application/octet-stream";

/// Entries are found by these two attributes alone; the schema name is not matched, so an
/// entry stays readable whatever the program's version.
const SecretSchema* schema() {
    // The null name ends the attribute list. The schema is static because callers keep using the
    // returned pointer after this function ends.
    static const SecretSchema value = {"app.orvane.Credential",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

// This and the next three deleters let `std::unique_ptr` release each C object with its own
// function; it does not call them for a null pointer.
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

/// Throws `VaultError` with the vault's own reason when `error` is set.
void check(std::string_view doing, GError* error) {
    if (error == nullptr) return;
    // Takes ownership first, so the error is freed when the throw leaves, after its message has
    // been copied.
    const std::unique_ptr<GError, GErrorFree> owned(error);
    throw VaultError(std::string(doing) + ": " + owned->message);
}

/// The session's Secret Service with an open transfer session, so secrets cross the bus
/// encrypted. libsecret keeps one per process.
std::unique_ptr<SecretService, ObjectUnref> connect() {
    GError* error = nullptr;
    auto* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    // On failure the call returns null, so throwing before `service` is wrapped leaks nothing.
    check("Could not reach the Secret Service", error);
    return std::unique_ptr<SecretService, ObjectUnref>(service);
}

std::unique_ptr<GHashTable, HashTableUnref> attributes(const std::string& account) {
    // The table frees its keys and values with `g_free`, so everything inserted must be a GLib
    // copy, the literal keys included.
    std::unique_ptr<GHashTable, HashTableUnref> table(
        g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"),
                        g_strndup(build::application_id().data(), build::application_id().size()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account.c_str()));
    return table;
}

} // namespace

VaultEntry VaultEntry::open(std::string account) {
    // The connection is not kept: it is made so that an unreachable vault fails here and not at
    // the first read or write.
    connect();
    return VaultEntry(std::move(account));
}

std::optional<std::string> VaultEntry::read() const {
    const auto service = connect();
    GError* error = nullptr;
    // The temporary attribute table lives until the end of this statement, which covers the whole
    // blocking call.
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_service_lookup_sync(
        service.get(), schema(), attributes(account_).get(), nullptr, &error));
    // Must come before the null test, since a null value means either a failure or no match, and
    // only `error` tells them apart.
    check("Could not read from the Secret Service", error);
    if (!value) return std::nullopt;
    gsize length = 0;
    // The bytes belong to `value` and are copied by length, so zero bytes inside a secret survive.
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::string(bytes, length);
}

void VaultEntry::write(std::string_view secret) const {
    const auto service = connect();
    const std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), content_type));
    // The label is for display in the vault; lookups go by the attributes.
    const auto label = std::string(build::application_id()) + " " + account_;
    GError* error = nullptr;
    secret_service_store_sync(service.get(), schema(), attributes(account_).get(),
                              SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                              &error);
    check("Could not save to the Secret Service", error);
}

void VaultEntry::remove() const {
    const auto service = connect();
    GError* error = nullptr;
    // False without an error means that nothing matched, which is success here.
    secret_service_clear_sync(service.get(), schema(), attributes(account_).get(), nullptr, &error);
    check("Could not remove from the Secret Service", error);
}

} // namespace orvane::platform
