#include "analysis/batch_sources.h"

#include "analysis/folder_files.h"
#include "core/dialogs.h"
#include "core/localized_text.h"

#include <QFileInfo>

bool BatchSources::hasSource() const { return mode == QLatin1String("folder") ? folder.has_value() : !files.isEmpty(); }

QString BatchSources::text() const {
  const QString none = talvenLocalized(QStringLiteral("convh_src_none"));
  if (mode == QLatin1String("folder")) return folder.value_or(none);
  if (files.isEmpty()) return none;
  if (mode == QLatin1String("single")) return QFileInfo(files.first()).fileName();
  return talvenLocalizedFormat(QStringLiteral("convh_files_count"), {files.size()});
}

bool BatchSources::pickFiles() {
  TALVENFilePanel panel;
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  QStringList chosen;
  if (mode == QLatin1String("stems")) {
    chosen = talvenDialogs().chooseFilesToOpen(panel);
  } else if (const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel)) {
    chosen = {*file};
  }
  if (chosen.isEmpty()) return false;
  files = chosen;
  folder.reset();
  return true;
}

bool BatchSources::pickFolder() {
  const std::optional<QString> chosen = talvenDialogs().chooseFolder(TALVENFolderPanel{});
  if (!chosen) return false;
  folder = chosen;
  files.clear();
  return true;
}

bool BatchSources::pickOutput() {
  const std::optional<QString> chosen = talvenDialogs().chooseFolder(TALVENFolderPanel{});
  if (!chosen) return false;
  outDir = chosen;
  return true;
}
