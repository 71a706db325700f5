/*
 * Lists the pictures in an instance's screenshot folder and serves them to the page. A scan gives
 * each file a key made from its name; a request brings that key back, and it is decoded, checked
 * as a bare name and joined to the folder of the instance found by id. The file is then read up to
 * a limit and returned whole or as a thumbnail. Requests run on the task pool behind one shared
 * semaphore, and failures below the answer are exceptions that become the same 404.
 */
#include "app/screenshots.hpp"

#include "files/paths.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace orvane_desktop::screenshots {
namespace {

namespace fs = std::filesystem;
using orvane::Error;
using orvane_core::model::Instance;

constexpr std::string_view folder_name = "screenshots";

std::string_view content_type(Format format) {
    switch (format) {
    case Format::png: return "image/png";
    case Format::jpeg: return "image/jpeg";
    case Format::webp: return "image/webp";
    }
    return "application/octet-stream";
}

/// The name that `key` stands for; fails unless it is unpadded base64url of UTF-8 text.
std::string decode_key(std::string_view key) {
    // Checked before decoding, so that "=" padding and the "+" and "/" of the ordinary base64
    // alphabet are refused here.
    const bool url_alphabet = std::ranges::all_of(
        key, [](char c) { return orvane::ascii_alnum(c) || c == '-' || c == '_'; });
    const auto name = url_alphabet ? orvane::base64_decode(key) : std::nullopt;
    if (!name) throw Error("The screenshot key is not unpadded base64url");
    if (!orvane::is_utf8(*name)) throw Error("The screenshot name is not valid UTF-8");
    return *name;
}

/// Whether `name` is one whole path component: anything but "/" and NUL, never "." or "..".
/// ":" and "\" are ordinary characters of a file name here.
bool bare_file_name(std::string_view name) {
    // The explicit length 2 keeps the NUL in the searched set; without it the view would end after
    // "/".
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

/// Reads at most `limit` bytes and one more, so that a longer file shows itself.
std::string read_bounded(int fd, std::uint64_t limit) {
    std::string bytes;
    char buffer[64 * 1024];
    // The loop stops once the total has passed `limit`, which can be by up to one 64 KiB buffer.
    // Callers must compare the size with the limit, as the result does not say that it was cut.
    while (bytes.size() <= limit) {
        const auto read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) throw orvane::errno_error("Could not read the screenshot");
        if (read == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(read));
    }
    return bytes;
}

std::uint32_t scaled_side(double side) {
    // Rounding can reach 0 for very long, thin pictures: 10000x10 is scaled by 0.048, and its
    // height of 0.48 rounds to 0 and is raised to 1.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(side)));
}

Image thumbnail_of(std::string_view bytes, Format format) {
    const auto picture = thumbnail::decode(bytes, format, decode_memory_limit);
    // The smaller ratio makes both sides fit: 1920x1080 gives min(0.25, 0.296), so 480x270, while
    // 100x100 gives min(4.8, 3.2) and grows to 320x320.
    const double factor = std::min(double(thumbnail_width) / picture.width,
                                   double(thumbnail_height) / picture.height);
    const auto scaled = thumbnail::scale(picture, scaled_side(picture.width * factor),
                                         scaled_side(picture.height * factor));
    return {"image/jpeg", thumbnail::encode_jpeg(scaled, thumbnail_quality)};
}

/// The instance text and the key of a request path "/{instance}/{key}".
std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    const auto slash = path.find('/');
    // Without a slash this takes the whole rest, so a bad identifier is reported before a missing
    // file name. Both returned views point into `path` and are valid only as long as its text.
    const auto instance_text = path.substr(0, slash);
    if (!orvane::parse_uuid_any_form(instance_text)) throw Error("Invalid instance identifier");
    if (slash == std::string_view::npos) throw Error("Missing filename");
    const auto key = path.substr(slash + 1);
    if (key.find('/') != std::string_view::npos) throw Error("Invalid screenshot path");
    return {instance_text, key};
}

bool wants_full(std::string_view query) {
    const auto parameters = orvane::split(query, '&');
    // The whole parameter must match: "view=fullscreen" or "view=FULL" still gets the thumbnail.
    return std::ranges::find(parameters, std::string_view("view=full")) != parameters.end();
}

// Not stored by the page's cache, so a picture that failed once is asked for again.
const shell::SchemeResponse not_found{404, std::nullopt, {{"Cache-Control", "no-store"}}, {}};

} // namespace

orvane::FairSemaphore& readers() {
    // One semaphore for the whole process, created on first use, so its two permits are shared by
    // all who call this.
    static orvane::FairSemaphore semaphore(2);
    return semaphore;
}

std::optional<Format> format(std::string_view filename) {
    const auto dot = filename.rfind('.');
    // As for any path, a name that only starts with a dot has no extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const auto extension = orvane::ascii_lower(filename.substr(dot + 1));
    if (extension == "png") return Format::png;
    if (extension == "jpg" || extension == "jpeg") return Format::jpeg;
    if (extension == "webp") return Format::webp;
    return std::nullopt;
}

std::string key_of(std::string_view filename) {
    // Must stay the inverse of `decode_key`, which refuses padding and the ordinary alphabet.
    return orvane::base64_encode(filename, orvane::Base64::url, false);
}

std::uint64_t modified_milliseconds(const struct ::timespec& time) {
    // A negative time cast to unsigned would become a huge one. Otherwise 2 s and 500,000,000 ns
    // give 2500.
    if (time.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1000 +
           static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

void scan(const Instance& instance, std::vector<Screenshot>& shots) {
    const auto folder = orvane_core::store::safe_join(instance.directory, folder_name);
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    if (code && orvane::is_not_found(code)) return;
    if (code) throw orvane::system_error(code);
    for (; entries != fs::directory_iterator(); entries.increment(code)) {
        if (code) throw orvane::system_error(code);
        const auto& entry = *entries;
        const auto name = entry.path().filename().string();
        if (!orvane::is_utf8(name) || !format(name)) continue;
        // The status of the entry itself, not of a link's target, so a link to a picture is left
        // out of the gallery, just as `file_path` refuses to serve one.
        const auto type = entry.symlink_status(code).type();
        if (code) throw orvane::system_error(code);
        if (type != fs::file_type::regular) continue;
        struct ::stat status {};
        if (::lstat(orvane::system_path(entry.path()), &status) != 0) {
            if (errno == ENOENT) continue; // gone since the listing
            throw orvane::errno_error();
        }
        shots.push_back({instance.id, instance.name, name, modified_milliseconds(status.st_mtim),
                         static_cast<std::uint64_t>(status.st_size), key_of(name)});
    }
    // A failed increment turns the iterator into the end iterator, which ends the loop before the
    // check at its top; the error is caught here instead of passing for a complete listing.
    if (code) throw orvane::system_error(code);
}

std::pair<fs::path, Format> file_path(const fs::path& game_directory, std::string_view key) {
    const auto name = decode_key(key);
    if (!bare_file_name(name)) throw Error("Invalid screenshot name");
    const auto found = format(name);
    if (!found) throw Error("Unsupported screenshot format");
    // Only the folder is a relative path to check: the bare name cannot leave it, and the ":" or
    // "\" that a player's file name may hold would fail that check. No link may lie on the way.
    auto path = orvane_core::store::lexical_join(game_directory, folder_name) / name;
    orvane_core::store::reject_symlinks(path);
    return {std::move(path), *found};
}

Image read_image(const fs::path& game_directory, std::string_view key, bool thumbnail) {
    const auto [path, extension_format] = file_path(game_directory, key);
    // No link is followed, even one put in place since the path was checked.
    const auto file = orvane::open_file(path, O_RDONLY | O_NOFOLLOW);
    struct ::stat status {};
    // Asked of the open descriptor, not the path, so the file checked is the very one read below.
    if (::fstat(file.get(), &status) != 0) throw orvane::errno_error();
    if (!S_ISREG(status.st_mode)) throw Error("Expected a screenshot file");
    const auto bytes = read_bounded(file.get(), full_image_limit);
    if (bytes.size() > full_image_limit) throw Error("Invalid screenshot");
    if (thumbnail) return thumbnail_of(bytes, extension_format);
    // The full file goes out unchanged under the type of its extension, so its content must agree:
    // a JPEG renamed to ".png" fails here.
    if (thumbnail::sniff(bytes) != extension_format) throw Error("Invalid screenshot");
    return {std::string(content_type(extension_format)), bytes};
}

shell::SchemeResponse answer(const Library& library, const shell::SchemeRequest& request) {
    try {
        const auto [instance_text, key] = split_path(request.path);
        // Dereferenced without a check because `split_path` has already thrown for text that does
        // not parse.
        const auto id = *orvane::parse_uuid_any_form(instance_text);
        const auto instances = library.list();
        const auto instance = std::ranges::find(instances, id, &Instance::id);
        if (instance == instances.end()) throw Error("Unknown instance");
        auto image = read_image(instance->directory, key, !wants_full(request.query));
        // A success may be cached for a day (86400 seconds), and "nosniff" holds the browser to
        // the type given.
        return {
            200,
            std::move(image.content_type),
            {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "private, max-age=86400"}},
            std::move(image.bytes)};
    } catch (...) {
        // The page shows its own placeholder; why the picture is missing is not its concern.
        return not_found;
    }
}

shell::SchemeHandler scheme(const shell::States& states, orvane::TaskPool& pool) {
    // `states` and `pool` are held by reference and must outlive the handler and its queued tasks.
    // The library is looked up at each request, so it may be registered after the handler is made.
    return [&states, &pool](shell::SchemeRequest request, shell::SchemeResponder respond) {
        pool.submit([library = states.find<Library>(), request = std::move(request),
                     respond = std::move(respond)] {
            // Taken inside the task, so waiting blocks a pool thread and not the caller, and held
            // until `respond` has returned.
            const auto permit = readers().acquire();
            respond(library ? answer(*library, request) : not_found);
        });
    };
}

} // namespace orvane_desktop::screenshots
