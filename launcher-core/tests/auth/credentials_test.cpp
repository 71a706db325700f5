/*
 * Checks how credential entries are named, kept and reported when no vault can be reached. Naming
 * is tested in the test process itself, while reads, writes and removals run in child processes
 * whose environment selects the session bus. Each child builds its own store from the directory
 * and the key, so a value can pass between children only through the vault. Results come back as
 * text with a failed flag.
 */
#include "auth/credentials.hpp"
#include "support/digest.hpp"
#include "tests/testing/private_vault.hpp"

#include <gmock/gmock.h>

namespace orvane_core::credentials {
namespace {

using orvane::testing::ChildResult;
using orvane::testing::PrivateVault;
using orvane::testing::run_in_child;

constexpr auto key = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(NativeStore, NamesItsEntryByTheDataDirectoryAndTheAccountKey) {
    // The directory enters the name as a digest and the key is appended unchanged, so a path of
    // any length takes 64 hex digits.
    const auto store = NativeStore::for_account("/home/p/.local/share/app.orvane.launcher", key);
    EXPECT_EQ(store.account(), "microsoft-session-" +
                                   orvane::digest_hex(orvane::DigestKind::sha256,
                                                      "/home/p/.local/share/app.orvane.launcher") +
                                   "-" + key);
    EXPECT_THAT(store.account(), ::testing::MatchesRegex("microsoft-session-[0-9a-f]{64}-.*"));
    // The name must be repeatable, since a later process finds the entry by computing it again.
    EXPECT_EQ(NativeStore::for_account("/data/a", key).account(),
              NativeStore::for_account("/data/a", key).account());
    EXPECT_NE(NativeStore::for_account("/data/a", key).account(),
              NativeStore::for_account("/data/b", key).account());
}

/// Runs one store operation in a child process that uses `vault`'s session.
ChildResult in_vault(const PrivateVault& vault, const char* data_directory,
                     const std::function<std::string(const NativeStore&)>& work) {
    return run_in_child(vault.environment(),
                        [&] { return work(NativeStore::for_account(data_directory, key)); });
}

// Gives a missing entry a visible text, so a child's result tells it apart from an entry that
// holds an empty string.
std::string read(const NativeStore& store) {
    return store.read().value_or("(none)");
}

TEST(NativeStore, KeepsTheSecretInTheVaultAcrossProcesses) {
    const PrivateVault vault;
    if (!vault.skip_reason().empty()) GTEST_SKIP() << "no vault: " << vault.skip_reason();
    // The explicit length keeps the last two bytes: the JSON text is 13 characters, then come a
    // zero byte and 0xff. Without it the string would end at the zero byte.
    const std::string secret("{\"token\":\"t\"}\0\xff", 15);

    EXPECT_EQ(in_vault(vault, "/data/a", read).text, "(none)");
    // Nothing has been written yet, so this shows that removing an absent entry is not an error.
    EXPECT_FALSE(in_vault(vault, "/data/a", [](const NativeStore& store) {
                     store.remove();
                     return std::string();
                 }).failed);
    const auto written = in_vault(vault, "/data/a", [&](const NativeStore& store) {
        // The second write must replace the first, as the later read expects only the second
        // value.
        store.write("first");
        store.write(secret);
        return std::string();
    });
    ASSERT_FALSE(written.failed) << written.text;

    EXPECT_EQ(in_vault(vault, "/data/a", read).text, secret);
    EXPECT_EQ(in_vault(vault, "/data/b", read).text, "(none)");
    EXPECT_EQ(in_vault(vault, "/data/a",
                       [](const NativeStore& store) {
                           store.remove();
                           return read(store);
                       })
                  .text,
              "(none)");
}

TEST(NativeStore, WithoutAVaultEveryOperationSaysItCannotOpenIt) {
    const PrivateVault bus_only(PrivateVault::Keyring::absent);
    if (!bus_only.skip_reason().empty()) GTEST_SKIP() << "no bus: " << bus_only.skip_reason();
    auto no_bus = bus_only.environment();
    // The first environment has a bus but no keyring; this one names a socket that does not exist,
    // so even connecting to the bus fails.
    no_bus["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
    const std::function<std::string(const NativeStore&)> operations[] = {
        read,
        [](const NativeStore& store) {
            store.write("secret");
            return std::string();
        },
        [](const NativeStore& store) {
            store.remove();
            return std::string();
        },
    };
    // Two environments times three operations give six children, and all must fail with the same
    // message, whichever layer is absent.
    for (const auto& environment : {bus_only.environment(), no_bus}) {
        for (const auto& operation : operations) {
            const auto result = run_in_child(
                environment, [&] { return operation(NativeStore::for_account("/data/a", key)); });
            EXPECT_TRUE(result.failed);
            EXPECT_EQ(result.text, "Cannot open the OS credential vault")
                << environment.at("DBUS_SESSION_BUS_ADDRESS");
        }
    }
}

} // namespace
} // namespace orvane_core::credentials
