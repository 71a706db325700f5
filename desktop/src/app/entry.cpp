#include "app/entry.hpp"

#include "app/presence.hpp"
#include "app/screenshots.hpp"
#include "app/window_lifecycle.hpp"
#include "app/window_size.hpp"
#include "files/atomic_write.hpp"
#include "launcher/launcher.hpp"
#include "model/settings.hpp"
#include "platform/build_settings.hpp"
#include "shell/restart.hpp"
#include "support/error.hpp"
#include "support/file_io.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/self_update.hpp"
#include "updates/update_cache.hpp"
#include "updates/update_state.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>

namespace orvane_desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t context_stack = 8 * 1024 * 1024;

/// Set once a start-up failure is shown: however the process then ends, it ends with code 1.
bool startup_failed = false;

/// A granted restart to update, kept until the process is replaced by the installed executable.
std::optional<update_activity::Restart> replacing;

/// Requested once the launcher is closing: every transfer of the core and of the self-update
/// then ends, and so does the work that waits for one.
std::stop_source closing;

/// How often the exit's wait runs the work posted to the main thread again.
constexpr auto exit_poll = std::chrono::milliseconds(20);

/// Builds the context on a thread with an 8 MiB stack, as the generated tables are deep.
Context build_context_on_large_stack(std::span<const shell::EmbeddedFile> files) {
    struct Job {
        std::span<const shell::EmbeddedFile> files;
        std::optional<Context> context;
    } job{files, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack);
    pthread_t thread;
    const auto run = [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
            job->context = build_context(job->files);
        } catch (...) {
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, &job) != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::exit(101);
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fputs("The generated application context failed during its creation\n", stderr);
        std::exit(101);
    }
    return std::move(*job.context);
}

/// The per-application data directory of the platform: `$XDG_DATA_HOME/<identifier>`.
fs::path platform_data_directory(const std::string& identifier) {
    const fs::path base = shell::user_data_directory();
    if (base.empty() || !base.is_absolute()) {
        throw orvane::Error("Could not find the folder for application data");
    }
    return base / identifier;
}

std::optional<fs::path> data_directory_override() {
    const char* value = std::getenv("ORVANE_DATA_DIR");
    if (!value) return std::nullopt;
    return fs::path(value);
}

/// The running games as the window lifecycle sees them: the core's process manager.
class ProcessGames final : public window_lifecycle::Games {
public:
    explicit ProcessGames(std::shared_ptr<orvane_core::process::Processes> processes)
        : processes_(std::move(processes)) {}
    bool running(const orvane::Uuid& instance) const override {
        return processes_->running(instance);
    }
    void launcher_log(const orvane::Uuid& instance, const std::string& line) override {
        processes_->launcher_log(instance, line);
    }

private:
    std::shared_ptr<orvane_core::process::Processes> processes_;
};

/// Where the core connects: the end-to-end program also trusts the authority that
/// `ORVANE_TEST_CA` names.
orvane_core::net::Connection connection() {
    orvane_core::net::Connection connection{.closing = closing.get_token()};
    if (!orvane::build::test_build()) return connection;
    if (const char* authority = std::getenv("ORVANE_TEST_CA")) {
        connection.extra_authority_pem = orvane::read_file(authority);
    }
    return connection;
}

/// The instances whose screenshots the gallery shows; none once the core is gone.
screenshots::Library screenshot_library(const std::shared_ptr<orvane_core::Launcher>& launcher) {
    return {.list = [weak = std::weak_ptr(launcher)] {
        const auto launcher = weak.lock();
        return launcher ? launcher->list() : std::vector<orvane_core::model::Instance>();
    }};
}

/// The phases in which a game starts or ends, which the social presence reports at once.
bool presence_changes(const std::string& phase) {
    return phase == "running" || phase == "stopped" || phase == "exited" || phase == "failed";
}

/// Pushes every status change of a game to the pages as "launcher-status", and wakes the
/// social heartbeat when a game starts or ends.
void install_status_listener(shell::Shell& shell, orvane_core::process::Processes& processes,
                             std::shared_ptr<presence::Presence> presence) {
    processes.set_status_listener(
        [&shell, presence](const orvane::Uuid& id, const orvane_core::process::Status& status) {
            if (presence_changes(status.phase)) presence->wake();
            try {
                orvane::json::Object payload;
                payload["id"] = orvane::json::to_value(id);
                payload["status"] = orvane::json::to_value(status);
                shell.emit("launcher-status", payload);
            } catch (...) {
                // A status that cannot be pushed is read by the page's next poll.
            }
        });
}

/// The updater facility: its configuration from the application context, the running executable
/// and the restart that ends the event loop, after which the process is replaced.
std::shared_ptr<updates::Facility> updater_facility(shell::Shell& shell, const Context& context) {
    auto facility = std::make_shared<updates::Facility>();
    facility->config = updater::configured(context.plugins);
    facility->executable = orvane_desktop::shell::running_executable();
    facility->connection = connection();
    facility->restart = [&shell](update_activity::Restart restart) {
        replacing.emplace(std::move(restart));
        shell.exit(0);
    };
    return facility;
}

/// The start-up update: a saved update that was never tried is checked and installed before any
/// window opens; the windows open afterwards however the check ended.
void start_up_update(shell::Shell& shell, const Context& context,
                     const updates::Environment& environment) {
    std::thread([&shell, &context, environment] {
        try {
            updates::check(*shell.states().get<updates::Updates>(), environment, false, true);
        } catch (...) {
            // The check shows its own failures in the update view; whatever else escapes it must
            // neither end the program nor keep the windows from opening.
        }
        if (!replacing) open_launcher_windows_later(shell, context);
    }).detach();
}

/// Whether the previous run left a saved update that this start should install first.
bool startup_candidate(const updates::Facility& facility, const std::filesystem::path& data,
                       orvane_core::settings::Channel channel, const std::string& version) {
    if (!facility.config || facility.executable.empty()) return false;
    const auto name = orvane::json::to_value(channel);
    return update_cache::Cache(data).startup_candidate(name.as_string(), facility.executable,
                                                       version);
}

/// The end-to-end program started with `ORVANE_REPORT_STARTUP` prints on its own line, for the
/// start-up measurement, when the main window's interface first stood complete behind the
/// start-up screen: the wall clock in milliseconds since the epoch, as the page's mark has it.
void report_startup(shell::Window& window) {
    if (!orvane::build::test_build() || !std::getenv("ORVANE_REPORT_STARTUP")) return;
    window.when_marked("startup-interface-ready", [](double time) {
        std::printf("%.1f\n", time);
        std::fflush(stdout);
    });
}

void handle_menu(shell::Shell& shell, const std::string& id) {
    if (id == "reopen-launcher") {
        if (auto lifecycle = shell.states().find<window_lifecycle::Lifecycle>())
            lifecycle->reopen();
    } else if (id == "quit-launcher") {
        const auto launcher = shell.states().find<orvane_core::Launcher>();
        if (!launcher || !launcher->processes()->has_running_game()) {
            shell.exit(0);
            return;
        }
        shell.message_dialog({shell::MessageDialog::Kind::warning,
                              "Quit Project Orvane?",
                              "Quitting will also stop Minecraft. Unsaved progress may be lost.",
                              {"Quit", "Cancel"}},
                             nullptr, [&shell](std::optional<std::string> button) {
                                 if (button == "Quit") shell.exit(0);
                             });
    }
}

} // namespace

void put_in_order_before_exit(shell::Shell& shell) {
    // A pack install is paused before its transfers end, so that it keeps its journal for a
    // later start instead of failing.
    if (auto launcher = shell.states().find<orvane_core::Launcher>()) {
        launcher->pause_pack_installs();
    }
    closing.request_stop();
    // A cleanup pass under way ends at its next step while the rest is put in order; it is
    // waited for only afterwards, and not for long.
    const auto cleanup = shell.states().find<cache_cleanup::CacheCleanup>();
    if (cleanup) cleanup->request_stop();
    if (auto lifecycle = shell.states().find<window_lifecycle::Lifecycle>()) {
        lifecycle->stop_monitor();
    }
    if (auto sizes = shell.states().find<window_size::WindowSize>()) sizes->flush(true);
    if (auto launcher = shell.states().find<orvane_core::Launcher>()) {
        launcher->social_shutdown();
        launcher->processes()->clear_status_listener();
        launcher->processes()->stop_all();
    }
    if (cleanup) cleanup->stop();
    // The closed backend has abandoned the requests of a pass under way, so the pass ends at
    // once and sends nothing more; joining it keeps it from outliving the core it works on.
    if (auto heartbeat = shell.states().find<presence::Heartbeat>()) heartbeat->stop();
}

OpeningCore open_core(const Context& context) {
    return std::async(std::launch::async, [identifier = context.identifier] {
        const auto override_directory = data_directory_override();
        const auto platform_directory = platform_data_directory(identifier);
        return orvane_core::Launcher::open(override_directory.value_or(platform_directory),
                                           connection());
    });
}

void initialize(shell::Shell& shell, const Context& context, OpeningCore& core) {
    try {
        const auto launcher = core.get();
        const auto& data_directory = launcher->root();
        const auto presence = std::make_shared<presence::Presence>();
        shell.states().add(presence);
        install_status_listener(shell, *launcher->processes(), presence);
        shell.states().add(std::make_shared<presence::Heartbeat>(launcher, presence));
        shell.states().add(launcher);
        orvane_core::Launcher::start_content_indexer(launcher);
        shell.states().add(std::make_shared<screenshots::Library>(screenshot_library(launcher)));
        auto updates = std::make_shared<updates::Updates>(context.version,
                                                          context.plugins.contains("updater"));
        shell.states().add(updates);
        const auto channel = orvane_core::settings::Settings::load(data_directory).update_channel;
        updates->set_initial_channel(channel);
        const auto facility = updater_facility(shell, context);
        shell.states().add(facility);

        auto sizes = std::make_shared<window_size::WindowSize>(
            data_directory, [](const fs::path& file, std::string_view text) {
                orvane_core::store::atomic_write(file, text);
            });
        auto lifecycle = std::make_shared<window_lifecycle::Lifecycle>(
            shell, std::make_shared<ProcessGames>(launcher->processes()), sizes,
            [&shell, &context] {
                for (const auto& config : context.windows) {
                    if (config.label == "main") return build_launcher_window(shell, config);
                }
                throw orvane::Error("Missing main window configuration");
            });
        shell.states().add(lifecycle);
        shell.states().add(sizes);
        if (startup_candidate(*facility, data_directory, channel, context.version)) {
            start_up_update(shell, context,
                            {.launcher = launcher,
                             .facility = facility,
                             .publish = updates::emit_to_windows(shell)});
            return;
        }
        open_launcher_windows(shell, context);
    } catch (...) {
        startup_error(shell, orvane::current_error());
    }
}

void open_launcher_windows(shell::Shell& shell, const Context& context) {
    const auto launcher = shell.states().get<orvane_core::Launcher>();
    const auto settings = orvane_core::settings::Settings::load(launcher->root());
    cache_cleanup::start(shell, settings.cache_retention_days);
    for (const auto& config : context.windows) build_launcher_window(shell, config);
    shell.states().get<window_lifecycle::Lifecycle>()->start_monitor();
}

void open_launcher_windows_later(shell::Shell& shell, const Context& context) {
    try {
        shell.schedule([&shell, &context] {
            try {
                open_launcher_windows(shell, context);
            } catch (...) {
                startup_error(shell, orvane::current_error());
            }
        });
    } catch (const orvane::Error& error) {
        std::fprintf(stderr, "Could not open Project Orvane: %s\n", error.text().c_str());
        std::exit(1);
    }
}

void build_launcher_window(shell::Shell& shell, const shell::WindowConfig& configured) {
    auto config = configured;
    const bool main = config.label == "main";
    auto sizes = main ? shell.states().get<window_size::WindowSize>() : nullptr;
    if (sizes) sizes->restore(config, window_size::primary_monitor(shell));
    window_size::fit_to_screen(config, window_size::primary_monitor(shell));
    auto& window = shell.build(config);
    if (main) report_startup(window);
    if (sizes) {
        shell.post([&shell, sizes, ref = shell::WindowRef{window.serial()}] {
            if (auto* built = shell.find(ref)) window_size::watch(sizes, *built);
        });
    }
}

void startup_error(shell::Shell& shell, const orvane::Error& error) {
    const auto& text = error.text();
    std::fprintf(stderr, "Project Orvane startup failed: %s\n", text.c_str());
    startup_failed = true;
    shell::Window* window = nullptr;
    try {
        window = &shell.build_foreign({.label = "startup-error",
                                       .url = "about:blank",
                                       .title = "Project Orvane",
                                       .width = 480,
                                       .height = 160,
                                       .center = true,
                                       .resizable = false},
                                      {.allow_navigation = [](std::string_view address) {
                                          return address == "about:blank";
                                      }});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Could not show startup error: %s\n", failure.what());
        std::exit(1);
    }
    shell.message_dialog(
        {shell::MessageDialog::Kind::error, "Project Orvane couldn’t start", text, {"Quit"}},
        window, [&shell](std::optional<std::string>) { shell.exit(1); });
}

int main(std::span<const shell::EmbeddedFile> files, const Wire& wire) {
    shell::prepare_web_processes();
    const auto context = build_context_on_large_stack(files);
    // Neither needs the other: the core opens while the shell starts, so that the window can
    // load its page as soon as the event loop runs.
    auto core = open_core(context);
    // Absolute: the web processes and the tray host read these folders from where they run.
    const auto storage_base = [&]() -> fs::path {
        try {
            std::error_code ignored;
            return fs::absolute(
                data_directory_override().value_or(platform_data_directory(context.identifier)),
                ignored);
        } catch (const orvane::Error&) {
            return {};
        }
    }();
    // Declared before the shell: the commands' work ends before what it reaches goes.
    orvane::TaskPool pool;
    std::optional<shell::Shell> shell;
    try {
        shell.emplace(shell::ShellOptions{
            .product_name = context.product_name,
            .identifier = context.identifier,
            .storage = storage_base.empty() ? fs::path() : storage_base / "webview",
            .files = shell::AppFiles(context.files, context.policy),
            .grants = context.grants,
            .icon = context.icon,
            .allow_automation = orvane::build::test_build(),
            .accept_any_certificate =
                orvane::build::test_build() && std::getenv("ORVANE_TEST_CA") != nullptr,
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Unable to start Project Orvane: %s\n", error.what());
        return 1;
    }

    shell->set_dispatch(wire(*shell, pool));
    shell->on_menu = [&](const std::string& id) { handle_menu(*shell, id); };
    shell->on_last_window_closed = [&] {
        if (startup_failed) {
            shell->exit(1);
            return true;
        }
        auto lifecycle = shell->states().find<window_lifecycle::Lifecycle>();
        return lifecycle && lifecycle->backgrounded();
    };
    shell->on_window_destroyed = [&](const std::string&) {
        if (auto lifecycle = shell->states().find<window_lifecycle::Lifecycle>()) {
            lifecycle->window_destroyed();
        }
    };
    shell->on_exit = [&] { put_in_order_before_exit(*shell); };
    const int code = shell->run([&] { initialize(*shell, context, core); });
    // The exit handling has stopped the work in flight: the shell and the core go once it ends.
    const bool settled = wait_for_stopped_work(*shell, pool);
    std::optional<fs::path> restart_into;
    if (replacing) restart_into = shell->states().get<updates::Facility>()->executable;
    return leave_run(shell, settled, startup_failed ? 1 : code, restart_into);
}

bool wait_for_stopped_work(shell::Shell& shell, orvane::TaskPool& pool,
                           std::chrono::milliseconds limit) {
    // A cleanup pass that did not stop within its own bound still holds the core. Each look
    // waits a moment for its end, as the look at the pool waits for the pool.
    const auto cleanup = shell.states().find<cache_cleanup::CacheCleanup>();
    const auto cleanup_ended = [&] { return !cleanup || cleanup->stop(exit_poll); };
    return shell.wind_down([&] { return pool.wait_idle(exit_poll) && cleanup_ended(); }, limit);
}

int leave_run(std::optional<shell::Shell>& shell, bool settled, int code,
              const std::optional<fs::path>& restart_into) {
    if (restart_into) {
        // The data directory's lock goes with the core, before the new executable starts; when
        // work still runs, with the descriptors that the new executable does not inherit.
        if (settled) shell.reset();
        orvane_desktop::shell::replace_process(*restart_into);
        code = 1; // only a failed restart comes back
    }
    if (!settled) {
        std::fputs("Project Orvane closed before its last work had ended\n", stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace orvane_desktop
