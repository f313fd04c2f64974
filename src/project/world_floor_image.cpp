/*
 * Turns a floor image name into the path of a file inside the project's world folder, checking the
 * name as text first and then its resolved target on disk.
 */
#include "project/world_floor_image.h"

#include "core/log.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool plainFileName(const std::string& name) {
  // Two dots are refused anywhere, so "a..b.png" fails too.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         name.find("..") == std::string::npos && name.front() != '.';
}

}  // namespace

std::string worldFloorImage(const QString& projectDir, const std::string& fileName) {
  if (fileName.empty()) return {};
  if (plainFileName(fileName)) {
    const QString folder = QDir(QDir(projectDir).filePath(QStringLiteral("world"))).canonicalPath();
    const QFileInfo file(QDir(folder).filePath(QString::fromStdString(fileName)));
    // canonicalFilePath follows links, so a link pointing out of the folder is caught here.
    const QString target = file.canonicalFilePath();
    // A missing folder has an empty canonical path. The added slash keeps a sibling such as
    // "world2" from passing as "world".
    if (!folder.isEmpty() && !target.isEmpty() && QFileInfo(target).isFile() &&
        target.startsWith(folder + QLatin1Char('/')))
      return target.toStdString();
  }
  talvenLog(TALVENLogLevel::warning, "Floor image refused, the room is built without it: " + fileName);
  return {};
}

