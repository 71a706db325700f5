/*
 * Lists, reads and redacts the saved logs in a game directory's "logs" folder. read_text checks
 * the name and path, then gets the contents through read_limited; read splits that text with
 * lines_of and redacts the lines it keeps. read_text itself returns the text unredacted, so a
 * caller that passes it on must run redact over it. A log file that is a symbolic link is left out
 * by list and refused by read_text.
 */
#include "session/logs.hpp"

#include "support/error.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

namespace orvane_core::logs {

using orvane::Error;
namespace fs = std::filesystem;

namespace {

bool valid_name(std::string_view name) {
    return name.find_first_of("/\\") == std::string_view::npos &&
           (name.ends_with(".log") || name.ends_with(".log.gz"));
}

std::uint64_t modified_millis(const struct stat& info) {
    if (info.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
           static_cast<std::uint64_t>(info.st_mtim.tv_nsec / 1'000'000);
}

/// Reads all of `fd`, plain or gzip, failing past the viewing limit (also while inflating).
std::string read_limited(int fd, bool gzip) {
    const auto too_big = [] { return Error("This log exceeds the 8 MiB viewing limit"); };
    std::string text;
    if (!gzip) {
        char buffer[65536];
        for (;;) {
            const auto count = ::read(fd, buffer, sizeof buffer);
            // A signal can interrupt the read before it delivers anything; that is no failure, so
            // the read is repeated.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) throw Error("Could not read the selected log");
            if (count == 0) return text;
            if (text.size() + static_cast<std::size_t>(count) > max_log_bytes) throw too_big();
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    // gzclose closes the descriptor it was given, while read_text closes `fd` itself; the
    // duplicate keeps `fd` from being closed twice.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    gzFile file = copy < 0 ? nullptr : gzdopen(copy, "rb");
    if (!file) {
        // A failed gzdopen has not taken over the duplicate, which would leak if it were not
        // closed here.
        if (copy >= 0) ::close(copy);
        throw Error("Could not read the selected log");
    }
    char buffer[65536];
    for (;;) {
        const int count = gzread(file, buffer, sizeof buffer);
        if (count < 0) {
            gzclose(file);
            throw Error("Could not read the selected log");
        }
        if (count == 0) break;
        // Checked on the inflated size before appending, so `text` stays within the limit however
        // far a small file expands.
        if (text.size() + static_cast<std::size_t>(count) > max_log_bytes) {
            gzclose(file);
            throw too_big();
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    gzclose(file);
    return text;
}

} // namespace

std::vector<LogFile> list(const fs::path& game_directory) {
    const auto folder = game_directory / "logs";
    std::error_code error;
    const auto kind = fs::symlink_status(folder, error);
    if (error && !orvane::is_not_found(error)) throw orvane::system_error(error);
    if (kind.type() == fs::file_type::not_found) return {};
    if (kind.type() == fs::file_type::symlink) {
        throw Error("The logs folder must not be a symbolic link");
    }
    if (kind.type() != fs::file_type::directory) throw Error("The logs path is not a folder");
    std::vector<LogFile> files;
    for (fs::directory_iterator it(folder), end; it != end; it.increment(error)) {
        if (error) throw orvane::system_error(error);
        const auto name = it->path().filename().string();
        struct stat info {};
        // lstat looks at a link itself and not at its target, so links are skipped along with
        // folders and names that are not UTF-8.
        if (!orvane::is_utf8(name) || !valid_name(name) ||
            ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        files.push_back({name, modified_millis(info)});
    }
    // A failed increment turns the iterator into the end and so leaves the loop; without this
    // check, a listing cut short would pass as complete.
    if (error) throw orvane::system_error(error);
    std::ranges::sort(files, [](const LogFile& a, const LogFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return files;
}

std::string read_text(const fs::path& game_directory, std::string_view name) {
    if (!valid_name(name)) throw Error("Invalid log filename");
    const auto path = game_directory / "logs" / fs::path(std::string(name));
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
        throw Error("The selected log must be a regular file");
    }
    const auto folder = fs::canonical(game_directory / "logs", error);
    const auto resolved = fs::canonical(path, error);
    // With links resolved, the file must lie directly in the resolved folder.
    if (error || resolved.parent_path() != folder) throw Error("Invalid log path");
    // O_NOFOLLOW makes the open fail if the file was replaced by a symbolic link after the checks
    // above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw Error("Could not open the selected log");
    try {
        auto text = read_limited(fd, name.ends_with(".gz"));
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// The result points into `text`, which must outlive it. The text "a\r\nb\n" gives "a" and "b",
// with no empty line after the final feed; a carriage return at the very end, with no feed after
// it, stays.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

SavedLog read(const fs::path& game_directory, std::string_view name) {
    const auto text = read_text(game_directory, name);
    const auto lines = lines_of(text);
    SavedLog saved;
    saved.truncated = lines.size() > max_saved_lines;
    const auto first = saved.truncated ? lines.size() - max_saved_lines : 0;
    for (auto i = first; i < lines.size(); ++i) saved.lines.push_back(redact(lines[i]));
    return saved;
}

std::string redact(std::string_view line) {
    static const RE2 jwt(R"(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)");
    static const RE2 after(
        R"((--accessToken[ =]+|--session[ =]+|Bearer +|Session ID is +)[^\s,;"'()\[\]]+)");
    std::string text = orvane::utf8_lossy(line);
    // A web token after "--accessToken " is replaced here, and the second pattern then replaces
    // the marker with itself, so markers do not pile up. The group keeps the words before the
    // value readable.
    RE2::GlobalReplace(&text, jwt, "<redacted>");
    RE2::GlobalReplace(&text, after, "\\1<redacted>");
    return text;
}

} // namespace orvane_core::logs
