#pragma once
// The play queue of the global player interface: the files it plays one after the
// other with their titles, the entry playing now, repeat and shuffle. The player
// tab fills it; the engine plays from it. Main thread; every change is reported
// to onQueueChanged.
#include "core/package_types.h"

#include <QString>
#include <QStringList>

inline QStringList playQueue;        // file paths in play order
inline QStringList playQueueTitles;  // one title per entry: file name without its last extension
inline int playQueueIndex = -1;      // entry playing now; -1 for none
inline TALVENRepeatMode repeatMode = TALVENRepeatMode::off;
inline bool shuffleOn = false;

// The title of a queue entry: the last path component without its last extension.
QString queueTitle(const QString& path);

// Adding never moves playQueueIndex.
void talvenQueueAdd(const QString& path);
void talvenQueueAddAll(const QStringList& paths);  // one change report per entry
// Inserts at min(max(position, 0), count).
void talvenQueueInsert(const QString& path, int position);
// Removes one entry; the index follows the playing entry, or becomes -1 when it
// is the one removed (playback is not stopped). Out-of-range indices do nothing.
void talvenQueueRemove(int index);
// Moves one entry; the index follows the playing entry. Out-of-range or equal
// indices do nothing.
void talvenQueueMove(int from, int to);
// Shuffles entries with their titles; the index follows the playing entry's path.
// Queues of fewer than two entries stay as they are.
void talvenQueueShuffle();
void talvenQueueClear();
void setRepeatMode(TALVENRepeatMode mode);
// Switching shuffle on shuffles the queue at once.
void setShuffleOn(bool on);
int playQueueCount();
