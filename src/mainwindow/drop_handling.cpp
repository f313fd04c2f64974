/*
 * Sorts dropped files by their extension and hands them to the project or the studio model.
 * handleDrop decides from the mode and the list alone and returns at once; the files are handled
 * later through onMainQueue.
 */
#include "mainwindow/drop_handling.h"

#include "app/studio_model.h"
#include "mainwindow/project_file_dialogs.h"
#include "mainwindow/studio_content_view.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace {

using ContentMode = StudioContentState::Mode;

// The lower-case extension of a dropped local file; empty for anything else.
QString droppedExtension(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  const QFileInfo info(url.toLocalFile());
  if (info.isDir()) return {};
  return info.suffix().toLower();
}

// Expects lower case, as droppedExtension gives it.
bool isAudio(const QString& extension) {
  return extension == QLatin1String("wav") || extension == QLatin1String("m4a") || extension == QLatin1String("aac");
}

// Runs the work on the main thread once it is free, unless the view has gone.
template <typename F>
void onMainQueue(StudioContentView& view, F work) {
  // The view is the context object, so Qt discards the queued call if the view is destroyed first;
  // the QPointer guards the work as well.
  QMetaObject::invokeMethod(
      &view,
      [target = QPointer<StudioContentView>(&view), work] {
        if (target) work(*target);
      },
      Qt::QueuedConnection);
}

void handleEditDrop(StudioContentView& view, const QUrl& url) {
  const QString extension = droppedExtension(url);
  if (isAudio(extension)) {
    view.edit().importAudioFile(url.toLocalFile());
    view.syncObjectsToScenes();
  } else if (extension == QLatin1String("tlv")) {
    openPackageURL(view, url.toLocalFile());
  }
}

}  // namespace

bool handleDrop(StudioContentView& view, const QList<QUrl>& urls) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (view.state().mode() == ContentMode::edit) {
    // The URL is captured by value because the list may be gone when the work runs.
    for (const QUrl& url : urls) onMainQueue(view, [url](StudioContentView& v) { handleEditDrop(v, url); });
    return true;
  }
  if (urls.isEmpty()) return false;
  const QUrl first = urls.first();
  // The answer does not wait for the extension check: a first item "a.wav" is taken, yet loads
  // nothing.
  onMainQueue(view, [first](StudioContentView& v) {
    if (droppedExtension(first) == QLatin1String("tlv")) v.model().loadPackage(first);
  });
  return true;
}
