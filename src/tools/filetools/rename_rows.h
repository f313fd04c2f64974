#pragma once
// The batch renamer's rows: one audio file each, with the role, descriptor,
// confidence, reason and left/right values the instrument dictionary gives its
// name among the names of the whole list, and what the name plan and a run
// write into it. Rows are built from the shared dictionary store, and a row's
// descriptor can be taught to it as an alias of the row's role. Main thread,
// except the plain record.
#include "stems/instrument_dictionary.h"

#include <QUuid>

#include <optional>
#include <string>
#include <vector>

struct TLVRenameRow {
  QUuid id = QUuid::createUuid();         // the row's identity in the table
  std::string url;                        // path of the file; a rename moves it
  std::string oldName;                    // last path component, extension included
  std::string base;                       // the name without its extension ("{name}")
  std::string ext;                        // the extension without its dot, case kept
  std::string descriptor;                 // the distinctive part of the name ("{desc}")
  std::string role;                       // empty: no role found
  float confidence = 0;                   // 0 … 1
  std::string reason;                     // localised: why the row got its role
  std::optional<std::string> lrSide;      // "L" or "R"
  std::optional<std::string> lrBase;      // the name without its side word, lower case
  int number = 0;                         // running number of the plan
  std::string newName;                    // planned file name; empty: none planned
  bool collision = false;                 // the planned name was made unique
  bool done = false;                      // the rename or copy succeeded
  std::string err;                        // the file's last failure

  bool operator==(const TLVRenameRow&) const = default;
};

// One new row per path, in order, the names classified together in one call
// with the store's current dictionary; logs the count and the rows without role.
std::vector<TLVRenameRow> classifyRenameRows(const std::vector<std::string>& paths);

// The alias a row teaches: its descriptor's meaningful tokens joined by
// single spaces, lower case; empty when the descriptor has none.
std::string renameLearnKey(const TLVRenameRow& row);

// Teaches the row's key as an alias of its role to the shared store, which
// writes the dictionary file. True only when the alias was stored and
// written; a row without role or key stores nothing and gives false.
bool learnRenameRole(const TLVRenameRow& row);

// The distinct non-empty roles of the dictionary's instruments, sorted.
std::vector<std::string> renamerRoleChoices(const TLVDictionary& dictionary);
