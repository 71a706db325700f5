#pragma once

// A launcher on a data directory of its own whose Microsoft sign-ins go to the stand-in services.

#include "launcher/launcher.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/temp_dir.hpp"

#include <memory>

namespace orvane_desktop {

struct MicrosoftLauncher {
    orvane::standins::StandIn services;
    orvane::standins::MicrosoftServices microsoft{services};
    orvane::testing::TempDir data;
    std::shared_ptr<orvane_core::Launcher> launcher =
        orvane_core::Launcher::open(data.path(), {services.authority_pem(), services.proxy()},
                                    orvane::standins::memory_vault());
};

} // namespace orvane_desktop
