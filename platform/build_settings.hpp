#pragma once

#include <string_view>

/// Settings fixed when the program is built (CMake cache variables).
namespace orvane::build {

std::string_view application_id();
/// The makers' service host: social backend, updates and development access.
std::string_view service_host();
/// The minisign public key that updates are signed with; empty disables self-update.
std::string_view updater_public_key();
/// The CurseForge API key; empty until the environment or a setting gives one.
std::string_view curseforge_api_key();
std::string_view sign_in_client_id();
std::string_view sign_in_title_id();
std::string_view version();
/// True only in the end-to-end test program, which trusts `ORVANE_TEST_CA`, reads its updater
/// key from `ORVANE_TEST_UPDATER_KEY` and allows WebDriver.
bool test_build();

} // namespace orvane::build
