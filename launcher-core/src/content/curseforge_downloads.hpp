#pragma once

// CurseForge files brought into the content store: fetched by their SHA-1 and size from the
// file hosts, several mods of an install side by side, or imported from a file the player
// downloaded in a browser.

#include "content/object_store.hpp"
#include "content/verified_content.hpp"
#include "providers/curseforge.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::curseforge {

/// The stored object of the file, downloaded unless an object with its SHA-1 and size is
/// stored already (so a file without a download address that the player imported is found).
std::filesystem::path fetch_with_progress(const CurseForge& client, const File& file,
                                          content::ContentStore& store,
                                          const std::filesystem::path& root,
                                          const content::Progress& progress);
/// `fetch_with_progress` without progress.
std::filesystem::path fetch(const CurseForge& client, const File& file,
                            content::ContentStore& store, const std::filesystem::path& root);

/// Fetches the files of resolved versions ("cf:" and a file id) with six threads, after
/// checking that each file is still the one resolution saw. Each result's file carries the
/// object's SHA-512 as "sha512". All files are tried; the first failure to finish is thrown.
std::vector<modrinth::DownloadedMod> download_mods(const CurseForge& client,
                                                   content::ContentStore& store,
                                                   const std::filesystem::path& root,
                                                   std::vector<modrinth::Version> versions);

/// The files that still need a browser download, in order: those without a download address
/// whose content is not stored yet.
std::vector<ManualDownload> manual_downloads(const CurseForge& client,
                                             const std::vector<File>& files,
                                             const std::filesystem::path& root);

/// Stores the player's file `path` as the content of the CurseForge file `id`, which it must
/// match by size and SHA-1.
void import_download(const CurseForge& client, const std::filesystem::path& root,
                     const std::string& id, const std::filesystem::path& path);

} // namespace orvane_core::curseforge
