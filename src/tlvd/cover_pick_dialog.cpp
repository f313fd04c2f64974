#include "tlvd/cover_pick_dialog.h"

#include "core/localized_text.h"
#include "tlvd/cover_image.h"

#include <QImageReader>

CoverPickDialog::CoverPickDialog(QWidget* parent) : QFileDialog(parent) {
  setObjectName(QStringLiteral("coverPicker"));
  setWindowTitle(talvenLocalized(QStringLiteral("cover_pick_msg")));
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  // Our own dialog, so the panel looks and behaves the same on every desktop.
  setOption(QFileDialog::DontUseNativeDialog, true);
  // Every picture format Qt can read, in one filter.
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  setNameFilter(patterns.join(QLatin1Char(' ')));
}

bool pickCoverImage(const std::string& folder, const std::string& title, const std::string& author) {
  CoverPickDialog dialog;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return installCoverImage(dialog.selectedFiles().constFirst().toStdString(), folder, title, author);
}
