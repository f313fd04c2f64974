#include "tools/common/expand_audio_urls.h"

#include "app/tool_jobs.h"
#include "stems/file_name_sort.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace {

bool listed(const QFileInfo& file, std::span<const std::string_view> extensions) {
  const std::string extension = file.suffix().toLower().toStdString();
  for (std::string_view each : extensions)
    if (each == extension) return true;
  return false;
}

// Each folder is walked once by its canonical path, so that a folder reached
// twice (a bind mount of a parent) cannot make the walk endless either.
void walk(const QString& folder, std::span<const std::string_view> extensions, std::set<QString>& walked,
          std::vector<std::string>& found) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || !walked.insert(canonical).second) return;
  // Hidden entries are left out by not asking for them; a folder that cannot be read lists nothing.
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      if (!entry.isSymLink()) walk(entry.absoluteFilePath(), extensions, walked, found);
    } else if (listed(entry, extensions)) {
      found.push_back(entry.absoluteFilePath().toStdString());
    }
  }
}

}  // namespace

std::vector<std::string> expandAudioURLs(const std::string& path, std::span<const std::string_view> extensions) {
  const QFileInfo item(QString::fromStdString(path));
  std::vector<std::string> found;
  if (item.isDir()) {
    std::set<QString> walked;
    walk(item.absoluteFilePath(), extensions, walked, found);
    sortURLsByFileName(found);
  } else if (item.isFile() && listed(item, extensions)) {
    found.push_back(item.absoluteFilePath().toStdString());
  }
  return found;
}

void expandAudioURLsLater(std::vector<std::string> paths, std::span<const std::string_view> extensions, bool sortAll,
                          QPointer<QObject> receiver, std::function<void(std::vector<std::string> files)> intake) {
  // The extension lists are the panes' constants, alive for the whole program.
  ToolJobs::runBeside<std::vector<std::string>>(
      receiver,
      [paths = std::move(paths), extensions, sortAll] {
        std::vector<std::string> files;
        for (const std::string& path : paths) {
          std::vector<std::string> expanded = expandAudioURLs(path, extensions);
          files.insert(files.end(), std::make_move_iterator(expanded.begin()),
                       std::make_move_iterator(expanded.end()));
        }
        if (sortAll) sortURLsByFileName(files);
        return files;
      },
      std::move(intake));
}
