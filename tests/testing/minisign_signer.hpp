#pragma once

#include "support/base64.hpp"
#include "support/file_io.hpp"
#include "tests/testing/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::testing {

/// A minisign key pair made by the real `minisign` program, which signs packages as the
/// release process does. `available()` is false where the program is not installed.
class MinisignSigner {
public:
    static bool available() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

    MinisignSigner() {
        run("minisign -G -W -f -p " + quoted(folder_ / "key.pub") + " -s " +
            quoted(folder_ / "key.sec") + " >/dev/null 2>&1");
    }

    /// The public key as the updater configuration holds it: base64 of the key file.
    std::string public_key() const { return base64_encode(read_file(folder_ / "key.pub")); }

    /// The signature of `bytes` as a release channel publishes it: base64 of the signature file.
    /// `prehashed` false makes the legacy form.
    std::string sign(const std::string& bytes, const std::string& trusted_comment,
                     bool prehashed = true) const {
        const auto file = folder_ / "package";
        std::ofstream(file, std::ios::binary) << bytes;
        run("minisign -S " + std::string(prehashed ? "" : "-l ") + "-s " +
            quoted(folder_ / "key.sec") + " -m " + quoted(file) + " -t " + quoted(trusted_comment) +
            " >/dev/null 2>&1");
        return base64_encode(read_file(folder_ / "package.minisig"));
    }

private:
    static std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }
    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    static void run(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    TempDir folder_;
};

} // namespace orvane::testing
