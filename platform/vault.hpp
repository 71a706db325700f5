#pragma once

#include "support/error.hpp"

#include <optional>
#include <string>
#include <string_view>

/// The system's credential vault: the Secret Service of the desktop session (over D-Bus).
/// Secrets never touch a plain file. Each entry is named by the application identifier and an
/// account name; its secret is an opaque byte string.
namespace orvane::platform {

/// A failure of the vault itself, as opposed to an entry that is not there.
class VaultError : public Error {
public:
    using Error::Error;
};

/// One entry of the vault. Every operation blocks until the vault answers; an entry may be
/// used from any thread.
class VaultEntry {
public:
    /// Connects to the vault for the entry (application identifier, `account`). Throws
    /// `VaultError` when there is no vault on the session bus or it cannot be reached.
    static VaultEntry open(std::string account);

    /// The secret, or nothing when the entry does not exist. Throws `VaultError`.
    std::optional<std::string> read() const;
    /// Stores the secret, replacing that of an existing entry. Throws `VaultError`.
    void write(std::string_view secret) const;
    /// Removes the entry; an entry that does not exist is not an error. Throws `VaultError`.
    void remove() const;

    const std::string& account() const { return account_; }

private:
    explicit VaultEntry(std::string account) : account_(std::move(account)) {}
    std::string account_;
};

} // namespace orvane::platform
