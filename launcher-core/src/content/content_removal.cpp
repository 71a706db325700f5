/*
 * Works out which content files are affected by a removal and carries out file moves that are
 * undone on failure. The two queries treat the rows as a graph joined by `required_by`, compare
 * files by base name and return the rows' full file names in sorted order. `move_transaction`
 * takes its final step as a callback, and the two writers at the end build callbacks of that
 * shape.
 */
#include "content/content_removal.hpp"

#include "files/atomic_write.hpp"
#include "model/content_kind.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace orvane_core::content_removal {

namespace fs = std::filesystem;
using instance_content::base_name;
using model::ModFile;
using orvane::Error;

namespace {

/// Rows by base name; of two with one base name the later wins.
std::map<std::string, const ModFile*> by_base_name(const std::vector<ModFile>& rows) {
    // The map points into `rows`, which must outlive it and stay unmodified.
    std::map<std::string, const ModFile*> index;
    for (const auto& row : rows) index.insert_or_assign(std::string(base_name(row.filename)), &row);
    return index;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names);
    return names;
}

/// Follows "requires" edges from `starts` depth first, entering only names `enter` allows.
template <class Enter>
std::set<std::string> reachable(const std::map<std::string, std::vector<std::string>>& requires_,
                                const std::set<std::string>& starts, Enter&& enter) {
    // A start is not itself part of the result unless an edge leads back to it and `enter` allows
    // it. Testing `reached` before pushing makes cycles end.
    std::set<std::string> reached;
    std::vector<std::string> stack(starts.begin(), starts.end());
    while (!stack.empty()) {
        const auto name = std::move(stack.back());
        stack.pop_back();
        const auto edges = requires_.find(name);
        if (edges == requires_.end()) continue;
        for (const auto& required : edges->second) {
            if (reached.contains(required) || !enter(required)) continue;
            reached.insert(required);
            stack.push_back(required);
        }
    }
    return reached;
}

} // namespace

std::vector<std::string> dependents(const std::vector<ModFile>& rows, std::string_view file_name) {
    const auto index = by_base_name(rows);
    const std::string start(base_name(file_name));
    // Marking the start as visited keeps a file from being listed as its own dependent when
    // requirements form a cycle.
    std::set<std::string> visited{start};
    std::vector<std::string> stack{start};
    std::vector<std::string> result;
    while (!stack.empty()) {
        const auto name = std::move(stack.back());
        stack.pop_back();
        const auto row = index.find(name);
        if (row == index.end()) continue;
        for (const auto& requirer : row->second->required_by) {
            const std::string requirer_base(base_name(requirer));
            const auto found = index.find(requirer_base);
            // Requirers without a row are passed over. If B requires A and C requires B, asking
            // for A gives B and C; a start without a row gives an empty list.
            if (found == index.end() || visited.contains(requirer_base)) continue;
            visited.insert(requirer_base);
            result.push_back(found->second->filename);
            stack.push_back(requirer_base);
        }
    }
    return sorted(std::move(result));
}

std::vector<std::string> unused_managed_dependencies(const std::vector<ModFile>& rows,
                                                     const std::vector<std::string>& removed) {
    const auto index = by_base_name(rows);
    std::set<std::string> gone;
    for (const auto& name : removed) gone.emplace(base_name(name));

    // Who requires whom: a row's `required_by` names the files that require it.
    std::map<std::string, std::vector<std::string>> requires_;
    for (const auto& [name, row] : index) {
        for (const auto& requirer : row->required_by)
            requires_[std::string(base_name(requirer))].push_back(name);
    }

    // Candidates are dependency rows reachable from the removed files through other such rows. A
    // dependency that no removed file leads to stays among the remaining ones and is never
    // reported.
    const auto candidates = reachable(requires_, gone, [&](const std::string& name) {
        const auto row = index.find(name);
        return !gone.contains(name) && row != index.end() && row->second->dependency;
    });
    std::set<std::string> remaining;
    for (const auto& [name, row] : index) {
        if (!gone.contains(name) && !candidates.contains(name)) remaining.insert(name);
    }
    // Whatever a remaining file still reaches is kept, even through a candidate. Say M is removed
    // and requires L1 and L2, and N stays and requires L2: the candidates are L1 and L2, `needed`
    // is L2, and only L1 is returned. Two candidates that require just each other are both
    // returned.
    const auto needed = reachable(requires_, remaining,
                                  [&](const std::string& name) { return !gone.contains(name); });

    std::vector<std::string> result;
    for (const auto& name : candidates) {
        if (!needed.contains(name)) result.push_back(index.at(name)->filename);
    }
    return sorted(std::move(result));
}

void move_transaction(const std::vector<Move>& moves, const std::function<void()>& commit) {
    // Counts completed moves, so the one that fails is not undone.
    std::size_t done = 0;
    try {
        for (; done < moves.size(); ++done)
            store::rename_new(moves[done].source, moves[done].destination);
        std::set<fs::path> receivers;
        for (const auto& move : moves) receivers.insert(move.destination.parent_path());
        // Each receiving folder is synced once, before `commit` records a result that relies on
        // the new names.
        for (const auto& folder : receivers) store::sync_folder(folder);
        commit();
        return;
    } catch (...) {
        // Captured first, because the restoring below can raise and handle errors of its own.
        const auto failure = orvane::current_error();
        std::vector<std::string> not_restored;
        // Undone in reverse, since a later move may have taken a name that an earlier one freed:
        // after a to b and c to a, a must return to c before b can return to a. A failing `commit`
        // leads here too, but only the moves are reverted, not what it wrote.
        while (done > 0) {
            const auto& move = moves[--done];
            try {
                store::rename_new(move.destination, move.source);
            } catch (const Error& error) {
                not_restored.push_back(fmt::format("{}: {}", move.source.string(), error.text()));
            }
        }
        if (!not_restored.empty()) {
            throw Error(fmt::format("Content update failed: {}. Could not restore: {}",
                                    failure.text(), fmt::join(not_restored, ", ")));
        }
        orvane::rethrow_with_context("Could not update content; moved files were restored");
    }
}

std::function<void()> write_receipt(fs::path path, RemovalReceipt receipt) {
    // The closure owns its path and receipt, so it can run after the caller's arguments are gone.
    // An exception from the write makes `move_transaction` put the files back.
    return [path = std::move(path), receipt = std::move(receipt)] {
        store::atomic_write(path, orvane::json::write(receipt));
    };
}

std::function<void()> write_managed_list(model::Instance instance,
                                         std::vector<modpack::SharedFile> files) {
    return [instance = std::move(instance), files = std::move(files)] {
        modpack::write_shared_files(instance, files);
    };
}

} // namespace orvane_core::content_removal
