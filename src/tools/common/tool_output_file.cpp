#include "tools/common/tool_output_file.h"

#include "core/folders.h"
#include "platform/rename_no_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

ToolOutputFile::ToolOutputFile(const QString& target, Remover remove)
    : target_(target), remove_(remove ? std::move(remove) : Remover(removeOrTrash)) {
  const QFileInfo info(target);
  // Hidden, in the same folder (so the final move stays in one file system),
  // and made only when no file holds the name yet.
  const QString candidate = info.absolutePath() + QStringLiteral("/.talven_out_") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + info.suffix();
  QFile reserve(candidate);
  if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) temporary_ = candidate;
}

ToolOutputFile::~ToolOutputFile() {
  if (!committed_ && !temporary_.isEmpty()) QFile::remove(temporary_);
}

bool ToolOutputFile::commit(QString* error) {
  const auto fail = [&](const QString& reason) {
    if (error) *error = reason;
    if (!temporary_.isEmpty()) QFile::remove(temporary_);
    temporary_.clear();
    return false;
  };
  if (temporary_.isEmpty()) return fail(QStringLiteral("no temporary file beside ") + target_);
  if (QFileInfo::exists(target_) || QFileInfo(target_).isSymLink()) {
    remove_(target_);
    if (QFileInfo::exists(target_) || QFileInfo(target_).isSymLink())
      return fail(QStringLiteral("could not move the existing file away: ") + target_);
  }
  if (!renameNoReplace(temporary_.toStdString(), target_.toStdString()))
    return fail(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target_);
  committed_ = true;
  return true;
}
