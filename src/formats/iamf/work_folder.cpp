#include "formats/iamf/work_folder.h"

#include "core/folders.h"

#include <QDir>
#include <QUuid>

std::string freshUUIDText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

TALVENWorkFolder::TALVENWorkFolder(const std::string& name) {
  const QString folder = QDir::cleanPath(talvenTempFolder() + QString::fromStdString(name));
  if (QDir().mkpath(folder)) path_ = folder.toStdString();
}

TALVENWorkFolder::~TALVENWorkFolder() {
  if (!path_.empty()) removeFileItem(QString::fromStdString(path_));
}
