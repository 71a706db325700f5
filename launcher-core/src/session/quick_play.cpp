#include "session/quick_play.hpp"

#include "files/atomic_write.hpp"
#include "files/image.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvane_core::quick_play {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;
using orvane::Uuid;

constexpr const char* history_file = "recent-play.json";
/// The game's log holds one join; anything larger is not one.
constexpr std::size_t max_log_bytes = 1024 * 1024;
constexpr std::size_t max_icon_bytes = 64 * 1024;

/// The content of a regular file of at most `limit` bytes; nothing for anything else.
std::optional<std::string> read_small_file(const fs::path& path, std::size_t limit) {
    const int fd = ::open(orvane::system_path(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    const orvane::UniqueFd file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    auto text = orvane::read_all(file.get());
    if (text.size() > limit) return std::nullopt;
    return text;
}

/// What makes two plays the same play.
auto key_of(const RecentPlay& play) {
    return std::tie(play.instance_id, play.game_version, play.kind, play.target);
}

/// The time of a play in the form the history keeps; nothing when `text` is no time.
std::optional<std::string> normal_time(std::string_view text) {
    const auto time = orvane::parse_iso8601(text);
    if (!time) return std::nullopt;
    return orvane::iso8601(*time);
}

std::optional<Kind> kind_of(std::string_view type) {
    if (type == "singleplayer") return Kind::singleplayer;
    if (type == "multiplayer") return Kind::multiplayer;
    return std::nullopt; // realms, which Quick Play by folder or address cannot open
}

const json::Value* member(const json::Value& entry, std::string_view name) {
    return json::find_string(entry, {name});
}

/// One entry of the game's log as a play of `instance`, without an id yet.
std::optional<RecentPlay> play_from_log(const json::Value& entry, const model::Instance& instance) {
    const auto* type = member(entry, "type");
    const auto* id = member(entry, "id");
    if (!id) id = member(entry, "identifier");
    const auto* time = member(entry, "lastPlayedTime");
    if (!type || !id || !time) return std::nullopt;
    const auto kind = kind_of(type->get_string());
    const auto when = normal_time(time->get_string());
    if (!kind || !when) return std::nullopt;
    RecentPlay play{.kind = *kind,
                    .instance_id = instance.id,
                    .game_version = instance.game_version,
                    .target = std::string(id->get_string()),
                    .last_played = *when};
    const auto* name = member(entry, "name");
    // The game writes the world's or server's own name, which may hold anything.
    play.name = name ? orvane::without_control_characters(name->get_string()) : play.target;
    if (!valid_target(play.destination())) return std::nullopt;
    return play;
}

/// The plays of the instance's Quick Play log; none when it cannot be read. The game writes
/// an array, but a lone object is taken too.
std::vector<RecentPlay> plays_from_log(const model::Instance& instance) {
    std::vector<RecentPlay> plays;
    try {
        const auto path = store::lexical_join(instance.directory, log_path(instance.game_version));
        const auto text = read_small_file(path, max_log_bytes);
        if (!text) return plays;
        const auto document = json::parse_value(*text);
        const auto add = [&](const json::Value& entry) {
            if (auto play = play_from_log(entry, instance)) plays.push_back(std::move(*play));
        };
        if (document.is_array()) {
            for (const auto& entry : document.get_array()) add(entry);
        } else {
            add(document);
        }
    } catch (const std::exception&) {
        // A log being written, or one the game never finished, is read again next time.
    }
    return plays;
}

std::vector<RecentPlay> read_history(const fs::path& file) {
    return orvane::with_context(
        fmt::format("Could not read {}; it was left untouched", history_file), [&] {
            const auto text = store::read_if_exists(file);
            if (!text) return std::vector<RecentPlay>{};
            return json::parse<std::vector<RecentPlay>>(*text);
        });
}

/// Takes the log's plays into `plays`: a known play keeps its id and takes the new name and
/// time, a new one gets a new id.
void merge(std::vector<RecentPlay>& plays, std::vector<RecentPlay> found) {
    for (auto& play : found) {
        const auto known = std::ranges::find_if(
            plays, [&](const RecentPlay& other) { return key_of(other) == key_of(play); });
        if (known != plays.end()) {
            known->name = std::move(play.name);
            known->last_played = std::move(play.last_played);
        } else {
            play.id = orvane::random_uuid();
            plays.push_back(std::move(play));
        }
    }
}

/// Newest first, one entry per play, only plays that can still be opened, at most the limit.
std::vector<RecentPlay> tidy(std::vector<RecentPlay> plays,
                             const std::vector<model::Instance>& instances) {
    std::erase_if(plays, [&](const RecentPlay& play) {
        const bool known = std::ranges::any_of(instances, [&](const model::Instance& instance) {
            return instance.id == play.instance_id;
        });
        return !known || !valid_target(play.destination()) ||
               !orvane::parse_iso8601(play.last_played);
    });
    std::ranges::stable_sort(plays, std::greater{}, [](const RecentPlay& play) {
        return *orvane::parse_iso8601(play.last_played);
    });
    std::vector<RecentPlay> kept;
    for (auto& play : plays) {
        if (kept.size() == max_recent_plays) break;
        const bool seen = std::ranges::any_of(
            kept, [&](const RecentPlay& other) { return key_of(other) == key_of(play); });
        if (!seen) kept.push_back(std::move(play));
    }
    return kept;
}

} // namespace

std::string log_path(std::string_view game_version) {
    return fmt::format("quickPlay/orvane/{}.json", game_version);
}

std::vector<RecentPlay> History::refresh(const fs::path& data_directory,
                                         const std::vector<model::Instance>& instances) {
    const auto file = data_directory / history_file;
    const auto stored = read_history(file);
    auto plays = stored;
    for (const auto& instance : instances) merge(plays, plays_from_log(instance));
    plays = tidy(std::move(plays), instances);
    if (plays != stored) store::atomic_write(file, json::pretty(plays));
    return plays;
}

fs::path world_path(const model::Instance& instance, std::string_view name) {
    if (!valid_world_folder(name)) throw Error("Invalid Quick Play world folder");
    auto folder = store::safe_join(instance.directory, "saves/" + std::string(name));
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(folder / "level.dat", error))) {
        throw Error("This world no longer exists");
    }
    return folder;
}

std::optional<std::string> world_icon(const model::Instance& instance, std::string_view target) {
    try {
        const auto icon =
            read_small_file(world_path(instance, target) / "icon.png", max_icon_bytes);
        if (!icon) return std::nullopt;
        return image::png_icon(*icon);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace orvane_core::quick_play
