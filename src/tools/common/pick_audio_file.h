#pragma once
// A file slot's two ways in: the open panel for one audio file, and the files
// of a drop. Main thread only.
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QMimeData;

// The open panel for a single file of an audio type, asking with message when
// there is one; a chosen file reaches choose, a cancel changes nothing.
void pickAudioFile(const std::function<void(const QUrl& file)>& choose, const QString& message = {});

// The local files and folders a drop carries, in its order (other URLs left out).
QList<QUrl> droppedFileURLs(const QMimeData& mime);
