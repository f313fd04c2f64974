#pragma once
// What the play tab's benchmarks share: a queue of rows of every kind whose
// files need not exist (their peeks are made once up front and their lengths
// come from stand-ins), and a wait for the pool's work between rounds.
#include "core/play_queue.h"
#include "player/audio_peek.h"
#include "player/player_tab_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>

namespace benchsupport {

// `rows` entries named "<stem><i>.<ext>" in a temporary folder, the ten
// extensions in turn, each peeked once.
inline void fillLongQueue(int rows, const QString& folderName, const QString& stem) {
  static const char* const extensions[] = {"wav", "flac", "mp3", "m4a", "mp4", "mov", "tlvd", "tlv", "aiff", "ogg"};
  const QString folder = QDir::tempPath() + QLatin1Char('/') + folderName;
  talvenQueueClear();
  for (int i = 0; i < rows; ++i)
    talvenQueueAdd(QStringLiteral("%1/%2%3.%4").arg(folder, stem).arg(i).arg(QLatin1String(extensions[i % 10])));
  for (const QString& path : playQueue) peekAudio(path.toStdString());
}

// Lengths without reading the files: packages 4 minutes, other media 3.
inline PlayerItemJobs standInLengths() {
  PlayerItemJobs jobs;
  jobs.deliveryDuration = [](const QString&) { return 240.0; };
  jobs.mediaDuration = [](const QString&) { return 180.0; };
  return jobs;
}

// Lets the pool's work finish and its results come back. No waitForDone:
// that also ends the pool's threads, which the painter's parallel fills would
// then start anew in the next round, while the program keeps them.
inline void settlePool() {
  for (int round = 0; round < 3; ++round) {
    while (QThreadPool::globalInstance()->activeThreadCount() > 0) QThread::yieldCurrentThread();
    QCoreApplication::processEvents();
  }
}

}  // namespace benchsupport
