/*
 * Splits a title at characters that do not fit a file name, joins the pieces with "-", then
 * appends detail and extension.
 */
#include "export/hub/export_file_name.h"

#include <QStringList>

namespace {

bool cutsTheTitle(QChar c) {
  static const QString cuts = QStringLiteral("/\\:*?\"<>|\n\r\t");
  return cuts.contains(c);
}

}  // namespace

QString exportFileBaseName(const QString& title) {
  // Trimmed first too, so that a line break at an end is dropped rather than
  // turned into a dangling "-".
  const QString trimmed = title.trimmed();
  // One empty piece is there from the start so that last() is valid; two cuts in a row leave an
  // empty piece between them, so "a//b" gives "a--b".
  QStringList pieces{QString()};
  for (const QChar c : trimmed) {
    if (cutsTheTitle(c))
      pieces << QString();
    else
      pieces.last() += c;
  }
  const QString joined = pieces.join(QLatin1Char('-')).trimmed();
  return joined.isEmpty() ? QStringLiteral("TALVEN") : joined;
}

QString exportFileName(const QString& title, const QString& detail, const QString& extension) {
  QString name = exportFileBaseName(title);
  if (!detail.isEmpty()) name += QLatin1Char('_') + detail;
  return name + QLatin1Char('.') + extension;
}

QString ambisonicsNameDetail(int order) {
  if (order == 1) return QStringLiteral("FOA");
  if (order == 2) return QStringLiteral("HOA2");
  return QStringLiteral("HOA3");
}
