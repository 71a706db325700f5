#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// Where a saved sign-in is kept: one secret per account, opaque bytes that the account
/// catalogue writes and reads back.
namespace orvane_core::credentials {

/// The place of one account's secret. Implementations are shared between threads.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// The secret, or nothing when none is saved.
    virtual std::optional<std::string> read() const = 0;
    /// Saves the secret, replacing the one saved before.
    virtual void write(std::string_view secret) const = 0;
    /// Forgets the secret; having none saved is success.
    virtual void remove() const = 0;
};

/// A secret kept in the system's credential vault, never in the data directory. A failure of
/// the vault is told to the player with what happens next; an absent entry is never an error.
class NativeStore : public CredentialStore {
public:
    /// The store of `account_key`'s sign-in for the data directory `data_directory`, given as
    /// the canonical path the launcher uses: each data directory keeps its own sign-ins.
    static NativeStore for_account(const std::filesystem::path& data_directory,
                                   std::string_view account_key);

    std::optional<std::string> read() const override;
    void write(std::string_view secret) const override;
    void remove() const override;

    /// The vault entry's account name: "microsoft-session-{sha256 of the folder}-{key}".
    const std::string& account() const { return account_; }

private:
    explicit NativeStore(std::string account) : account_(std::move(account)) {}
    std::string account_;
};

} // namespace orvane_core::credentials
