#include "core/play_queue.h"

#include "core/slots.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

void reportQueueChanged() { onQueueChanged(playQueue); }

}  // namespace

QString queueTitle(const QString& path) {
  QString name = path;
  while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  // A leading dot starts a hidden name, not an extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0 && dot + 1 < name.size()) name.truncate(dot);
  return name;
}

void talvenQueueAdd(const QString& path) {
  playQueue.append(path);
  playQueueTitles.append(queueTitle(path));
  reportQueueChanged();
}

void talvenQueueAddAll(const QStringList& paths) {
  for (const QString& path : paths) talvenQueueAdd(path);
}

void talvenQueueInsert(const QString& path, int position) {
  const qsizetype at = std::clamp<qsizetype>(position, 0, playQueue.size());
  playQueue.insert(at, path);
  playQueueTitles.insert(at, queueTitle(path));
  reportQueueChanged();
}

void talvenQueueRemove(int index) {
  if (index < 0 || index >= playQueue.size()) return;
  playQueue.removeAt(index);
  playQueueTitles.removeAt(index);
  if (index < playQueueIndex) --playQueueIndex;
  else if (index == playQueueIndex) playQueueIndex = -1;
  reportQueueChanged();
}

void talvenQueueMove(int from, int to) {
  const qsizetype count = playQueue.size();
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  playQueue.move(from, to);
  playQueueTitles.move(from, to);
  if (playQueueIndex == from) playQueueIndex = to;
  else if (from < playQueueIndex && playQueueIndex <= to) --playQueueIndex;
  else if (to <= playQueueIndex && playQueueIndex < from) ++playQueueIndex;
  reportQueueChanged();
}

void talvenQueueShuffle() {
  if (playQueue.size() < 2) return;
  const bool hadCurrent = playQueueIndex >= 0 && playQueueIndex < playQueue.size();
  const QString current = hadCurrent ? playQueue[playQueueIndex] : QString();
  std::vector<std::pair<QString, QString>> entries;
  for (qsizetype i = 0; i < playQueue.size(); ++i) entries.emplace_back(playQueue[i], playQueueTitles[i]);
  static std::mt19937 random{std::random_device{}()};
  std::shuffle(entries.begin(), entries.end(), random);
  playQueue.clear();
  playQueueTitles.clear();
  for (auto& [path, title] : entries) {
    playQueue.append(std::move(path));
    playQueueTitles.append(std::move(title));
  }
  if (hadCurrent) playQueueIndex = static_cast<int>(playQueue.indexOf(current));
  reportQueueChanged();
}

void talvenQueueClear() {
  playQueue.clear();
  playQueueTitles.clear();
  playQueueIndex = -1;
  reportQueueChanged();
}

void setRepeatMode(TALVENRepeatMode mode) { repeatMode = mode; }

void setShuffleOn(bool on) {
  shuffleOn = on;
  if (on) talvenQueueShuffle();
}

int playQueueCount() { return static_cast<int>(playQueue.size()); }
