/*
 * Keeps a SQLite cache of the files in each instance's content folders and answers which instances
 * hold given projects. Callers compute a scope's stamp from the file system, store it with the
 * file rows through `replace`, and later hand current stamps to `matches`, which passes over
 * scopes whose stamp no longer agrees. Lookup results are kept apart, keyed by hash with an
 * expiry, so one answer serves every instance holding that file. The methods share one connection
 * and its prepared statements under a single mutex; the scope locks are separate and are taken by
 * callers.
 */
#include "content/content_index.hpp"

#include "content/managed_list.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>

namespace orvane_core::content_index {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::Error;

namespace {

constexpr std::string_view database_name = "cache/content-index-v1.sqlite";
constexpr std::string_view journal_name = "cache/content-index-v1.sqlite-journal";
// An identity row counts only while `expires` is greater than the current second. Recorded at
// second 1000000, a found project expires at 3592000 and a miss at 1003600, after which the hash
// is due for another lookup.
constexpr std::int64_t found_lifetime = 2592000; // 30 days
constexpr std::int64_t missed_lifetime = 3600;   // 1 hour
// NOMUTEX turns off SQLite's own locking of the connection, so whoever uses an open index's
// database must hold `Connection::mutex`.
constexpr int open_flags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// IF NOT EXISTS leaves the tables of an existing file as they are, so a column changed here does
// not reach databases already on disk under this name. The INSERT statements bind by position and
// depend on the column order.
constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS scopes(instance TEXT NOT NULL, kind TEXT NOT NULL, stamp TEXT NOT NULL,
  inventory TEXT NOT NULL, PRIMARY KEY(instance, kind));
CREATE TABLE IF NOT EXISTS files(instance TEXT NOT NULL, kind TEXT NOT NULL,
  filename TEXT NOT NULL, hash TEXT NOT NULL, project TEXT,
  PRIMARY KEY(instance, kind, filename),
  FOREIGN KEY(instance, kind) REFERENCES scopes(instance, kind) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS identities(hash TEXT PRIMARY KEY, project TEXT, expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS files_project ON files(project,hash);
CREATE INDEX IF NOT EXISTS identity_project ON identities(project);
CREATE INDEX IF NOT EXISTS files_hash ON files(hash);
)";

// A CurseForge project on a file row does not settle whether the file is also on Modrinth, so
// "cf:" rows count as unidentified too. An unexpired identity row covers the hash even when its
// project is NULL, which records a lookup that found nothing.
constexpr const char* unidentified_query =
    "SELECT DISTINCT f.hash FROM files f LEFT JOIN identities a ON a.hash=f.hash AND "
    "a.expires>unixepoch() WHERE f.instance=?1 AND f.kind=?2 AND (f.project IS NULL OR "
    "f.project LIKE 'cf:%') AND a.hash IS NULL";

// Yields state 2 for a scope holding a wanted project, 1 for an undecided one and 0 for none.
// Matching goes through hashes: a file row without a project still matches when another row, of
// any instance, or an unexpired identity ties the same hash to a wanted project. ?3 switches the
// undecided test on.
constexpr const char* match_query =
    "WITH wanted AS (SELECT value FROM json_each(?2)), known_hashes AS ("
    "SELECT hash FROM files WHERE project IN wanted "
    "UNION SELECT hash FROM identities WHERE project IN wanted AND expires > unixepoch()"
    "), matched AS (SELECT DISTINCT instance FROM files WHERE kind=?1 AND hash IN known_hashes) "
    "SELECT s.instance, s.stamp, CASE WHEN s.instance IN matched THEN 2 "
    "WHEN ?3 AND EXISTS (SELECT 1 FROM files f LEFT JOIN identities a ON a.hash=f.hash AND "
    "a.expires>unixepoch() WHERE f.instance=s.instance AND f.kind=s.kind AND "
    "(f.project IS NULL OR f.project LIKE 'cf:%') AND a.hash IS NULL) THEN 1 ELSE 0 END "
    "FROM scopes s WHERE s.kind=?1";

void initialize(SQLite::Database& database) {
    database.exec("PRAGMA foreign_keys=ON;");
    database.exec(schema);
}

bool is_broken_file(const SQLite::Exception& error) {
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_CORRUPT_INDEX, for example, is 779, and 779 & 0xff gives 11, which is SQLITE_CORRUPT.
    const auto code = error.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

/// The database file, created or re-created when SQLite finds it broken.
std::unique_ptr<SQLite::Database> open_file(const fs::path& root) {
    const auto path = store::safe_join(root, database_name);
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code) throw orvane::system_error(code);
    store::safe_join(root, journal_name);
    // SQLite reads a file lazily, so damage may show only when the schema runs; `initialize`
    // therefore belongs inside the try.
    try {
        auto database = std::make_unique<SQLite::Database>(path.string(), open_flags);
        initialize(*database);
        return database;
    } catch (const SQLite::Exception& error) {
        if (!is_broken_file(error)) throw;
    }
    // The failed connection was closed when the try block unwound, so nothing here holds the old
    // file open any more. An error from here on leaves the function, and `Index::open` falls back
    // to memory.
    if (::unlink(path.c_str()) != 0) throw orvane::errno_error();
    auto database = std::make_unique<SQLite::Database>(path.string(), open_flags);
    initialize(*database);
    return database;
}

std::string kind_text(Kind kind) {
    // The folder name is the key stored in the `kind` columns, so renaming a kind's folder would
    // orphan the rows written under the old name.
    return std::string(instance_content::folder(kind));
}

std::int64_t now_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) throw Error("The clock is before 1970");
    return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

/// Runs `work` on the database; SQLite's own exceptions become the index's `Error`, with
/// SQLite's text as the cause, so that callers' rules about errors hold for them too.
template <class Work>
decltype(auto) on_database(Work&& work) {
    // Only SQLite exceptions are translated; an `Error` thrown by `work` itself passes through
    // unchanged.
    try {
        return std::forward<Work>(work)();
    } catch (const SQLite::Exception& error) {
        throw Error("The content index could not be used",
                    std::make_exception_ptr(Error(error.what())));
    }
}

/// Runs `work` inside a deferred transaction, rolled back when it fails.
template <class Work>
void in_transaction(SQLite::Database& database, Work&& work) {
    // Deferred means that no database lock is taken until the first statement inside `work` needs
    // one.
    database.exec("BEGIN DEFERRED");
    try {
        work();
        database.exec("COMMIT");
    } catch (...) {
        // SQLite ends the transaction by itself on some errors. A ROLLBACK would then fail and
        // replace the exception being handled, so it runs only while autocommit is still off.
        if (!sqlite3_get_autocommit(database.getHandle())) database.exec("ROLLBACK");
        throw;
    }
}

/// The connection's statements, prepared once and reused.
struct Prepared {
    SQLite::Statement insert_file;
    SQLite::Statement insert_identity;
    SQLite::Statement match;
    SQLite::Statement unidentified;

    explicit Prepared(SQLite::Database& database)
        : insert_file(database, "INSERT INTO files VALUES(?1,?2,?3,?4,?5)"),
          insert_identity(database, "INSERT OR REPLACE INTO identities VALUES(?1,?2,?3)"),
          match(database, match_query), unidentified(database, unidentified_query) {}
};

/// Binds a file name as text, or as a blob of its bytes when it is not UTF-8: SQLite takes text
/// to be UTF-8, and two such names that read alike as text must stay two keys.
void bind_name(SQLite::Statement& statement, int index, const std::string& name) {
    // A blob never equals a text in SQLite, and the column's TEXT affinity does not convert blobs,
    // so both forms can share the key column.
    if (orvane::is_utf8(name))
        statement.bind(index, name);
    else
        statement.bind(index, name.data(), static_cast<int>(name.size()));
}

/// Runs a reused statement and leaves it ready for the next use.
template <class Work>
decltype(auto) reuse(SQLite::Statement& statement, Work&& work) {
    // Resetting reports the error of the previous run again, so the form that returns a code is
    // used instead of the one that throws. Bindings survive a reset and are cleared separately.
    statement.tryReset();
    statement.clearBindings();
    // Resets on every way out, exceptions included. A SELECT left half-read would keep its read
    // lock on the database. The destructor must not throw, hence `tryReset` again.
    struct Reset {
        SQLite::Statement& statement;
        ~Reset() { statement.tryReset(); }
    } reset{statement};
    return work(statement);
}

} // namespace

struct Index::Connection {
    std::mutex mutex;
    // Declared before `prepared` because members are initialised in this order, and the
    // constructor builds the statements from `*database`.
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<Prepared> prepared;
    bool in_memory = false;

    Connection(std::unique_ptr<SQLite::Database> opened, bool memory)
        : database(std::move(opened)), prepared(std::make_unique<Prepared>(*database)),
          in_memory(memory) {}
    // The statements must be finalised before the connection they belong to closes.
    ~Connection() { prepared.reset(); }
};

// Mutexes cannot be moved, so the array lives on the heap. That keeps `Index` movable, and a
// reference from `scope_lock` stays valid when the index is moved into a new object.
Index::Index(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      scope_locks_(std::make_unique<std::array<std::mutex, 32>>()) {}
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;
Index::~Index() = default;

Index Index::open(const fs::path& root) {
    return on_database([&] {
        try {
            // The statements are prepared inside this try as well, so a file whose tables do not
            // fit the queries also leads to the in-memory index.
            return Index(std::make_unique<Connection>(open_file(root), false));
        } catch (const std::exception&) {
            // Any other trouble with the file: the index lives in memory for this run.
        }
        auto memory = std::make_unique<SQLite::Database>(":memory:", open_flags);
        initialize(*memory);
        return Index(std::make_unique<Connection>(std::move(memory), true));
    });
}

bool Index::in_memory() const {
    return connection_->in_memory;
}

std::mutex& Index::scope_lock(const orvane::Uuid& instance) {
    // Instances share 32 locks, chosen by the first UUID byte: 0x25 is 37 and takes lock 5, as
    // does 0x05. A thread holding one instance's lock must not take a second instance's, since
    // both may be the same mutex.
    return (*scope_locks_)[instance.data[0] % scope_locks_->size()];
}

void Index::replace(const orvane::Uuid& instance, const std::vector<Scope>& scopes) {
    return on_database([&] {
        const std::lock_guard lock(connection_->mutex);
        auto& database = *connection_->database;
        const auto id = orvane::to_string(instance);
        in_transaction(database, [&] {
            for (const auto& scope : scopes) {
                const auto kind = kind_text(scope.kind);
                // Deleting the scope row removes its file rows by cascade. The new scope row must
                // then go in before the files, whose foreign key refers to it. A scope with no
                // files is still stored, which lets `matches` answer false for it.
                SQLite::Statement remove(database,
                                         "DELETE FROM scopes WHERE instance=?1 AND kind=?2");
                remove.bind(1, id);
                remove.bind(2, kind);
                remove.exec();
                SQLite::Statement insert(database, "INSERT INTO scopes VALUES(?1,?2,?3,?4)");
                insert.bind(1, id);
                insert.bind(2, kind);
                insert.bind(3, scope.stamp);
                insert.bind(4, scope.inventory);
                insert.exec();
                for (const auto& file : scope.files) {
                    // File names must be unique within a scope. A repeated one breaks the primary
                    // key and rolls back every scope of this call.
                    reuse(connection_->prepared->insert_file, [&](SQLite::Statement& statement) {
                        statement.bind(1, id);
                        statement.bind(2, kind);
                        bind_name(statement, 3, file.filename);
                        statement.bind(4, file.hash);
                        if (file.project)
                            statement.bind(5, *file.project);
                        else
                            statement.bind(5);
                        statement.exec();
                    });
                }
            }
        });
    });
}

void Index::record_identities(const std::vector<std::string>& hashes,
                              const std::map<std::string, std::string>& projects) {
    return on_database([&] {
        const auto now = now_seconds();
        const std::lock_guard lock(connection_->mutex);
        in_transaction(*connection_->database, [&] {
            // Only names in `hashes` are recorded; other entries of `projects` are ignored. A new
            // result replaces the earlier row, so a miss also overwrites a project found before.
            for (const auto& hash : hashes) {
                reuse(connection_->prepared->insert_identity, [&](SQLite::Statement& statement) {
                    const auto project = projects.find(hash);
                    statement.bind(1, hash);
                    if (project != projects.end())
                        statement.bind(2, project->second);
                    else
                        statement.bind(2);
                    statement.bind(
                        3, now + (project != projects.end() ? found_lifetime : missed_lifetime));
                    statement.exec();
                });
            }
        });
    });
}

void Index::forget(const orvane::Uuid& instance) {
    return on_database([&] {
        const std::lock_guard lock(connection_->mutex);
        SQLite::Statement remove(*connection_->database, "DELETE FROM scopes WHERE instance=?1");
        remove.bind(1, orvane::to_string(instance));
        remove.exec();
    });
}

std::map<orvane::Uuid, bool> Index::matches(Kind kind, const std::vector<std::string>& projects,
                                            const std::map<orvane::Uuid, std::string>& stamps) {
    return on_database([&] {
        // Identities hold Modrinth projects, so files awaiting a lookup leave the answer open only
        // if a project without the "cf:" prefix is wanted. For CurseForge projects alone, or an
        // empty list, such scopes come out as false.
        const bool modrinth_wanted = std::ranges::any_of(
            projects, [](const std::string& project) { return !project.starts_with("cf:"); });
        // The projects travel as one JSON array that `json_each` unpacks, so the same prepared
        // statement serves any number of them.
        const auto wanted = orvane::json::write(projects);
        std::map<orvane::Uuid, bool> result;
        const std::lock_guard lock(connection_->mutex);
        reuse(connection_->prepared->match, [&](SQLite::Statement& statement) {
            statement.bind(1, kind_text(kind));
            statement.bind(2, wanted);
            statement.bind(3, modrinth_wanted ? 1 : 0);
            while (statement.executeStep()) {
                const auto instance = orvane::parse_uuid(statement.getColumn(0).getString());
                const auto state = statement.getColumn(2).getInt64();
                if (!instance || state < 0 || state > 255) throw Error("Invalid content index row");
                if (state == 1) continue;
                const auto stamp = stamps.find(*instance);
                // A missing or differing stamp gives no entry instead of false, because the stored
                // rows may no longer describe the folder.
                if (stamp == stamps.end() || stamp->second != statement.getColumn(1).getString())
                    continue;
                result.insert_or_assign(*instance, state == 2);
            }
        });
        return result;
    });
}

std::optional<ScopeStamps> Index::stored_stamps(const orvane::Uuid& instance, Kind kind) {
    return on_database([&]() -> std::optional<ScopeStamps> {
        const std::lock_guard lock(connection_->mutex);
        SQLite::Statement query(*connection_->database,
                                "SELECT stamp,inventory FROM scopes WHERE instance=?1 AND kind=?2");
        query.bind(1, orvane::to_string(instance));
        query.bind(2, kind_text(kind));
        if (!query.executeStep()) return std::nullopt;
        return ScopeStamps{query.getColumn(0).getString(), query.getColumn(1).getString()};
    });
}

std::vector<std::string> Index::unidentified_hashes(const orvane::Uuid& instance, Kind kind) {
    return on_database([&] {
        std::vector<std::string> hashes;
        const std::lock_guard lock(connection_->mutex);
        reuse(connection_->prepared->unidentified, [&](SQLite::Statement& statement) {
            statement.bind(1, orvane::to_string(instance));
            statement.bind(2, kind_text(kind));
            while (statement.executeStep()) hashes.push_back(statement.getColumn(0).getString());
        });
        return hashes;
    });
}

void feed_path(orvane::StampHasher& hasher, const fs::path& path) {
    const std::string_view text = path.native();
    std::uint64_t counter = 0;
    std::size_t start = 0;
    bool after_separator = false;
    while (start <= text.size()) {
        // The last component ends at the text's end. An empty component, from a leading, doubled
        // or trailing slash, feeds nothing, so "a//b/" and "a/./b" feed the same as "a/b", while a
        // "." at the very start is kept.
        const auto end = std::min(text.find('/', start), text.size());
        const auto component = text.substr(start, end - start);
        if (!component.empty() && !(component == "." && after_separator)) {
            hasher.update(component);
            // The counter tells apart paths whose joined bytes agree. "ab/c" and "a/bc" both feed
            // "abc", but the first ends with 2^62 + 2^61 and the second with 2^63 + 2^60.
            counter = std::rotr(counter + component.size(), 2);
        }
        after_separator = end < text.size();
        start = end + 1;
    }
    hasher.u64(counter);
}

void feed_fingerprint(orvane::StampHasher& hasher, const verification::Fingerprint& fingerprint) {
    using namespace std::chrono;
    const auto since = fingerprint.modified.time_since_epoch();
    // Rounding down keeps the remainder from being negative before 1970: half a second before the
    // epoch becomes -1 second and 500000000 nanoseconds, which fits the unsigned field.
    const auto whole = floor<seconds>(since);
    hasher.u64(fingerprint.size);
    hasher.i64(whole.count());
    hasher.u32(static_cast<std::uint32_t>(duration_cast<nanoseconds>(since - whole).count()));
    const auto& [device, inode, change_seconds, change_nanos] = fingerprint.identity;
    hasher.u64(device);
    hasher.u64(inode);
    hasher.i64(change_seconds);
    hasher.i64(change_nanos);
}

namespace {

void feed_entry(orvane::StampHasher& hasher, const fs::path& directory, std::string_view name) {
    const auto path = store::safe_join(directory, name);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) throw orvane::errno_error();
        // Absence is a state of its own and feeds one zero byte, so creating or deleting the entry
        // changes the stamp. The length is given because a plain "\0" literal would read as empty.
        // Errors other than ENOENT throw.
        hasher.update(std::string_view("\0", 1));
        return;
    }
    hasher.i64(status.st_mtim.tv_sec);
    hasher.u32(static_cast<std::uint32_t>(status.st_mtim.tv_nsec));
    hasher.u64(static_cast<std::uint64_t>(status.st_size));
    hasher.i64(static_cast<std::int32_t>(status.st_dev));
    hasher.u64(status.st_ino);
    // The change time also moves when a program sets the modification time back after writing.
    hasher.i64(status.st_ctim.tv_sec);
    hasher.u64(static_cast<std::uint64_t>(status.st_ctim.tv_nsec));
}

} // namespace

std::string directory_stamp(const model::Instance& instance, Kind kind) {
    orvane::StampHasher hasher;
    // The path is part of the stamp, so the scopes of an instance whose directory has moved no
    // longer match. The order of the calls is part of it too.
    feed_path(hasher, instance.directory);
    feed_entry(hasher, instance.directory, instance_content::folder(kind));
    feed_entry(hasher, instance.directory, modpack::managed_list_name);
    feed_entry(hasher, instance.directory, store::marker_name);
    return hasher.hex();
}

std::map<Kind, std::string> scope_stamps(const model::Instance& instance) {
    std::map<Kind, std::string> stamps;
    for (const auto kind : instance_content::index_order) {
        try {
            stamps.emplace(kind, directory_stamp(instance, kind));
        } catch (const std::exception&) {
            // a kind whose stamp fails is refreshed in full next time
        }
    }
    return stamps;
}

} // namespace orvane_core::content_index
