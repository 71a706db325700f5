// Archive details from real mods' metadata, and from archives built to hurt the reader.

#include "content/mod_details.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>

namespace orvane_core::mod_details {
namespace {

namespace fs = std::filesystem;
using orvane::testing::file_entry;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_zip;

struct Sample {
    const char* file;   // in the samples' mod-metadata folder
    const char* member; // where a mod carries it
    std::optional<std::string> name;
    std::optional<std::string> version;
};

TEST(RealModMetadata, GivesTheNamesAndVersionsPlayersKnow) {
    REQUIRE_SAMPLES(samples);
    const std::vector<Sample> table{
        {"alternate-current.fabric.mod.json", "fabric.mod.json", "Alternate Current", "1.2.0"},
        {"betterf3.fabric.mod.json", "fabric.mod.json", "BetterF3", "1.2.4"},
        {"citresewn.fabric.mod.json", "fabric.mod.json", "CIT Resewn", "1.0.1+1.18.2"},
        {"appleskin.mods.toml", "META-INF/mods.toml", "AppleSkin", "2.4.0+mc1.16.4"},
        {"tconstruct.mods.toml", "META-INF/mods.toml", "Tinkers' Construct", "3.3.4.335"},
        {"dsurround.mods.toml", "META-INF/mods.toml", "§3Dynamic Surroundings", "4.0.5.0"},
        // The version is filled in at build time; without a manifest there is none.
        {"torchmaster.mods.toml", "META-INF/mods.toml", "Torchmaster", std::nullopt},
        {"better-craftables.neoforge.mods.toml", "META-INF/neoforge.mods.toml", "Better Craftables",
         "8.0.0-pre"},
        {"thermalcultivation.mcmod.info", "mcmod.info", "Thermal Cultivation", "0.3.6.1"},
        {"better-craftables.pack.mcmeta", "pack.mcmeta", std::nullopt, std::nullopt},
    };
    TempDir dir;
    auto cache = Cache::persistent(dir / "data");
    for (const auto& sample : table) {
        const auto archive = dir / (std::string(sample.file) + ".jar");
        write_zip(archive,
                  {file_entry(sample.member, read_file(samples / "mod-metadata" / sample.file))});
        const auto details = cache.read(archive);
        EXPECT_EQ(details.name, sample.name) << sample.file;
        EXPECT_EQ(details.version, sample.version) << sample.file;
    }
}

// ---- Hostile archives ----

void little_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

/// A zip of one entry written by hand, so that its header can say what the data is not.
struct ForgedEntry {
    std::string name;
    std::string data; // as stored in the archive
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t declared_size = 0;
};

void write_forged_zip(const fs::path& file, const ForgedEntry& entry) {
    const auto header = [&](std::string& out, bool central) {
        little_endian(out, central ? 0x02014b50 : 0x04034b50, 4);
        if (central) little_endian(out, 20, 2); // made by
        little_endian(out, 20, 2);              // needed
        little_endian(out, entry.flags, 2);
        little_endian(out, entry.method, 2);
        little_endian(out, 0, 4); // time and date
        little_endian(out, entry.crc, 4);
        little_endian(out, entry.data.size(), 4);
        little_endian(out, entry.declared_size, 4);
        little_endian(out, entry.name.size(), 2);
        little_endian(out, 0, 2); // extra
        if (central) {
            out.append(2 + 2 + 2 + 4, '\0'); // comment, disk, attributes
            little_endian(out, 0, 4);        // local header offset
        }
        out += entry.name;
    };
    std::string bytes;
    header(bytes, false);
    bytes += entry.data;
    const auto directory_offset = bytes.size();
    header(bytes, true);
    const auto directory_size = bytes.size() - directory_offset;
    little_endian(bytes, 0x06054b50, 4);
    little_endian(bytes, 0, 4); // disks
    little_endian(bytes, 1, 2);
    little_endian(bytes, 1, 2);
    little_endian(bytes, directory_size, 4);
    little_endian(bytes, directory_offset, 4);
    little_endian(bytes, 0, 2);
    std::ofstream(file, std::ios::binary) << bytes;
}

/// Raw deflate data of `size` zero bytes, made a piece at a time.
std::string deflated_zeros(std::size_t size) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::size_t left = size;;) {
        const auto piece = std::min(left, zeros.size());
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
        if (result == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return out;
}

long peak_memory_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(HostileArchives, YieldNoDetailsAndCostBoundedMemory) {
    TempDir dir;
    auto cache = Cache::persistent(dir / "data");
    constexpr std::size_t bomb_size = std::size_t{256} << 20;

    // Metadata that says it is 100 bytes long and inflates to 256 MiB.
    write_forged_zip(dir / "bomb.jar", {.name = "fabric.mod.json",
                                        .data = deflated_zeros(bomb_size),
                                        .method = 8,
                                        .declared_size = 100});
    // An entry only a password opens.
    write_forged_zip(
        dir / "encrypted.jar",
        {.name = "fabric.mod.json", .data = std::string(24, 'x'), .flags = 1, .declared_size = 12});
    // Arrays nested far deeper than any reader should follow.
    write_zip(dir / "nested.jar",
              {file_entry("fabric.mod.json", std::string(200000, '[') + std::string(200000, ']'))});
    // A sound archive cut short: its directory is gone.
    write_zip(dir / "whole.jar", {file_entry("fabric.mod.json", R"({"name":"Whole"})"),
                                  file_entry("filler.bin", std::string(4096, 'f'))});
    const auto whole = read_file(dir / "whole.jar");
    std::ofstream(dir / "truncated.jar", std::ios::binary) << whole.substr(0, whole.size() / 2);

    const auto before = peak_memory_kib();
    for (const auto* name : {"bomb.jar", "encrypted.jar", "nested.jar", "truncated.jar"}) {
        const auto details = cache.read(dir / name);
        EXPECT_FALSE(details.name) << name;
        EXPECT_FALSE(details.version) << name;
        EXPECT_TRUE(details.file_key) << name << " is still cached, so it is not read again";
    }
    EXPECT_LT(peak_memory_kib() - before, 32 * 1024) << "KiB more at the peak";
    EXPECT_EQ(cache.read(dir / "whole.jar").name, "Whole");

    // The forger makes archives the reader takes when they tell the truth.
    const std::string honest = R"({"name":"Forged"})";
    write_forged_zip(dir / "forged.jar",
                     {.name = "fabric.mod.json",
                      .data = honest,
                      .crc = static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(honest.data()), honest.size())),
                      .declared_size = honest.size()});
    EXPECT_EQ(cache.read(dir / "forged.jar").name, "Forged");
}

} // namespace
} // namespace orvane_core::mod_details
