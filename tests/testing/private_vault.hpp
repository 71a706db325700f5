#pragma once

#include "tests/testing/temp_dir.hpp"

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>

namespace orvane::testing {

/// A Secret Service of its own: a private D-Bus session with an unlocked gnome-keyring, whose
/// home and XDG folders are temporary, so a test touches nothing of the person running it.
///
/// GLib ties the session bus to the first process that uses it, so the vault is only ever
/// used from child processes (`run_in_child`); the test process itself never connects.
class PrivateVault {
public:
    enum class Keyring { running, absent };
    /// With `Keyring::absent` only the bus runs: a session without a Secret Service.
    explicit PrivateVault(Keyring keyring = Keyring::running);
    ~PrivateVault();
    PrivateVault(const PrivateVault&) = delete;
    PrivateVault& operator=(const PrivateVault&) = delete;

    /// Why the vault could not be started; empty when it runs.
    const std::string& skip_reason() const { return skip_reason_; }
    /// The variables a child sets to use the vault: the bus address, HOME and XDG folders.
    const std::map<std::string, std::string>& environment() const { return environment_; }

private:
    void start(Keyring keyring);
    void start_bus();
    void start_keyring();
    bool wait_for_service();

    TempDir root_;
    std::map<std::string, std::string> environment_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
    std::string skip_reason_;
};

/// What a child process reported: its result text, or the text of the error it threw.
struct ChildResult {
    bool failed = false;
    std::string text;
};

/// Runs `work` in a forked child with `environment` set, and returns what it returned or threw.
ChildResult run_in_child(const std::map<std::string, std::string>& environment,
                         const std::function<std::string()>& work);

} // namespace orvane::testing
