/*
 * Writes two files into the user's data folder and then lets the desktop's tools refresh their
 * caches. The desktop entry doubles as the record of a finished installation: when its text on
 * disk equals the text generated now, nothing is written. That is why it is written last, after
 * the MIME package. The texts are built by plain functions that touch no file.
 */
#include "app/desktop_integration.h"

#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The Exec key quotes the program; inside quotes ", `, $ and \ are escaped with
// a backslash, "%" is doubled, and the file's own string rule doubles every
// backslash once more.
QString execQuoted(const QString& executable) {
  QString quoted;
  for (const QChar c : executable) {
    // The literal holds two backslashes, so a$b becomes a\\$b in the file; the string rule reduces
    // that to a\$b and the quoting rule to a$b. A single backslash needs four for the same reason.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
      quoted += QStringLiteral("\\\\") + c;
    else if (c == QLatin1Char('\\'))
      quoted += QStringLiteral("\\\\\\\\");
    else if (c == QLatin1Char('%'))
      quoted += QStringLiteral("%%");
    else
      quoted += c;
  }
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool writeWhole(const QString& path, const QString& text) {
  // QSaveFile does not create missing folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  // The result of write needs no test, because commit fails after a write error. The target is
  // replaced only here, so a failure leaves the previous file as it was.
  return file.commit();
}

// Refreshes a desktop cache when its tool is installed; a missing tool only
// delays what the desktop notices.
void runIfPresent(const QString& tool, const QStringList& arguments) {
  if (QStandardPaths::findExecutable(tool).isEmpty()) return;
  QProcess process;
  process.start(tool, arguments);
  // Blocks the caller for up to ten seconds per tool; one that takes longer is ended. Its exit
  // code is not looked at.
  if (!process.waitForFinished(10000)) process.kill();
}

}  // namespace

QString desktopEntryText(const QString& executable) {
  // The arg overload with several strings fills all places in one pass, so a "%2" inside the path
  // is not taken for a placeholder. "%U" stays, as no digit follows the percent sign.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=talven Studio\n"
             "GenericName=Spatial Audio Workstation\n"
             "Comment=Object-based spatial audio workstation\n"
             "Exec=%1 %U\n"
             "Icon=audio-x-generic\n"
             "Terminal=false\n"
             "Categories=AudioVideo;Audio;\n"
             "MimeType=%2;%3;\n")
      .arg(execQuoted(executable), tlvMimeType, tlvdMimeType);
}

QString mimePackageText() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>talven Studio project</comment>\n"
             "    <sub-class-of type=\"application/zip\"/>\n"
             "    <glob pattern=\"*.tlv\"/>\n"
             "  </mime-type>\n"
             "  <mime-type type=\"%2\">\n"
             "    <comment>talven delivery package</comment>\n"
             "    <glob pattern=\"*.tlvd\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(tlvMimeType, tlvdMimeType);
}

bool installDesktopIntegration(const QString& executable) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString entryPath = data + QStringLiteral("/applications/talven-studio.desktop");
  const QString entry = desktopEntryText(executable);
  QFile existing(entryPath);
  // The whole text is compared, so a changed template leads to a rewrite just as a moved program
  // does.
  if (existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()) == entry) return true;

  // If the package fails, && skips the entry, and the next start tries again instead of finding a
  // matching entry.
  const bool written = writeWhole(data + QStringLiteral("/mime/packages/talven-studio.xml"), mimePackageText()) &&
                       writeWhole(entryPath, entry);
  if (!written) {
    talvenLog(TALVENLogLevel::warning, "Desktop-Integration nicht geschrieben: " + entryPath.toStdString());
    return false;
  }
  // Run after both files are in place, since the tools read these folders.
  runIfPresent(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
  runIfPresent(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")});
  return true;
}
