/*
 * Defines the fuzz targets and looks them up by name. Each target feeds one input to parsers,
 * unpackers or a status query and drops the results, so what counts is whether the code survives,
 * not what it returns. Targets that need files write the input under fixed names in one scratch
 * folder per process, overwriting or emptying what the previous run left, so two runs must not
 * overlap within a process. The status query instead gets its input over a loopback connection,
 * from a server thread that outlives the single run.
 */
#include "tests/fuzz/targets.hpp"

#include "content/mod_details.hpp"
#include "install/java_resolve.hpp"
#include "model/instance.hpp"
#include "packs/curseforge_pack.hpp"
#include "packs/pack_index.hpp"
#include "providers/modrinth_records.hpp"
#include "session/game_output.hpp"
#include "session/logs.hpp"
#include "session/server_status.hpp"
#include "support/archive.hpp"
#include "support/json.hpp"
#include "tests/testing/archives.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;
namespace json = orvane::json;
using namespace orvane_core;

namespace orvane::fuzz {

namespace {

/// Runs `read`; a refusal is an answer like any other.
template <class Read>
void refused_or_read(Read&& read) {
    // Only std::exception is swallowed, so a crash, a sanitizer report or any other thrown type
    // still ends the run. Callers give separate steps separate guards, so that a refusal in one
    // does not skip the next.
    try {
        read();
    } catch (const std::exception&) {
    }
}

/// A folder of this process, removed when it ends.
const fs::path& scratch() {
    static const struct Folder {
        fs::path path;
        Folder() {
            const auto* base = std::getenv("TMPDIR");
            // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place,
            // which is why the pattern is a mutable string and becomes the path afterwards.
            std::string pattern =
                (fs::path(base && *base ? base : "/tmp") / "orvane-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            // The error_code overload is used because an exception leaving a destructor would
            // terminate the process.
            fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

void write_bytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Bytes may still sit in the stream's buffer after write, so a full disk may only show once
    // flush has run.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

/// `input` written to `name` in the scratch folder.
fs::path input_file(std::string_view name, std::string_view input) {
    const auto file = scratch() / name;
    write_bytes(file, input);
    return file;
}

/// An empty folder `name` in the scratch folder.
fs::path empty_folder(std::string_view name) {
    const auto folder = scratch() / name;
    std::error_code ignored;
    // Removing the whole tree first keeps files unpacked from an earlier input from influencing
    // this one.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

/// `input` as a gzip-compressed tar called `name` in the scratch folder: gzip data as it stands,
/// anything else compressed first, so that mutations also reach the tar headers themselves.
fs::path tar_gz_file(std::string_view name, std::string_view input) {
    if (input.starts_with("\x1f\x8b")) return input_file(name, input);
    const auto file = scratch() / name;
    testing::write_gzip(file, input);
    return file;
}

template <class Record>
void parse_and_write_back(std::string_view input) {
    refused_or_read([&] {
        const auto record = json::parse<Record>(input);
        // Writing the record and parsing it again runs the writer on whatever values the parser
        // let through, and the parser on the writer's own output.
        json::parse<Record>(json::write(record));
    });
}

void json_mapping(std::string_view input) {
    refused_or_read([&] { json::write_value(json::parse_value(input), true); });
    parse_and_write_back<model::Instance>(input);
    parse_and_write_back<modrinth::Version>(input);
    parse_and_write_back<modrinth::Project>(input);
    parse_and_write_back<server_status::Status>(input);
}

void pack_index(std::string_view input) {
    refused_or_read([&] {
        const auto index = json::parse<modpack::Index>(input);
        // A failed check does not stop the target, so the loader and path steps below also see
        // indexes that check_index refuses.
        refused_or_read([&] { modpack::check_index(index); });
        refused_or_read([&] { modpack::pack_loader(index.dependencies); });
        for (const auto& file : index.files) {
            file.client();
            refused_or_read([&] { modpack::pack_path(scratch() / "pack", file.path); });
        }
    });
}

void curseforge_manifest(std::string_view input) {
    refused_or_read([&] {
        const auto manifest = json::parse<curseforge_pack::Manifest>(input);
        modpack::pack_loader(manifest.dependencies());
    });
}

void zip(std::string_view input) {
    const auto file = input_file("a.zip", input);
    refused_or_read([&] {
        const archive::ZipReader reader(file);
        // At most 256 entries are visited, which bounds the time of one run: an archive of 10,000
        // entries is read at indexes 0 to 255.
        const auto count = std::min<std::size_t>(reader.size(), 256);
        for (std::size_t index = 0; index < count; ++index) {
            refused_or_read([&] {
                reader.entry(index);
                reader.declared_size(index);
                if (reader.opens(index)) reader.read(index, 1 << 20);
            });
        }
        reader.find(std::string(modpack::index_entry));
        curseforge_pack::is_pack_archive(reader);
    });
    // This stays outside the guard above because it takes the path, not the reader, and so runs
    // even when ZipReader refused the file.
    refused_or_read(
        [&] { modpack::read_manifest<modpack::Index>(file, std::string(modpack::index_entry)); });
}

void tar_gz(std::string_view input) {
    const auto file = tar_gz_file("a.tar.gz", input);
    refused_or_read([&] {
        archive::extract_tar_gz(file, empty_folder("tar"), {.entries = 256, .bytes = 16 << 20});
    });
}

/// A loopback server that answers every connection with the bytes it is given, then closes.
class AnsweringServer {
public:
    AnsweringServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address leaves the port at 0, so bind lets the kernel pick a free one and
        // getsockname reads it back. The || chain keeps the calls in order and stops at the first
        // failure.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(listener_, 8) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length))
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        // The thread starts last, since serve() uses listener_ at once.
        thread_ = std::thread([this] { serve(); });
    }

    std::uint16_t port() const { return port_; }

    /// The answer of the next connection.
    void answer_next(std::string_view answer) {
        std::lock_guard lock(mutex_);
        // The bytes are copied, so the input need not outlive the call. They stay until replaced,
        // and a second connection would get the same answer, so this must be called before the
        // client connects.
        answer_ = answer;
    }

private:
    void serve() {
        while (true) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                // Copying under the lock lets the sending below run without it, so a slow client
                // cannot block answer_next.
                answer = answer_;
            }
            // The request is read first, so that closing never resets what the client reads.
            std::array<char, 1024> request{};
            [[maybe_unused]] const auto ignored =
                ::recv(connection, request.data(), request.size(), 0);
            std::size_t sent = 0;
            while (sent < answer.size()) {
                // send may take only part of the data: if 400 of 1000 bytes go out, the next call
                // starts at offset 400. MSG_NOSIGNAL turns a client that has already closed into
                // an error return instead of a SIGPIPE that would kill the process.
                const auto count =
                    ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) break;
                sent += static_cast<std::size_t>(count);
            }
            ::shutdown(connection, SHUT_WR);
            // Reads until the client closes or fails, because closing a socket with unread data
            // can reset the connection. The next connection is accepted only after that.
            while (::recv(connection, request.data(), request.size(), 0) > 0) {
            }
            ::close(connection);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::string answer_;
    // Never joined or detached, and destroying a joinable std::thread terminates the process, so a
    // server object must not be destroyed once built.
    std::thread thread_;
};

void ping_response(std::string_view input) {
    static AnsweringServer* server = new AnsweringServer(); // serves until the process ends
    server->answer_next(input);
    const server_status::ServerStatuses statuses;
    const server_status::Endpoint endpoint{
        .host = "127.0.0.1", .port = server->port(), .explicit_port = true};
    refused_or_read([&] {
        // The deadline is counted from each call, so every input gets its own five seconds.
        statuses.query(endpoint, 767, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    });
}

void logs(std::string_view input) {
    const auto game = empty_folder("game");
    // A saved log is plain or gzip-compressed; the input's first bytes say which.
    const std::string name = input.starts_with("\x1f\x8b") ? "latest.log.gz" : "latest.log";
    write_bytes(game / "logs" / name, input);
    refused_or_read([&] { logs::list(game); });
    refused_or_read([&] { logs::read(game, name); });
    process::OutputFolder folder;
    // This loop and finish() run outside refused_or_read, so an exception here ends the run as a
    // finding. The folder is new for each input and carries no lines over.
    for (const auto line : logs::lines_of(input)) {
        if (const auto message = folder.line(line)) process::clean_message(*message, "token");
    }
    folder.finish();
}

void mod_metadata(std::string_view input) {
    const auto file = input_file("mod.jar", input);
    // Each input has the same file name, so the cache starts in an emptied folder, with nothing
    // stored for an earlier mod.jar.
    auto cache = mod_details::Cache::persistent(empty_folder("data"));
    refused_or_read([&] { cache.read(file); });
    refused_or_read([&] { cache.icon(file); });
}

void java_unpacker(std::string_view input) {
    // A runtime comes as a zip or a gzip-compressed tar; the input's first bytes say which.
    const bool zip = input.starts_with("PK");
    const std::string name = zip ? "runtime.zip" : "runtime.tar.gz";
    // Input starting with "PK" is written unchanged; the rest goes through tar_gz_file, which
    // compresses it unless it is already gzip.
    const auto file = zip ? input_file(name, input) : tar_gz_file(name, input);
    refused_or_read([&] { java::unpack_runtime(file, name, empty_folder("runtime")); });
}

void natives_unpacker(std::string_view input) {
    const auto file = input_file("natives.jar", input);
    refused_or_read([&] { java::extract_zip(file, empty_folder("natives"), {"META-INF/"}); });
}

// A new target needs a row and a larger size: an eleventh row in an array of 10 does not compile.
constexpr std::array<Target, 10> all{{
    {"json_mapping", json_mapping},
    {"pack_index", pack_index},
    {"curseforge_manifest", curseforge_manifest},
    {"zip", zip},
    {"tar_gz", tar_gz},
    {"ping_response", ping_response},
    {"logs", logs},
    {"mod_metadata", mod_metadata},
    {"java_unpacker", java_unpacker},
    {"natives_unpacker", natives_unpacker},
}};

} // namespace

std::span<const Target> targets() {
    return all;
}

const Target* find_target(std::string_view name) {
    // The match is exact and case-sensitive. The result points into the static table, so it stays
    // valid for the whole process.
    const auto found = std::ranges::find(all, name, &Target::name);
    return found == all.end() ? nullptr : &*found;
}

} // namespace orvane::fuzz
