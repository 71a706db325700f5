#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane_desktop::update_activity {

/// Keeps restart-to-update and the launcher's changing work apart. Every command that changes
/// launcher data runs as a labelled operation; a restart is granted only while none runs, and
/// once granted, new operations and storage scans are refused until it is given up.
///
/// Labels read as the end of "The launcher is …": "installing a mod".

/// The guard of one running labelled operation.
class Operation {
public:
    explicit Operation(std::string label) : label_(std::move(label)) {}
    Operation(Operation&& other) noexcept : label_(std::move(other.label_)) {
        other.label_.clear();
    }
    Operation& operator=(Operation&&) = delete;
    ~Operation();

private:
    std::string label_;
};

/// The guard of a granted restart; releasing it gives the restart up.
class Restart {
public:
    Restart() = default;
    Restart(Restart&& other) noexcept : held_(other.held_) { other.held_ = false; }
    Restart& operator=(Restart&&) = delete;
    ~Restart();

private:
    bool held_ = true;
};

/// Answers whether a storage scan may go on: false for good from the first restart granted
/// after the scan was admitted.
class ScanCheck {
public:
    explicit ScanCheck(std::uint64_t generation) : generation_(generation) {}
    bool still_current() const noexcept;
    /// Throws "Storage refresh interrupted by the launcher update." once stale.
    void check() const;

private:
    std::uint64_t generation_;
};

/// Registers a running operation; refused with "The launcher is restarting to update.".
Operation operation(std::string_view label);

/// Grants a restart; throws the refusal text while restarting or while any operation runs.
Restart restart();

/// Admits a storage scan; refused with "The launcher is restarting to update.".
ScanCheck storage_scan();

} // namespace orvane_desktop::update_activity
