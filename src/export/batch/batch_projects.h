#pragma once
// The projects of a batch export: the packages lying directly in a folder, in
// the file manager's name order, and each one opened into a detached project of
// its own, whose scene the jobs write.
#include "export/hub/export_hub_jobs.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// An opened project: its scene with the panning tables of its own project, and
// the folder its package was unpacked into, both alive as long as this value.
struct TALVENBatchProject {
  TALVENExportScene scene;
  QString folder;
  std::shared_ptr<void> keeper;  // the detached project that owns the folder
};

// The entries directly in the folder whose extension, in lower case, is "tlv"
// (hidden ones too), sorted by sortURLsByName; empty when it cannot be listed.
QStringList listBatchProjects(const QString& folder);

// Sorts paths by their file names as the file manager does: numbers by value,
// letters without regard to case ("song 2" before "song 10"). Stable.
void sortURLsByName(QStringList& paths);

// The package opened in a new detached project made on the calling thread,
// rooted at tempFolder first; its scene named after the package's file name
// without its extension, with no master level added. None when the package
// cannot be opened. The project and its folder live as long as the result, on
// the calling thread.
std::optional<TALVENBatchProject> openBatchProject(const QString& package, const QString& tempFolder);
