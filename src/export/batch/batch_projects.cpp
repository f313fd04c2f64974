#include "export/batch/batch_projects.h"

#include "formats/bridge/project_scene.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

QStringList listBatchProjects(const QString& folder) {
  QStringList packages;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries)
    if (entry.suffix().toLower() == QLatin1String("tlv")) packages << entry.filePath();
  sortURLsByName(packages);
  return packages;
}

namespace {

// The run of digits or of other characters that starts at `at`.
QStringView runAt(QStringView text, qsizetype at) {
  const bool digits = text[at].isDigit();
  qsizetype end = at;
  while (end < text.size() && text[end].isDigit() == digits) ++end;
  return text.mid(at, end - at);
}

// Digit runs by their value (leading zeros aside), other runs by the collator.
int compareNames(const QCollator& collator, QStringView a, QStringView b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const QStringView x = runAt(a, i), y = runAt(b, j);
    i += x.size();
    j += y.size();
    int order = 0;
    if (x[0].isDigit() && y[0].isDigit()) {
      QStringView u = x, v = y;
      while (u.size() > 1 && u[0] == QLatin1Char('0')) u = u.mid(1);
      while (v.size() > 1 && v[0] == QLatin1Char('0')) v = v.mid(1);
      order = u.size() != v.size() ? (u.size() < v.size() ? -1 : 1) : u.compare(v);
    } else {
      order = collator.compare(x, y);
    }
    if (order != 0) return order;
  }
  return (i < a.size()) - (j < b.size());
}

}  // namespace

void sortURLsByName(QStringList& paths) {
  // The collator's own numeric mode needs ICU, which not every Qt build has:
  // the numbers are compared here.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(paths.begin(), paths.end(), [&collator](const QString& a, const QString& b) {
    return compareNames(collator, QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
  });
}

std::optional<TALVENBatchProject> openBatchProject(const QString& package, const QString& tempFolder) {
  auto project = std::make_shared<EditProject>(makeDetachedEditContext());
  project->resetProject(tempFolder);
  if (!project->openPackageSync(package)) return std::nullopt;

  TALVENBatchProject opened;
  opened.scene.scene = projectToNeutralScene(*project, QFileInfo(package).completeBaseName().toStdString());
  // The panning tables are the project's own, never those of the project the user edits.
  const EditPlayerState& player = project->context().player;
  TALVENPanSnapshot& snapshot = opened.scene.snapshot;
  snapshot = TALVENPanSnapshot::withoutTables();
  if (player.bedMap) snapshot.bedMap = *player.bedMap;
  if (player.trackFocus) snapshot.trackFocus = *player.trackFocus;
  if (player.globalFocus) snapshot.globalFocus = player.globalFocus->load(std::memory_order_relaxed);
  opened.folder = project->projectDir();
  opened.keeper = std::move(project);
  return opened;
}
