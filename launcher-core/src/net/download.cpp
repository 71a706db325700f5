/*
 * Brings a file to its target path, using the network only when no good copy is at hand. With a
 * checksum, download checks the target and then the local cache; without one, it compares the
 * target with the sidecar of an earlier download. Failing that, each attempt streams the body into
 * a temporary file, checks size and checksum, and only then commits the file and writes its
 * sidecar. BodyWriter connects the HTTP client's callbacks to that temporary file and to the
 * progress sink.
 */
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

namespace orvane_core::net {

using orvane::Error;
namespace fs = std::filesystem;
namespace http = orvane::http;

namespace {

constexpr int attempts = 3;
constexpr auto progress_interval = std::chrono::milliseconds(250);

/// The checksum to verify against: trimmed, empty for none; "Invalid artifact checksum"
/// unless it is 40 or 64 hexadecimal digits.
std::string checked_checksum(const std::optional<std::string>& given) {
    if (!given) return {};
    const auto first = given->find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = given->find_last_not_of(" \t\r\n\f\v");
    // Both positions are inclusive, hence the one added: a space, 40 digits and a newline give
    // first 1 and last 40, so 40 characters are kept.
    auto checksum = given->substr(first, last - first + 1);
    const auto kind = orvane::digest_kind_of(checksum);
    // SHA-512 is a known kind but is refused, because the later code only tells 40 digits from
    // other lengths and would compare it with a SHA-256.
    if (!kind || *kind == orvane::DigestKind::sha512) throw Error("Invalid artifact checksum");
    return checksum;
}

// A failed query gives nothing instead of an exception, so a missing file just counts as not
// there.
std::optional<fs::file_status> regular(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    return status;
}

bool has_size(const fs::path& path, std::optional<std::uint64_t> size) {
    // Without an expected size there is nothing to contradict, so the check passes.
    if (!size) return true;
    std::error_code error;
    const auto length = fs::file_size(path, error);
    return !error && length == *size;
}

std::optional<std::string> read_utf8(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad() || !orvane::is_utf8(buffer.str())) return std::nullopt;
    return buffer.str();
}

std::string file_name(const fs::path& target) {
    return orvane::utf8_lossy(target.filename().string());
}

/// Writes the body of one answer into a temporary file, hashing nothing yet and reporting
/// progress at most every 250 ms.
class BodyWriter {
public:
    BodyWriter(const Network& network, const fs::path& folder, std::string label,
               std::optional<std::uint64_t> size)
        : network_(network), folder_(folder), label_(std::move(label)), size_(size) {}

    http::Receiver receiver() {
        // The callbacks hold this object's address, so the writer has to outlive the stream call
        // that uses them.
        return {[this](const http::Response& head) { start(head); },
                [this](std::string_view piece) { write(piece); }};
    }

    /// Sends the last report; the file holds the whole body.
    store::TemporaryFile& finish() {
        // The file is created when the response head arrives, so its absence means that start
        // never got that far.
        if (!file_) throw Error("The server sent no answer");
        report();
        return *file_;
    }

private:
    void start(const http::Response& head) {
        // Checked before the temporary file is made, so a refused answer creates none.
        http::check_status(head);
        file_.emplace(folder_);
        // The caller's size takes precedence over the announced length; when neither is known the
        // total stays empty.
        total_ = size_ ? size_ : head.content_length();
        last_report_ = std::chrono::steady_clock::now();
    }

    void write(std::string_view piece) {
        file_->write(piece);
        completed_ += piece.size();
        // Pieces arriving 100, 200 and 260 ms after the head cause one report, at 260 ms. The
        // bytes after the last report are covered by finish.
        if (std::chrono::steady_clock::now() - last_report_ >= progress_interval) {
            report();
            last_report_ = std::chrono::steady_clock::now();
        }
    }

    void report() const { network_.progress({label_, completed_, total_, "bytes"}); }

    const Network& network_;
    fs::path folder_;
    std::string label_;
    std::optional<std::uint64_t> size_;
    std::optional<store::TemporaryFile> file_;
    std::optional<std::uint64_t> total_;
    std::uint64_t completed_ = 0;
    std::chrono::steady_clock::time_point last_report_;
};

} // namespace

bool Network::keep_by_checksum(const fs::path& target, const std::string& checksum,
                               std::optional<std::uint64_t> size) const {
    try {
        // An attached verifier takes over the whole decision, size included; the direct checks
        // below serve only a Network without one.
        if (verification) return verification->check_sized(target, checksum, size);
        return regular(target) && has_size(target, size) && verify_file(target, checksum);
    } catch (const std::exception&) {
        return false; // a file that cannot be checked is fetched again
    }
}

bool Network::keep_by_sidecar(const fs::path& target, const fs::path& sidecar,
                              std::optional<std::uint64_t> size) const {
    // The sidecar holds the SHA-256 taken when the file was fetched, so a match shows that the
    // file has not changed since.
    if (!regular(target) || !regular(sidecar)) return false;
    const auto expected = read_utf8(sidecar);
    if (!expected || !has_size(target, size)) return false;
    return verify_file(target, *expected);
}

void Network::attempt(const std::string& url, const fs::path& target, const fs::path& sidecar,
                      const std::string& checksum, std::optional<std::uint64_t> size) const {
    BodyWriter writer(*this, target.parent_path(), file_name(target), size);
    client_->stream({.url = url}, writer.receiver());
    auto& file = writer.finish();
    file.sync();
    // A mismatch in size or checksum throws before the commit, so the target keeps its earlier
    // content and download starts the next attempt.
    if (size && file.size() != *size) throw Error("Download size mismatch");
    if (!checksum.empty() &&
        !orvane::same_hex(hash_file(file.path(), checksum.size() == 40), checksum))
        throw Error("Download checksum mismatch");
    // The sidecar takes a SHA-256 even when the given checksum is a SHA-1. It is computed before
    // the commit, while the file is still at its temporary path.
    const auto sha256 = hash_file(file.path(), false);
    // The file goes first and the sidecar second. If the program stops in between, the sidecar is
    // missing or belongs to the earlier content, so a later call without a checksum fetches again.
    file.commit(target);
    store::atomic_write(sidecar, sha256, store::Durability::refetchable);
}

void Network::download(const std::string& url, const fs::path& target,
                       const std::optional<std::string>& given_checksum,
                       std::optional<std::uint64_t> size) const {
    store::reject_symlinks(target);
    const auto checksum = checked_checksum(given_checksum);
    if (!checksum.empty()) {
        if (keep_by_checksum(target, checksum, size)) return;
        // A copy from the cache gets no sidecar, and an exception from it leaves download at once,
        // without any of the attempts below.
        if (local_cache && local_cache->copy(target, checksum, size)) {
            status("Reused Minecraft cache: " + file_name(target));
            return;
        }
    }
    const auto sidecar = sidecar_path(target);
    if (checksum.empty() && keep_by_sidecar(target, sidecar, size)) return;

    const auto parent = target.parent_path();
    if (parent.empty()) throw Error("Missing download parent");
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) throw orvane::system_error(error);

    std::exception_ptr last;
    // Any exception uses up an attempt, a wrong size or checksum as much as a broken connection,
    // and the next one starts without a pause and from the first byte.
    for (int number = 1; number <= attempts; ++number) {
        status("Downloading " + file_name(target) + " (attempt " + std::to_string(number) + ")");
        try {
            attempt(url, target, sidecar, checksum, size);
            return;
        } catch (...) {
            // Only the latest failure is kept; it becomes the cause of the final error.
            last = std::current_exception();
        }
    }
    throw Error("Unable to download " + target.string(), last);
}

} // namespace orvane_core::net
