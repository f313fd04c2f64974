#pragma once
// The batch renamer's name plan: every row gets a running number (the two
// files of a left/right pair share one), the pattern's tokens expanded for the
// row, the file's extension, and a suffix "-2", "-3", … where the name is
// taken already in the row's folder (names compared in lower case). Expanded
// names become file names, so they never hold a path separator or the other
// characters file systems and shells trip over, and never begin with a full
// stop (a hidden file). Plain values; any thread.
#include "tools/filetools/rename_rows.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TLVRenameSetup {
  std::string pattern = "{nn}_{Role}";
  std::string project;
  int startAt = 1;             // values below 1 count from 1
  std::string separator = "_";  // replaces spaces; doubled ones collapse, none at the ends
  bool lowercase = false;      // the name, never the extension
  bool copyInstead = false;    // copy into a chosen folder instead of renaming in place

  bool operator==(const TLVRenameSetup&) const = default;
};

// The pattern's tokens in the order they are replaced.
inline constexpr std::array<std::string_view, 10> renameTokens{"{nnn}", "{nn}",   "{n}",       "{ROLE}", "{Role}",
                                                               "{role}", "{name}", "{desc}", "{project}", "{lr}"};

// Each becomes "-" in an expanded name.
inline constexpr std::array<char, 11> renameForbiddenCharacters{'/', '\\', ':', '*', '?', '"', '<', '>', '|', '\n', '\t'};

// The row's name without extension: the tokens replaced, spaces made
// separators, doubled separators collapsed and those at the ends removed,
// lower-cased when asked, forbidden characters and a leading full stop made
// "-", blanks trimmed; never empty ("unnamed").
std::string expandRenamePattern(const std::string& pattern, const TLVRenameRow& row, const TLVRenameSetup& setup);

// Sets number, newName and collision of every row; nothing else changes.
std::vector<TLVRenameRow> planRenameNames(std::vector<TLVRenameRow> rows, const TLVRenameSetup& setup);

// The name with "-n" before its extension (ext may be empty).
std::string suffixedRenameName(const std::string& newName, const std::string& ext, int n);

// The folder that holds a path ("." for a bare name).
std::string renameFolderOf(const std::string& path);

// Positions of the rows whose planned name is new and that failed at nothing.
std::vector<size_t> renameCandidates(const std::vector<TLVRenameRow>& rows);
