/*
 * Signs a player in, restores the session twice and signs out, with each step in a child process
 * of its own. Only the private vault, the data directory and the simulated services last from one
 * step to the next, so whatever a later step sees must have come through them. Each step reports a
 * string that the parent compares. Their order matters, because each starts from what the previous
 * one left.
 */
#include "auth/accounts.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/testing/private_vault.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::auth::accounts {
namespace {

using orvane::standins::MicrosoftServices;
using orvane::standins::StandIn;
using orvane::testing::PrivateVault;
using orvane::testing::run_in_child;

/// One run of the launcher: a child process with its own connections and the private vault.
struct LauncherRun {
    // These are references, so the vault, the services and the directory must outlive the run
    // object.
    const PrivateVault& vault;
    const StandIn& services;
    const std::filesystem::path& data;

    std::string
    operator()(const std::function<std::string(Accounts&, const Microsoft&)>& work) const {
        const auto result = run_in_child(vault.environment(), [&] {
            const Microsoft microsoft(net::Network([](const std::string&) {},
                                                   {services.authority_pem(), services.proxy()}));
            auto accounts = Accounts::open(data);
            return work(accounts, microsoft);
        });
        // The prefix makes a failed child differ from every expected string, and the mismatch then
        // shows the child's text.
        return (result.failed ? "failed: " : "") + result.text;
    }
};

TEST(AccountsInTheVault, StaySignedInAcrossRunsWithEachRotatedToken) {
    const PrivateVault vault;
    if (!vault.skip_reason().empty()) GTEST_SKIP() << "no vault: " << vault.skip_reason();
    StandIn services;
    MicrosoftServices microsoft_services(services);
    microsoft_services.add_player({.name = "Alex"});
    microsoft_services.at_keyboard("Alex");
    const orvane::testing::TempDir data;
    const LauncherRun run{vault, services, data.path()};

    EXPECT_EQ(run([&](Accounts& accounts, const Microsoft& microsoft) {
                  const auto page = accounts.begin(microsoft, 0);
                  const auto view =
                      accounts.finish(microsoft, microsoft_services.open_sign_in_page(page), 0);
                  return view.account->name + (view.remembered ? " remembered" : " not saved");
              }),
              "Alex remembered");
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(run([](Accounts& accounts, const Microsoft& microsoft) {
                      // A newly opened Accounts holds no account until restore runs; otherwise the
                      // result would read "held Alex Alex".
                      const auto before = accounts.state();
                      const auto view = accounts.restore(microsoft);
                      return std::string(before.account ? "held " : "") + view.account->name + " " +
                             accounts.account(microsoft).name;
                  }),
                  "Alex Alex");
    }
    // Two restores make two refreshes, so the account call after each restore must not refresh
    // again.
    EXPECT_EQ(microsoft_services.refreshes(), 2) << "each run refreshed the token it was left";

    EXPECT_EQ(run([](Accounts& accounts, const Microsoft&) {
                  accounts.sign_out();
                  return std::to_string(accounts.state().accounts.size());
              }),
              "0");
    // Signing out has to last: a new process finds no account to restore.
    EXPECT_EQ(run([](Accounts& accounts, const Microsoft& microsoft) {
                  return std::to_string(accounts.restore(microsoft).accounts.size());
              }),
              "0");
}

} // namespace
} // namespace orvane_core::auth::accounts
