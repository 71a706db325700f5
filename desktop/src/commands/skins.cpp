#include "commands/skins.hpp"

#include "auth/wardrobe.hpp"
#include "files/atomic_write.hpp"
#include "launcher/launcher.hpp"
#include "support/error.hpp"
#include "support/url.hpp"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace orvane_desktop {
namespace {

constexpr std::size_t longest_stem = 64; // characters
constexpr std::string_view reserved = "<>:\"/\\|?*";

/// The length in bytes of the UTF-8 character that starts with `lead`.
std::size_t character_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >> 5 == 0x6) return 2;
    if (lead >> 4 == 0xE) return 3;
    return 4;
}

/// C0 and C1 controls: a single byte below 0x20 or 0x7F, or "\xC2\x80" to "\xC2\x9F".
bool is_control(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
    return character.size() == 2 && lead == 0xC2 &&
           static_cast<unsigned char>(character[1]) <= 0x9F;
}

/// Asks on the main thread where to save, and waits for the answer. Only the dialog's answer
/// holds the promise, so a dialog that goes without answering breaks the wait as a cancel. The
/// dialog is the command's own: a page holds no grant for it and cannot open one by itself.
std::optional<std::string> ask_where(shell::Shell& shell, const shell::Caller& caller,
                                     const std::string& file_name) {
    std::promise<std::optional<std::string>> chosen;
    auto answer = chosen.get_future();
    shell.run_on_main([&shell, &caller, &file_name,
                       held = std::make_shared<decltype(chosen)>(std::move(chosen))] {
        auto* window = shell.find(shell::WindowRef{caller.serial});
        shell.save_dialog(
            {.file_name = file_name, .filters = {{"Minecraft skin", {"png"}}}}, window,
            [held](std::optional<std::string> location) { held->set_value(std::move(location)); });
    });
    try {
        return answer.get();
    } catch (const std::future_error& error) {
        if (error.code() != std::future_errc::broken_promise) throw;
        return std::nullopt;
    }
}

} // namespace

std::string skin_file_name(std::string_view name) {
    std::string stem;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size() && characters < longest_stem; ++characters) {
        const auto length =
            std::min(character_length(static_cast<unsigned char>(name[at])), name.size() - at);
        const auto character = name.substr(at, length);
        const bool replaced =
            is_control(character) || (length == 1 && reserved.find(character[0]) != reserved.npos);
        stem += replaced ? std::string_view("_") : character;
        at += length;
    }
    const auto first = stem.find_first_not_of(" .");
    stem = first == std::string::npos ? std::string() : stem.substr(first);
    stem.erase(stem.find_last_not_of(" .") + 1);
    return (stem.empty() ? std::string("skin") : stem) + ".png";
}

std::filesystem::path path_of_file_url(std::string_view url) {
    const auto parsed = orvane::parse_url(url);
    const auto path =
        parsed && parsed->scheme == "file" && (parsed->host.empty() || parsed->host == "localhost")
            ? orvane::percent_decode(parsed->path)
            : std::nullopt;
    if (!path || path->find('\0') != std::string::npos) {
        throw orvane::Error("URL is not a valid path");
    }
    return *path;
}

void add_skin_commands(Commands& commands, shell::Shell& shell) {
    namespace wardrobe = orvane_core::auth::wardrobe;
    using LauncherRef = std::shared_ptr<orvane_core::Launcher>;
    commands.add("lookup_skin", keys("username"), [](LauncherRef app, std::string username) {
        return wardrobe::lookup_skin(app->network(), username);
    });
    commands.add("lookup_player", keys("username"), [](LauncherRef app, std::string username) {
        return wardrobe::lookup_player(app->network(), username);
    });
    commands.add("player_skin", keys("id"), [](LauncherRef app, orvane::Uuid id) {
        return wardrobe::player_skin(app->network(), id);
    });
    commands.add("skin_png", keys("skin"), [](LauncherRef app, orvane_core::auth::SkinView skin) {
        return wardrobe::skin_png(app->network(), skin);
    });
    commands.add("export_skin_png", labelled("exporting a skin"), keys("name", "model", "png"),
                 [&shell](shell::Caller caller, std::string name,
                          orvane_core::auth::SkinModel model, std::vector<std::uint8_t> png) {
                     const std::string_view bytes(reinterpret_cast<const char*>(png.data()),
                                                  png.size());
                     wardrobe::validate_skin_png(bytes, model);
                     const auto location = ask_where(shell, caller, skin_file_name(name));
                     if (!location) return; // cancelled: nothing is written
                     orvane_core::store::atomic_write(path_of_file_url(*location), bytes);
                 });
    // The account mutex is held across the renewal and the profile requests, so no other
    // account call sees the change half made.
    commands.add(
        "change_wardrobe", labelled("saving your wardrobe changes"), keys("uuid", "change"),
        [](LauncherRef app, std::string uuid, wardrobe::WardrobeChange change) {
            return app->accounts().with([&](orvane_core::auth::accounts::Accounts& accounts) {
                return accounts.change_wardrobe(app->network(), uuid, change);
            });
        });
}

} // namespace orvane_desktop
