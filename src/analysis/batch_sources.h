#pragma once
// The sources of a batch job as its pane lets the user choose them: one file,
// a set of stems or a folder tree, and the output folder. The mode says which
// of files and folder count; the other stays until a pick replaces it. The
// pickers open panels through the installed dialogs: main thread.
#include <QString>
#include <QStringList>

#include <optional>

struct BatchSources {
  QString mode = QStringLiteral("stems");  // "single", "stems" or "folder"
  QStringList files;
  std::optional<QString> folder;
  std::optional<QString> outDir;

  // In "folder" mode whether a folder is chosen, else whether files are.
  bool hasSource() const;
  // The folder's path, the single file's name, "N files", or "convh_src_none".
  QString text() const;

  // Each gives whether it changed anything; a cancelled panel changes nothing.
  bool pickFiles();   // several only in "stems"; replaces the files, clears the folder
  bool pickFolder();  // the source folder; clears the files
  bool pickOutput();
};
