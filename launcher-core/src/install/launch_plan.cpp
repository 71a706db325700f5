/*
 * Turns the gathered install inputs into the command line that starts the game. build_plan first
 * makes one table of variables, expands the profile's JVM arguments from it, and then adds
 * logging, instance options, main class, game arguments and window size in that order. Account
 * values are not known here: their placeholders stay in the arguments, which is what lets
 * Prepared::redacted find and mask them. launch_plan stores the masked copy on disk and returns
 * the unmasked one.
 */
#include "install/launch_plan.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "install/quick_play_args.hpp"
#include "model/jvm_args.hpp"
#include "session/quick_play.hpp"
#include "support/error.hpp"
#include "support/shell_words.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::json::find;
using orvane::json::find_string;
using orvane::json::Value;
using namespace std::string_view_literals;

constexpr std::string_view launcher_name = "ProjectOrvane";
constexpr std::string_view launcher_version = "0.1.5";
constexpr std::string_view ignore_list_prefix = "-DignoreList=";
constexpr std::string_view quick_play_path_argument = "--quickPlayPath";
constexpr std::string_view account_mask = "<account>";

/// In the order in which the redacted copy replaces them.
constexpr std::array account_variables{"auth_access_token"sv, "auth_uuid"sv, "auth_player_name"sv,
                                       "auth_session"sv,      "clientid"sv,  "auth_xuid"sv};

std::string text_of(const fs::path& path) {
    return orvane::utf8_lossy(path.native());
}

// Doubled braces are literal braces in a format string, so "clientid" gives "${clientid}".
std::string placeholder(std::string_view name) {
    return fmt::format("${{{}}}", name);
}

std::string classpath_of(const PlanInputs& inputs, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < inputs.classpath.size(); ++i) {
        if (i > 0) joined += separator;
        joined += text_of(inputs.classpath[i]);
    }
    return joined;
}

// A profile with an "arguments.jvm" list gets exactly that list, filtered for the Java's platform
// and expanded. One without it gets the three arguments below, which the game needs to find its
// native libraries and classes.
std::vector<std::string> jvm_arguments(const PlanInputs& inputs,
                                       const metadata::Variables& variables) {
    if (const auto* list = find(inputs.profile, {"arguments", "jvm"}); list && list->is_array()) {
        return metadata::arguments(*list, inputs.java.platform, variables);
    }
    return {fmt::format("-Djava.library.path={}", text_of(inputs.natives_directory)), "-cp",
            variables.at("classpath")};
}

/// The logging argument, after fetching its configuration; nothing without `logging.client`.
std::optional<std::string> logging_argument(const PlanInputs& inputs,
                                            metadata::Variables& variables,
                                            const net::Network& network) {
    const auto* client = find(inputs.profile, {"logging", "client"});
    if (!client || !client->is_object()) return std::nullopt;
    const auto* id = find_string(*client, {"file", "id"});
    if (!id) throw Error("No logging config ID");
    const auto target =
        store::safe_join(inputs.game_root / "assets" / "log_configs", id->get_string());
    download_artifact(network, *find(*client, {"file"}), target);
    // "path" joins the shared table only now, once the file is in place. The JVM arguments were
    // expanded earlier and do not see it; the game arguments, expanded later, do.
    variables.insert_or_assign("path", text_of(target));
    const auto* argument = find_string(*client, {"argument"});
    if (!argument) throw Error("Missing logging argument");
    return metadata::expand(argument->get_string(), variables);
}

// Profiles without a "minecraftArguments" string go through quick_play::game_arguments, which also
// receives the destination. The older single string has no place for a destination, so asking for
// one is an error rather than being silently dropped.
std::vector<std::string> game_arguments(const PlanInputs& inputs,
                                        const metadata::Variables& variables) {
    const auto* legacy = find_string(inputs.profile, {"minecraftArguments"});
    if (!legacy) {
        return quick_play::game_arguments(inputs.profile, inputs.java.platform, variables,
                                          inputs.destination);
    }
    if (inputs.destination) throw Error("This loader does not support Mojang Quick Play");
    auto words = orvane::split_shell_words(legacy->get_string());
    if (!words) throw Error("Invalid legacy arguments");
    // Splitting comes before expansion, so a value with spaces stays one argument: "--gameDir
    // ${game_directory}" is two words, and remains two when the directory is "/my games".
    for (auto& word : *words) word = metadata::expand(word, variables);
    return std::move(*words);
}

/// The game writes its Quick Play log into this folder when its arguments ask it to.
void create_quick_play_folder(const PlanInputs& inputs) {
    const auto log = store::safe_join(inputs.instance.directory,
                                      quick_play::log_path(inputs.instance.game_version));
    const auto folder = log.parent_path();
    if (folder.empty()) throw Error("Quick Play log has no directory");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw orvane::system_error(error);
}

void append_window(const std::optional<model::WindowConfig>& window,
                   std::vector<std::string>& args) {
    if (!window) return;
    args.insert(args.end(), {"--width", std::to_string(window->width), "--height",
                             std::to_string(window->height)});
    if (window->fullscreen) args.emplace_back("--fullscreen");
}

void append(std::vector<std::string>& to, std::vector<std::string> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// An absent or unreadable file gives no value, which compares unequal to any text, so
// write_plan_file then writes the plan anew.
std::optional<std::string> read_if_possible(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return text;
}

} // namespace

// Works on placeholders, not on account values: it must be applied to a plan whose placeholders
// have not been filled in, as it would find nothing to mask afterwards. The plan itself is left
// unchanged.
Prepared Prepared::redacted() const {
    auto copy = *this;
    for (auto& arg : copy.args) {
        for (const auto name : account_variables) {
            const auto hidden = placeholder(name);
            // The search resumes behind the inserted mask, so repeated placeholders within one
            // argument are all replaced.
            for (auto at = arg.find(hidden); at != std::string::npos;
                 at = arg.find(hidden, at + account_mask.size())) {
                arg.replace(at, hidden.size(), account_mask);
            }
        }
    }
    return copy;
}

metadata::Variables launch_variables(const PlanInputs& inputs) {
    const auto* id = find_string(inputs.profile, {"id"});
    if (!id) throw Error("Missing profile ID");
    // The separator follows the platform of the chosen Java, since that runtime is what parses the
    // classpath.
    const auto separator = inputs.java.platform.os == "windows" ? ";" : ":";
    const auto assets = inputs.game_root / "assets";
    metadata::Variables variables{
        {"natives_directory", text_of(inputs.natives_directory)},
        {"launcher_name", std::string(launcher_name)},
        {"launcher_version", std::string(launcher_version)},
        {"classpath", classpath_of(inputs, separator)},
        {"classpath_separator", separator},
        {"library_directory", text_of(inputs.game_root / "libraries")},
        {"version_name", std::string(id->get_string())},
        {"game_directory", text_of(inputs.instance.directory)},
        {"assets_root", text_of(assets)},
        {"assets_index_name", inputs.asset_index},
        {"version_type", "release"},
        {"user_type", "msa"},
        {"user_properties", "{}"},
        {"game_assets", text_of(assets / "virtual" / inputs.asset_index)},
        {"quickPlayPath", quick_play::log_path(inputs.instance.game_version)},
    };
    // After expansion an argument still reads "${auth_uuid}", the exact text Prepared::redacted
    // searches for.
    for (const auto name : account_variables) {
        variables.insert_or_assign(std::string(name), placeholder(name));
    }
    return variables;
}

void exclude_vanilla_from_bootstrap(std::vector<std::string>& jvm_args,
                                    const fs::path& client_jar) {
    const auto name = client_jar.filename().native();
    if (!orvane::is_utf8(name)) throw Error("Invalid Minecraft client filename");
    for (auto& arg : jvm_args) {
        if (!arg.starts_with(ignore_list_prefix)) continue;
        std::string_view listed(arg);
        listed.remove_prefix(ignore_list_prefix.size());
        bool present = false;
        // Compares whole comma-separated items, not substrings. For "a.jar,b.jar" and the name
        // "c.jar", it checks "a.jar", then "b.jar", finds no further comma and stops, and ",c.jar"
        // is appended. A name already listed leaves the argument as it is, so a second call
        // changes nothing.
        while (!present) {
            const auto comma = listed.find(',');
            present = listed.substr(0, comma) == name;
            if (comma == std::string_view::npos) break;
            listed.remove_prefix(comma + 1);
        }
        if (!present) arg += "," + name;
    }
}

// The order of the steps is part of the result: Java takes what stands before the main class as
// its own options and passes what follows to the game.
Prepared build_plan(const PlanInputs& inputs, const net::Network& network) {
    auto variables = launch_variables(inputs);
    auto args = jvm_arguments(inputs, variables);
    // Runs before the instance's extra JVM arguments are appended, so an ignore list given there
    // is left untouched.
    exclude_vanilla_from_bootstrap(args, inputs.client_jar);
    if (auto logging = logging_argument(inputs, variables, network)) args.push_back(*logging);
    append(args, model::extra_jvm_args(inputs.instance));

    const auto* main_class = find_string(inputs.profile, {"mainClass"});
    if (!main_class) throw Error("No game main class");
    args.emplace_back(main_class->get_string());
    append(args, game_arguments(inputs, variables));

    // Looks for the flag as a whole argument of its own, after expansion and platform rules have
    // decided whether the profile uses it.
    if (std::find(args.begin(), args.end(), quick_play_path_argument) != args.end()) {
        create_quick_play_folder(inputs);
    }
    append_window(inputs.instance.window, args);

    return {.java = inputs.java,
            .directory = inputs.instance.directory,
            .args = std::move(args),
            .game_version = inputs.instance.game_version,
            .main_class = std::string(main_class->get_string())};
}

void write_plan_file(const fs::path& data_directory, const orvane::Uuid& id, const Prepared& plan) {
    const auto path = data_directory / "plans" / (orvane::to_string(id) + ".json");
    const auto text = orvane::json::pretty(plan.redacted());
    store::reject_symlinks(path);
    // The link check above comes first so that neither this read nor the write goes through a
    // link.
    if (read_if_possible(path) == text) return;
    store::atomic_write(path, text);
}

Prepared launch_plan(const fs::path& data_directory, const PlanInputs& inputs,
                     const net::Network& network) {
    // A failure to write the plan file propagates, so no plan is returned without its redacted
    // copy on disk.
    auto plan = build_plan(inputs, network);
    write_plan_file(data_directory, inputs.instance.id, plan);
    return plan;
}

} // namespace orvane_core::install
