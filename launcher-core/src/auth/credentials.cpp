/*
 * Keeps one account's sign-in secret as an entry of the OS credential vault. `for_account` builds
 * the entry's name, and `read`, `write` and `remove` each open that entry anew through `on_entry`,
 * so a store holds no vault handle between calls. `on_entry` turns a vault failure into the
 * sentence that fits the operation that failed.
 */
#include "auth/credentials.hpp"

#include "platform/vault.hpp"
#include "support/digest.hpp"

namespace orvane_core::credentials {

namespace {

using orvane::Error;
using orvane::platform::VaultEntry;
using orvane::platform::VaultError;

constexpr auto cannot_open = "Cannot open the OS credential vault";
constexpr auto cannot_read =
    "Cannot read saved sign-in from the OS credential vault. Sign in with Microsoft for this "
    "session; your existing saved credential has not been changed.";
constexpr auto cannot_write =
    "Cannot save sign-in in the OS credential vault. You can continue with a session-only "
    "sign-in.";
constexpr auto cannot_remove =
    "Cannot remove saved sign-in from the OS credential vault. Allow access to your credential "
    "manager and retry, or remove the saved Project Orvane credential there.";

/// Runs `work` on the opened entry. A failure of the vault becomes `message` alone: the
/// player is told what happens next, and these sentences are the store's only errors.
template <class Work>
decltype(auto) on_entry(const std::string& account, const char* message, Work&& work) {
    const auto entry = [&] {
        try {
            return VaultEntry::open(account);
        } catch (const VaultError&) {
            throw Error(cannot_open);
        }
    }();
    // Opening has its own try block above, so a vault that cannot be opened is told apart from an
    // operation that failed on an open entry. Exceptions other than `VaultError` pass through
    // unchanged.
    try {
        return work(entry);
    } catch (const VaultError&) {
        throw Error(message);
    }
}

} // namespace

NativeStore NativeStore::for_account(const std::filesystem::path& data_directory,
                                     std::string_view account_key) {
    // Hashing gives a name part of fixed length, 64 hex digits, for a path of any length. The
    // digest covers the path's text, so another spelling of the same folder leads to another
    // entry.
    const auto folder = orvane::digest_hex(orvane::DigestKind::sha256, data_directory.native());
    return NativeStore("microsoft-session-" + folder + "-" + std::string(account_key));
}

std::optional<std::string> NativeStore::read() const {
    return on_entry(account_, cannot_read, [](const VaultEntry& entry) { return entry.read(); });
}

void NativeStore::write(std::string_view secret) const {
    on_entry(account_, cannot_write, [&](const VaultEntry& entry) { entry.write(secret); });
}

void NativeStore::remove() const {
    on_entry(account_, cannot_remove, [](const VaultEntry& entry) { entry.remove(); });
}

} // namespace orvane_core::credentials
