// How the play tab goes on from an item: at its end by the repeat mode, and
// past an item that cannot be played. Main thread.
#include "core/play_queue.h"
#include "player/player_tab_model.h"

#include <QFileInfo>

void PlayerTabModel::endOfItem() {
  if (repeatMode_ == QLatin1String("one"))
    startItem(activeIndex_);
  else
    advanceAfterEnd();
}

void PlayerTabModel::itemPlays(const QString& path) {
  failedInARow_ = 0;
  if (itemErrors_.remove(path) > 0) bumpRev();
}

void PlayerTabModel::itemFailed(int64_t index, const QString& path) {
  itemErrors_.insert(path, QFileInfo::exists(path) ? QStringLiteral("player_open_failed")
                                                    : QStringLiteral("player_item_missing"));
  bumpRev();
  setPlaying(false);  // nothing plays: the next item starts without a fade-out
  // A whole turn of the queue that cannot be played ends here, and so does
  // the last item without repeat "all".
  if (++failedInARow_ >= playQueue.size()) return;
  setActiveIndex(index);
  advanceAfterEnd();
}
