#pragma once
// Carrying out a name plan. In place: every file first takes a hidden
// temporary name in its folder, then its new name, so names can be swapped or
// shifted within a folder; no move ever replaces a file, so a new name that is
// taken on disk sends the file back to its old name with the error. As
// copies: each file is copied under its new name into one folder, made unique
// against the names already there and those copied before it in the run, so
// no copy replaces anything, least of all a file of the list. Failures stay
// with their rows. The renamer's JSON report. Any thread.
#include "app/tool_jobs.h"
#include "tools/filetools/rename_plan.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Moves a file within its file system, never onto an existing name; false
// with errno set on failure.
using RenameMove = std::function<bool(const std::string& from, const std::string& to)>;

// The candidates renamed (no target folder) or copied into the target folder;
// the rows come back with url, oldName, done and err updated (a copy's newName
// and collision too, when the folder made it unique). Progress goes per file
// with its planned name, then "" at 1. Without candidates, or in copy mode
// without a folder, the rows come back unchanged. move serves tests; by
// default the moves never replace.
std::vector<TLVRenameRow> applyRenames(std::vector<TLVRenameRow> rows, const std::optional<std::string>& targetFolder,
                                       const TLVRenameSetup& setup, const ToolProgress& progress = {},
                                       const RenameMove& move = {});

// The report of the rows as they are, for writeToolReport.
nlohmann::json renamerReport(const std::vector<TLVRenameRow>& rows, const TLVRenameSetup& setup);
