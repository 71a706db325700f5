/*
 * Keeps the signed-in accounts in memory and carries changes to the catalogue, the preference
 * files and the credential vault. Opening reads only the first two; a session is loaded when a
 * call first needs it, through ensure_session, which takes the refresh token from the vault and
 * has renew exchange it for a game token. A new sign-in runs through begin and then finish, tied
 * together by an attempt number that is compared with a shared counter around the network calls,
 * so a cancel in between is noticed. Most failures to save after a sign-in or renewal become
 * notices in the view, so the session stays usable.
 */
#include "auth/accounts.hpp"

#include "auth/failure.hpp"
#include "files/atomic_write.hpp"
#include "files/reading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

namespace orvane_core::auth::accounts {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t schema = 1;
constexpr std::size_t max_recent_skins = 8;
/// A game token that expires sooner than this is renewed before it is handed out.
constexpr auto renewal_margin = 120s;

constexpr auto no_longer_available = "Account is no longer available; add it again";
constexpr auto pending_first = "Finish or cancel adding an account first";
// Passed to renew as the text for a profile that does not match the entry's key; account_for
// passes changed_during_install instead.
constexpr auto different_account =
    "Saved sign-in belongs to a different account; add this account again";
constexpr auto changed_during_install = "Account changed during installation; launch again";
constexpr auto cancelled = "Sign-in was cancelled";
constexpr auto no_profile = "Microsoft did not return a Minecraft profile";
constexpr auto sign_in_first = "Sign in before launching Minecraft";
// Also serves as a marker: save_catalog compares notice_ with this text to know whether a
// successful write may clear it.
constexpr auto catalog_not_saved = "Signed in, but the account list could not be saved. Check "
                                   "that the launcher data folder is writable.";
constexpr auto session_not_saved =
    "Signed in for this session. Sign-in could not be saved in secure storage. Retry saving to "
    "stay signed in after restarting.";
constexpr auto unsupported_session =
    "Saved sign-in is unsupported. Remove saved sign-in and sign in again.";

/// One account in "accounts.json".
struct SavedAccount {
    std::string key;
    std::optional<AccountView> profile;
    bool remembered = false;
};
BOOST_DESCRIBE_STRUCT(SavedAccount, (), (key, profile, remembered))

/// "accounts.json".
struct Catalog {
    std::uint32_t schema = 0;
    std::optional<std::string> active;
    std::vector<SavedAccount> accounts;
};
BOOST_DESCRIBE_STRUCT(Catalog, (), (schema, active, accounts))

/// "accounts/{key}.json".
struct SavedPreferences {
    bool remember = false;
    std::vector<SkinView> recent_skins;
};
BOOST_DESCRIBE_STRUCT(SavedPreferences, (), (remember, recent_skins))

/// What the credential vault keeps of a session: only the refresh token.
struct SavedSession {
    // Checked on loading together with client_id; a mismatch in either makes the saved session
    // unsupported.
    std::uint32_t schema = 0;
    std::string client_id;
    std::string refresh_token;
};
BOOST_DESCRIBE_STRUCT(SavedSession, (), (schema, client_id, refresh_token))

/// The credential store of a sign-in in progress: it has no account yet, so it keeps nothing.
class PendingStore final : public credentials::CredentialStore {
public:
    std::optional<std::string> read() const override {
        throw Error("Pending sign-in cannot access saved credentials");
    }
    void write(std::string_view) const override {
        throw Error("Pending sign-in cannot save credentials");
    }
    void remove() const override { throw Error("Pending sign-in cannot remove credentials"); }
};

fs::path catalog_path(const fs::path& root) {
    return root / "accounts.json";
}

fs::path preferences_path(const fs::path& root, const std::string& key) {
    return root / "accounts" / (key + ".json");
}

/// Keys name files, so only the canonical UUID text that the launcher writes is accepted.
bool is_key(const std::string& key) {
    // The key must survive a round trip through account_key unchanged. An upper-case or
    // unhyphenated UUID comes back in another form and is refused, and a text such as "../x" is no
    // UUID at all, so it never becomes part of a path.
    return account_key(key) == key;
}

Catalog read_catalog(const fs::path& file) {
    const auto value = orvane::with_context("Invalid saved account catalog", [&] {
        const auto text = store::read_if_exists(file);
        return text ? std::optional(json::parse_value(*text)) : std::nullopt;
    });
    // No file means a first run: an empty catalogue with the current schema, not an error.
    if (!value) return {.schema = schema, .active = {}, .accounts = {}};
    const auto* version = json::find(*value, {"schema"});
    // The version is checked before the rest is converted, so a catalogue with another layout is
    // reported as unsupported rather than invalid. A version that is not an integer, such as "1"
    // in quotes, counts as missing and is refused as well.
    if (version && !(version->is_uint64() || version->is_int64())) version = nullptr;
    if (!version || version->to_number<std::int64_t>() != schema) {
        throw Error("Unsupported account catalog");
    }
    return orvane::with_context("Invalid saved account catalog",
                                [&] { return json::from_value<Catalog>(*value); });
}

SavedPreferences read_preferences(const fs::path& file) {
    try {
        const auto text = store::read_if_exists(file);
        if (text) return json::parse<SavedPreferences>(*text);
    } catch (const std::exception& error) {
        // Unlike a broken catalogue, broken preferences do not stop the accounts from opening: the
        // problem is logged and the defaults apply, with remember off and no recent skins.
        std::cerr << "Could not read account preferences " << file.filename().string() << ": "
                  << error.what() << "\n";
    }
    return {};
}

} // namespace

struct Accounts::Preferences {
    bool remember = false;
    // Newest first, without repeated addresses once change_wardrobe has added a skin, and then at
    // most max_recent_skins long.
    std::vector<SkinView> recent_skins;
};

struct Accounts::Entry {
    // The canonical UUID text, unique in entries_; it names the preferences file and selects the
    // credential store.
    std::string key;
    std::optional<AccountView> profile;
    /// Its session is saved in the credential vault.
    bool remembered = false;
    Preferences preferences;
    std::shared_ptr<const credentials::CredentialStore> store;
    /// The session of this run; a session loaded from the vault has no game token yet.
    std::optional<sisu::Session> session;
    // Shown by state() only while this account is active and no list-wide notice_ takes its place.
    std::optional<std::string> notice;
};

struct Accounts::Pending {
    // Must equal both the number given to finish and the shared counter for the sign-in to
    // complete.
    std::uint64_t attempt = 0;
    sisu::PendingSignIn sign_in;
    std::shared_ptr<const credentials::CredentialStore> store;
};

Accounts::Accounts(fs::path root, StoreFor stores)
    : root_(std::move(root)), stores_(std::move(stores)),
      attempt_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}
// The destructor and moves are defaulted here because Entry and Pending are only declared in the
// header, and destroying the vector and the unique_ptr needs their full definitions.
Accounts::~Accounts() = default;
Accounts::Accounts(Accounts&&) noexcept = default;
Accounts& Accounts::operator=(Accounts&&) noexcept = default;

Accounts Accounts::open(const fs::path& data_directory) {
    // The folder is captured by value: the function is kept in stores_ and called again in finish,
    // long after this call has returned.
    return open(data_directory, [data_directory](const std::string& key) {
        return std::make_shared<const credentials::NativeStore>(
            credentials::NativeStore::for_account(data_directory, key));
    });
}

Accounts Accounts::open(const fs::path& data_directory, StoreFor stores) {
    Accounts accounts(data_directory, std::move(stores));
    const auto catalog = read_catalog(catalog_path(data_directory));
    for (const auto& saved : catalog.accounts) {
        // One bad or repeated key fails the whole opening. Skipping the entry instead would drop
        // it from the file at the next save_catalog, which writes just what is in memory.
        if (!is_key(saved.key)) throw Error("Invalid saved account catalog");
        if (accounts.find(saved.key)) throw Error("Duplicate account key");
        const auto preferences = read_preferences(preferences_path(data_directory, saved.key));
        accounts.entries_.push_back(
            {.key = saved.key,
             .profile = saved.profile,
             .remembered = saved.remembered,
             .preferences = {preferences.remember, preferences.recent_skins},
             .store = accounts.stores_(saved.key),
             .session = {},
             .notice = {}});
    }
    // An active key with no matching account is ignored, so the catalogue opens with no account
    // selected.
    if (catalog.active && accounts.find(*catalog.active)) accounts.active_ = catalog.active;
    return accounts;
}

// Needs the exact key text. The pointer goes into entries_, so adding or erasing an entry can
// invalidate it.
Accounts::Entry* Accounts::find(std::string_view key) {
    const auto found = std::ranges::find(entries_, key, &Entry::key);
    return found == entries_.end() ? nullptr : &*found;
}

// Accepts any UUID form that account_key understands, unlike find, and throws instead of returning
// null. Text that is no UUID gives the same error as an unknown account.
std::size_t Accounts::index_of(std::string_view uuid) {
    const auto key = account_key(uuid);
    const auto found = key ? std::ranges::find(entries_, *key, &Entry::key) : entries_.end();
    if (found == entries_.end()) throw Error(no_longer_available);
    return static_cast<std::size_t>(found - entries_.begin());
}

AuthView Accounts::state() const {
    AuthView view;
    for (const auto& entry : entries_) {
        // An account without a known profile has nothing to display and is left out, so positions
        // in this list can differ from those in entries_.
        if (!entry.profile) continue;
        view.accounts.push_back({.profile = *entry.profile,
                                 .remembered = entry.remembered,
                                 .needs_sign_in = !entry.session && !entry.remembered});
    }
    // With no active account the search is for an empty key, which matches no entry because keys
    // are UUID texts.
    const auto active = std::ranges::find(entries_, active_.value_or(""), &Entry::key);
    if (active != entries_.end()) {
        view.recent_skins = active->preferences.recent_skins;
        // A session fresh from the vault has an empty game token, so the account shows as profile
        // only until renew has succeeded.
        if (active->session && !active->session->game_token.empty()) view.account = active->profile;
        view.profile = active->profile;
        view.remembered = active->remembered;
        view.remember_enabled = active->preferences.remember;
        view.notice = active->notice;
    }
    // A list-wide notice comes last and replaces the account's own.
    if (notice_) view.notice = notice_;
    return view;
}

void Accounts::load_saved_session(Entry& entry, const Microsoft& microsoft) {
    std::optional<std::string> secret;
    try {
        secret = entry.store->read();
    } catch (const Error& error) {
        // A vault that cannot be read leaves the session empty and explains why in the notice;
        // ensure_session then returns false instead of throwing.
        entry.notice = error.message();
        return;
    }
    if (!secret) return;
    try {
        const auto saved = json::parse<SavedSession>(*secret);
        if (saved.schema != schema || saved.client_id != microsoft.client_id() ||
            saved.refresh_token.empty()) {
            throw Error(unsupported_session);
        }
        // The empty game token is the signal that makes ensure_session renew this session before
        // anyone uses it.
        entry.session = sisu::Session{.client_id = saved.client_id,
                                      .refresh_token = saved.refresh_token,
                                      .game_token = {},
                                      .game_token_expires = {},
                                      .xuid = {},
                                      .profile = {}};
    } catch (const std::exception&) {
        // Catches the mismatch thrown above as well as malformed JSON, so both lead to the same
        // notice.
        entry.notice = unsupported_session;
    }
}

// Requires a session. The client id is stored beside the token because load_saved_session accepts
// it only for the same client; the game token is never written.
void Accounts::keep_refresh_token(const Entry& entry) {
    const SavedSession saved{.schema = schema,
                             .client_id = entry.session->client_id,
                             .refresh_token = entry.session->refresh_token};
    entry.store->write(json::write(saved));
}

void Accounts::renew(Entry& entry, const Microsoft& microsoft, const char* other_account) {
    // Takes a replaced refresh token into the session, and into the vault for a remembered
    // account, apart from the final assignment below. A later failure, such as a missing profile,
    // therefore does not lose the new token. If the vault refuses it, the account stays signed in
    // for this run but no longer counts as remembered.
    const auto rotated = [&](const std::string& token) {
        entry.session->refresh_token = token;
        if (!entry.remembered) return;
        try {
            keep_refresh_token(entry);
        } catch (const Error&) {
            entry.remembered = false;
            entry.notice = session_not_saved;
        }
    };
    auto fresh = [&] {
        try {
            // Only a rejected session is forgotten; after other errors, such as a lost connection,
            // the entry keeps its session for another try.
            return sisu::refresh(microsoft, entry.session->refresh_token, rotated);
        } catch (const failure::SessionRejected&) {
            forget_rejected(entry);
            throw;
        }
    }();
    const auto view = fresh.profile ? sisu::view_of(*fresh.profile) : std::nullopt;
    if (!view) throw Error(no_profile);
    // The entry's session and profile are replaced only after this check, so a token that belongs
    // to another profile never gets stored under this key.
    if (view->uuid != entry.key) throw Error(other_account);
    entry.session = std::move(fresh);
    entry.profile = view;
    save_catalog_or_notice();
}

void Accounts::forget_rejected(Entry& entry) {
    entry.session.reset();
    if (entry.remembered) {
        try {
            entry.store->remove();
            // Cleared only once the vault has let go of the secret. If removal fails, the flag
            // stays set and keeps matching what the vault still holds.
            entry.remembered = false;
        } catch (const std::exception& error) {
            std::cerr << "Could not remove a rejected sign-in: " << error.what() << "\n";
        }
    }
    save_catalog_or_notice();
}

// Returns false when there is no session to use, and throws when there is one but its renewal
// fails. Callers must handle both.
bool Accounts::ensure_session(Entry& entry, const Microsoft& microsoft, const char* other_account) {
    if (!entry.session) load_saved_session(entry, microsoft);
    if (!entry.session) return false;
    // With the 120 s margin, a token expiring at 12:02:00 is still used at 11:59:59 and renewed
    // from 12:00:00 on.
    if (entry.session->game_token.empty() ||
        entry.session->game_token_expires - renewal_margin <= std::chrono::system_clock::now()) {
        renew(entry, microsoft, other_account);
    }
    return true;
}

AuthView Accounts::restore(const Microsoft& microsoft) {
    if (auto* entry = active_ ? find(*active_) : nullptr) {
        // The result is ignored on purpose of the view: without a session, state() still shows the
        // profile and any notice.
        ensure_session(*entry, microsoft, different_account);
    }
    return state();
}

AuthView Accounts::remember() {
    auto* entry = active_ ? find(*active_) : nullptr;
    if (!entry) throw Error("Select an account first");
    if (!entry->preferences.remember) throw Error("Enable Remember me before saving sign-in");
    if (!entry->session) throw Error("Sign in before saving a session");
    // A failing write throws here, before the account is marked as remembered.
    keep_refresh_token(*entry);
    entry->remembered = true;
    entry->notice.reset();
    save_catalog_or_notice();
    return state();
}

AuthView Accounts::select(const Microsoft& microsoft, std::string_view uuid) {
    if (pending_) throw Error(pending_first);
    auto& entry = entries_[index_of(uuid)];
    // Runs before active_ changes, so a failed renewal leaves the old selection. An account that
    // merely has no session can still be selected, and the view then shows it without one.
    ensure_session(entry, microsoft, different_account);
    const auto previous = active_;
    active_ = entry.key;
    try {
        save_catalog();
    } catch (const std::exception&) {
        // Memory goes back to the previous choice so that it agrees with the file, which was not
        // replaced.
        active_ = previous;
        orvane::rethrow_with_context("Could not save the selected account");
    }
    notice_.reset();
    return state();
}

AuthView Accounts::remove(std::string_view uuid) {
    if (pending_) throw Error(pending_first);
    // The position is resolved first and uuid is not read again: sign_out passes a view of the
    // entry's own key, which does not outlive the erase below.
    const auto index = index_of(uuid);
    auto& entry = entries_[index];
    // Preferences are written first and their file stays, so finish can bring back the recent
    // skins if the account returns. A failure here or in the vault leaves the account in the list.
    save_preferences(entry);
    // Whatever the vault holds goes, also when the saved preference was lost and reads as off.
    entry.store->remove();
    entry.session.reset();
    entry.remembered = false;
    if (active_ == entry.key) active_.reset();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    save_catalog();
    return state();
}

void Accounts::sign_out() {
    // Must come first, because remove refuses to work while a sign-in is pending.
    pending_.reset();
    if (auto* entry = active_ ? find(*active_) : nullptr; entry && entry->profile) {
        remove(entry->key);
    }
}

std::string Accounts::begin(const Microsoft& microsoft, std::uint64_t attempt) {
    if (pending_) throw Error("A sign-in is already in progress");
    if (attempt != attempt_->load()) throw Error(cancelled);
    auto sign_in = sisu::begin(microsoft);
    // Checked again because a cancel may raise the counter while the request above is running;
    // nothing has been stored yet at this point.
    if (attempt != attempt_->load()) throw Error(cancelled);
    auto address = sign_in.address;
    pending_ = std::make_unique<Pending>(
        Pending{attempt, std::move(sign_in), std::make_shared<const PendingStore>()});
    return address;
}

AuthView Accounts::finish(const Microsoft& microsoft, std::string_view redirect,
                          std::uint64_t attempt) {
    // Tested before the missing sign-in, so a cancelled attempt whose pending record is already
    // gone reports the cancel. For example, finishing attempt 2 when the counter is at 3 ends
    // here.
    if ((pending_ && pending_->attempt != attempt) || attempt != attempt_->load()) {
        throw Error(cancelled);
    }
    if (!pending_) throw Error("Start sign-in first");
    // Taken out of the member at once, so a failure below leaves no pending sign-in and begin can
    // be called again.
    const auto pending = std::move(pending_);
    auto session = sisu::finish(microsoft, pending->sign_in, redirect);
    // The last point at which a cancel counts; no entry has been touched so far.
    if (attempt != attempt_->load()) throw Error(cancelled);
    const auto view = session.profile ? sisu::view_of(*session.profile) : std::nullopt;
    if (!view) throw Error(no_profile);

    auto* entry = find(view->uuid);
    if (!entry) {
        entries_.push_back({.key = view->uuid,
                            .profile = {},
                            .remembered = false,
                            .preferences = {},
                            .store = stores_(view->uuid),
                            .session = {},
                            .notice = {}});
        // Taken after the push_back, which may have moved the whole vector.
        entry = &entries_.back();
        const auto saved = read_preferences(preferences_path(root_, entry->key));
        entry->preferences = {saved.remember, saved.recent_skins};
    }
    entry->profile = view;
    entry->session = std::move(session);
    entry->preferences.remember = true;
    // The sign-in has already succeeded, so a vault failure only costs the remembering: the
    // account works until the launcher closes and carries a notice.
    try {
        keep_refresh_token(*entry);
        entry->remembered = true;
        entry->notice.reset();
    } catch (const Error&) {
        entry->remembered = false;
        entry->notice = session_not_saved;
    }
    active_ = entry->key;
    save_catalog_or_notice();
    save_preferences_or_notice(*entry);
    return state();
}

void Accounts::cancel(std::uint64_t attempt) {
    if (pending_ && pending_->attempt == attempt) pending_.reset();
}

Account Accounts::signed_in(const Entry& entry) const {
    // Requires a canonical key and a held session; both callers run ensure_session first.
    return {.uuid = *orvane::parse_uuid(entry.key),
            .name = entry.profile ? entry.profile->name : "",
            .access_token = entry.session->game_token,
            .xuid = entry.session->xuid,
            .client_id = entry.session->client_id};
}

Account Accounts::account(const Microsoft& microsoft) {
    auto* entry = active_ ? find(*active_) : nullptr;
    if (!entry || !ensure_session(*entry, microsoft, different_account)) {
        throw Error(sign_in_first);
    }
    return signed_in(*entry);
}

Account Accounts::account(const net::Network& network) {
    const Microsoft microsoft(network);
    return account(microsoft);
}

Account Accounts::account_for(const Microsoft& microsoft, std::string_view key) {
    // Looks up the given key, not the active account, so a player switching accounts meanwhile
    // does not change whose token is returned.
    auto* entry = find(key);
    if (!entry) throw Error(no_longer_available);
    if (!ensure_session(*entry, microsoft, changed_during_install)) throw Error(sign_in_first);
    return signed_in(*entry);
}

Account Accounts::account_for(const net::Network& network, std::string_view key) {
    const Microsoft microsoft(network);
    return account_for(microsoft, key);
}

AuthView Accounts::change_wardrobe(const net::Network& network, std::string_view uuid,
                                   const wardrobe::WardrobeChange& change) {
    auto* entry = active_ ? find(*active_) : nullptr;
    if (!entry) throw Error("Sign in to edit your appearance");
    // Guards against a change meant for another account when the selection has moved on. A uuid
    // that cannot be parsed fails here too.
    if (account_key(uuid) != entry->key) throw Error("Your selected account changed; try again");
    const Microsoft microsoft(network);
    if (!ensure_session(*entry, microsoft, different_account) || !entry->profile) {
        throw Error("Sign in again");
    }
    auto updated = change.submit(microsoft, entry->session->game_token, *entry->profile);
    const auto view = sisu::view_of(updated);
    if (!view) throw Error("Sign in again");
    entry->profile = view;
    entry->session->profile = std::move(updated);
    // A worn skin moves to the front instead of appearing twice: with A, B, C kept, wearing C
    // gives C, A, B. A ninth different skin pushes out the oldest. A change that yields no worn
    // skin leaves the list alone.
    if (const auto skin = change.worn_skin(*view)) {
        auto& recent = entry->preferences.recent_skins;
        std::erase_if(recent, [&](const SkinView& kept) { return kept.url == skin->url; });
        recent.insert(recent.begin(), *skin);
        if (recent.size() > max_recent_skins) recent.resize(max_recent_skins);
    }
    save_catalog_or_notice();
    save_preferences_or_notice(*entry);
    return state();
}

std::optional<std::string> Accounts::backend_identity(const orvane::Uuid& account,
                                                      bool any_account) const {
    for (const auto& entry : entries_) {
        // Without an active account this skips every entry, since a key never equals an empty
        // optional.
        if (!any_account && entry.key != active_) continue;
        const auto id =
            entry.profile ? orvane::parse_uuid_any_form(entry.profile->uuid) : std::nullopt;
        // An entry with no profile, or with an unreadable id, compares unequal and is passed over.
        if (id == account) return entry.key;
    }
    return std::nullopt;
}

// Counts positions in entries_, as profile_ids does. If the second of three accounts has no
// profile, the third is at 2 here but at 1 in the list state() returns.
std::optional<std::size_t> Accounts::selected() const {
    const auto found = std::ranges::find(entries_, active_.value_or(""), &Entry::key);
    if (!active_ || found == entries_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - entries_.begin());
}

std::vector<std::optional<std::string>> Accounts::profile_ids() const {
    std::vector<std::optional<std::string>> ids;
    for (const auto& entry : entries_) {
        // Keeps an empty slot for an unknown profile so that indexes still line up with
        // selected().
        ids.push_back(entry.profile ? std::optional(entry.profile->uuid) : std::nullopt);
    }
    return ids;
}

void Accounts::save_catalog() {
    Catalog catalog{.schema = schema, .active = active_, .accounts = {}};
    for (const auto& entry : entries_) {
        catalog.accounts.push_back({entry.key, entry.profile, entry.remembered});
    }
    store::atomic_write(catalog_path(root_), json::write(catalog));
    // Only the notice about a failed save is cleared, and only after the write has succeeded; a
    // different text would stay.
    if (notice_ == catalog_not_saved) notice_.reset();
}

void Accounts::save_catalog_or_notice() {
    try {
        save_catalog();
    } catch (const std::exception& error) {
        std::cerr << "Could not save the account list: " << error.what() << "\n";
        notice_ = catalog_not_saved;
    }
}

void Accounts::save_preferences_or_notice(const Entry& entry) {
    try {
        save_preferences(entry);
    } catch (const std::exception& error) {
        std::cerr << "Could not save the account's preferences: " << error.what() << "\n";
        notice_ = catalog_not_saved;
    }
}

void Accounts::save_preferences(const Entry& entry) const {
    const SavedPreferences saved{entry.preferences.remember, entry.preferences.recent_skins};
    store::atomic_write(preferences_path(root_, entry.key), json::write(saved));
}

} // namespace orvane_core::auth::accounts
