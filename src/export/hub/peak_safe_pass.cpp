#include "export/hub/peak_safe_pass.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kADMProbeBytes = 65536;

}  // namespace

bool holdsADMChunks(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(kADMProbeBytes);
  return head.contains("axml") || head.contains("chna");
}

bool takesPeakSafePass(const QString& path, const QString& nameDetail) {
  return QFileInfo(path).suffix().toLower() == QLatin1String("wav") && nameDetail != QLatin1String("ADM");
}
