#pragma once

// The account catalogue: the saved accounts ("accounts.json"), each account's preferences
// ("accounts/{key}.json"), and the saved sessions, which live only in the credential vault.

#include "auth/account.hpp"
#include "auth/credentials.hpp"
#include "auth/microsoft.hpp"
#include "auth/sisu.hpp"
#include "auth/wardrobe.hpp"
#include "net/network.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::auth::accounts {

/// Gives the credential store of an account key.
using StoreFor =
    std::function<std::shared_ptr<const credentials::CredentialStore>(const std::string& key)>;

/// The sign-in attempt counter shared with the launcher: only a cancel raises it, and an
/// attempt whose number differs from it is stale.
using AttemptCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

/// The signed-in accounts and the sign-in of a new one. Not thread-safe: the launcher holds it
/// behind its accounts mutex, for one call at a time, and never while the player signs in.
class Accounts {
public:
    /// Opens the catalogue of `data_directory`, each account's session kept in the system's
    /// credential vault. Fails with "Unsupported account catalog", "Duplicate account key" or
    /// "Invalid saved account catalog"; a missing catalogue is an empty one.
    static Accounts open(const std::filesystem::path& data_directory);
    /// The same with the credential stores that `stores` gives.
    static Accounts open(const std::filesystem::path& data_directory, StoreFor stores);

    /// The view of the active account and the list of saved ones.
    AuthView state() const;
    /// Loads the active account's saved session when none is held and renews it when it
    /// expires soon. An unreadable saved session becomes the notice.
    AuthView restore(const Microsoft& microsoft);
    /// Saves the active account's session in the credential vault.
    AuthView remember();
    /// Makes the saved account `uuid` active, renewing its session.
    AuthView select(const Microsoft& microsoft, std::string_view uuid);
    /// Signs the account out and forgets it.
    AuthView remove(std::string_view uuid);
    /// Drops a pending sign-in and removes the active account.
    void sign_out();

    /// Prepares the sign-in of attempt `attempt` and returns the Microsoft sign-in page.
    std::string begin(const Microsoft& microsoft, std::uint64_t attempt);
    /// Completes the pending sign-in from the address the sign-in page was sent to: adds or
    /// replaces the account, remembers it and makes it active.
    AuthView finish(const Microsoft& microsoft, std::string_view redirect, std::uint64_t attempt);
    /// Drops the pending sign-in when it belongs to `attempt`.
    void cancel(std::uint64_t attempt);

    /// The active account with a game token valid for at least two more minutes.
    Account account(const Microsoft& microsoft);
    Account account(const net::Network& network);
    /// The account `key`, renewed likewise; it must still be the same profile.
    Account account_for(const Microsoft& microsoft, std::string_view key);
    Account account_for(const net::Network& network, std::string_view key);

    /// Changes the active account's skin or cape; `uuid` must be the active account.
    AuthView change_wardrobe(const net::Network& network, std::string_view uuid,
                             const wardrobe::WardrobeChange& change);

    /// The key of a saved account whose profile is `account`: only the active one, or any
    /// with `any_account`.
    std::optional<std::string> backend_identity(const orvane::Uuid& account,
                                                bool any_account) const;

    /// The position of the active account in the list of saved accounts.
    std::optional<std::size_t> selected() const;
    /// The profile id of every saved account, in list order; nothing where none is known.
    std::vector<std::optional<std::string>> profile_ids() const;
    const AttemptCounter& sign_in_attempt() const { return attempt_; }

private:
    struct Preferences;
    struct Entry;
    struct Pending;

    Accounts(std::filesystem::path root, StoreFor stores);

    Entry* find(std::string_view key);
    std::size_t index_of(std::string_view uuid);
    bool ensure_session(Entry& entry, const Microsoft& microsoft, const char* different_account);
    void load_saved_session(Entry& entry, const Microsoft& microsoft);
    void renew(Entry& entry, const Microsoft& microsoft, const char* different_account);
    void forget_rejected(Entry& entry);
    void keep_refresh_token(const Entry& entry);
    Account signed_in(const Entry& entry) const;
    void save_catalog();
    void save_catalog_or_notice();
    void save_preferences(const Entry& entry) const;
    void save_preferences_or_notice(const Entry& entry);

    std::filesystem::path root_;
    StoreFor stores_;
    std::vector<Entry> entries_;
    std::optional<std::string> active_;
    std::unique_ptr<Pending> pending_;
    std::optional<std::string> notice_;
    AttemptCounter attempt_;

public:
    ~Accounts();
    Accounts(Accounts&&) noexcept;
    Accounts& operator=(Accounts&&) noexcept;
};

} // namespace orvane_core::auth::accounts
