/*
 * Gives a job a working folder that goes when its scope ends, and moves finished files to their
 * destination even across file systems.
 */
#include "formats/iamf/work_folder.h"

#include "core/folders.h"

#include <QDir>
#include <QUuid>

#include <filesystem>

namespace fs = std::filesystem;

std::string freshUUIDText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

TALVENWorkFolder::TALVENWorkFolder(const std::string& name) {
  const QString folder = QDir::cleanPath(talvenTempFolder() + QString::fromStdString(name));
  if (QDir().mkpath(folder)) path_ = folder.toStdString();
}

TALVENWorkFolder::~TALVENWorkFolder() {
  if (!path_.empty()) removeFileItem(QString::fromStdString(path_));
}

std::error_code moveInPlace(const std::string& file, const std::string& destination) {
  std::error_code ec;
  fs::rename(file, destination, ec);
  // Success and every error except a cross-device one go straight back to the caller; the copy
  // below serves that case alone.
  if (ec != std::errc::cross_device_link) return ec;
  const fs::path target(destination);
  // Lies in the destination's own folder, so the second rename stays within one file system.
  const fs::path partial = target.parent_path() / ("." + target.filename().string() + "." + freshUUIDText() + ".part");
  fs::copy_file(file, partial, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(partial, destination, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
  }
  return ec;
}
