#pragma once

#include "app/thumbnail.hpp"
#include "model/instance.hpp"
#include "shell/shell.hpp"
#include "support/fair_semaphore.hpp"
#include "support/json.hpp"
#include "support/task_pool.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The screenshots that the game saved in every instance's "screenshots" folder, as one gallery,
// and the `screenshot` scheme that serves their thumbnails and full images to the page.
//
// A screenshot is named by its instance and its key: the file name's UTF-8 bytes as unpadded
// base64url, so that any name fits in an address.
namespace orvane_desktop::screenshots {

/// Where the gallery finds the instances: the launcher's library, in its stored order. It is
/// registered as application state.
struct Library {
    std::function<std::vector<orvane_core::model::Instance>()> list;
};

/// One gallery entry.
struct Screenshot {
    orvane::Uuid instance_id;
    std::string instance_name;
    std::string filename;
    /// Unix milliseconds; 0 for a time before 1970.
    std::uint64_t modified = 0;
    std::uint64_t size = 0;
    std::string key;
};
BOOST_DESCRIBE_STRUCT(Screenshot, (), (instance_id, instance_name, filename, modified, size, key))

/// The gallery: every screenshot, and the names of the instances whose folder could not be
/// read. Neither is sorted.
struct Gallery {
    std::vector<Screenshot> shots;
    std::vector<std::string> unavailable;
};
BOOST_DESCRIBE_STRUCT(Gallery, (), (shots, unavailable))

using thumbnail::Format;

/// The largest full image served, in bytes.
constexpr std::uint64_t full_image_limit = 128ull * 1024 * 1024;
/// The most pixel memory a thumbnail may decode, in bytes.
constexpr std::size_t decode_memory_limit = 512ull * 1024 * 1024;
/// Thumbnails fit this box, enlarged or shrunk.
constexpr std::uint32_t thumbnail_width = 480;
constexpr std::uint32_t thumbnail_height = 320;
constexpr int thumbnail_quality = 85;

/// At most this many screenshots are read or decoded at once; the rest wait in order.
orvane::FairSemaphore& readers();

/// The picture format of a file name by its extension (ignoring ASCII case), or none.
std::optional<Format> format(std::string_view filename);

/// The key of a file name.
std::string key_of(std::string_view filename);

/// Appends the screenshots of `instance` to `shots`; an instance without a "screenshots"
/// folder has none. On a failure, entries already appended stay.
void scan(const orvane_core::model::Instance& instance, std::vector<Screenshot>& shots);

/// The file that `key` names in the screenshot folder of `game_directory`, and its format.
/// Fails with "Invalid screenshot name" unless the key names a bare file name, and with
/// "Unsupported screenshot format" for a name of another kind of file.
std::pair<std::filesystem::path, Format> file_path(const std::filesystem::path& game_directory,
                                                   std::string_view key);

/// A served picture.
struct Image {
    std::string content_type;
    std::string bytes;
};

/// The full file, unchanged, or a JPEG thumbnail that fits the thumbnail box.
Image read_image(const std::filesystem::path& game_directory, std::string_view key, bool thumbnail);

/// The modification time of a file status in Unix milliseconds, 0 before 1970.
std::uint64_t modified_milliseconds(const struct ::timespec& time);

/// The handler of the `screenshot` scheme: "/{instance id}/{key}", with "view=full" among the
/// query's parameters for the full image. Each request waits for a reader on `pool`; every
/// failure is an empty 404.
shell::SchemeHandler scheme(const shell::States& states, orvane::TaskPool& pool);

/// The answer to one scheme request, on the calling thread.
shell::SchemeResponse answer(const Library& library, const shell::SchemeRequest& request);

} // namespace orvane_desktop::screenshots

namespace orvane::json {
template <>
struct Rules<orvane_desktop::screenshots::Screenshot> : CamelCaseRecord {};
} // namespace orvane::json
