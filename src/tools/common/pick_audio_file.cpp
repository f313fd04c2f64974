/*
 * Turns the open panel's non-empty answer into a file URL and cuts a drop down to its file URLs;
 * the panel call returns its choice, so choose runs before pickAudioFile returns.
 */
#include "tools/common/pick_audio_file.h"

#include "analysis/folder_files.h"
#include "core/dialogs.h"

#include <QMimeData>

void pickAudioFile(const std::function<void(const QUrl& file)>& choose, const QString& message) {
  TALVENFilePanel panel;
  panel.message = message;
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  if (chosen && !chosen->isEmpty()) choose(QUrl::fromLocalFile(*chosen));
}

QList<QUrl> droppedFileURLs(const QMimeData& mime) {
  QList<QUrl> files;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile()) files << url;
  return files;
}
