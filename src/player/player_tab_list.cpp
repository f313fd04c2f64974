// The play tab's track list operations: the row marks, removing and moving
// entries, refilling the queue from the active playlist, the import panel,
// dropped files, renaming a playlist and the pane switches.
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/player_state.h"
#include "core/play_queue.h"
#include "core/user_defaults.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "player/player_work.h"
#include "player/track_list_rules.h"
#include "platform/dispatch.h"

#include <QMimeDatabase>

#include <algorithm>

namespace {

// Every audio and movie type this system knows, with the player's own
// extensions among them, then project and streamable packages.
QString importNameFilter() {
  QStringList audio, movies;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    if (type.name().startsWith(QLatin1String("audio/"))) audio << type.globPatterns();
    if (type.name().startsWith(QLatin1String("video/"))) movies << type.globPatterns();
  }
  for (const QString& extension : droppableExtensions()) {
    const QString pattern = QStringLiteral("*.") + extension;
    if (isPlayerVideoExtension(extension)) movies << pattern;
    else if (isPlayerAudioExtension(extension)) audio << pattern;
  }
  QStringList patterns;
  for (QStringList* group : {&audio, &movies}) {
    group->sort();
    for (const QString& pattern : *group)
      if (!patterns.contains(pattern)) patterns << pattern;
  }
  patterns << QStringLiteral("*.tlv") << QStringLiteral("*.tlvd");
  return patterns.join(QLatin1Char(' '));
}

// An index that follows a removal at removed: none when it was that entry,
// one less above it.
std::optional<int64_t> afterRemoval(std::optional<int64_t> index, int64_t removed) {
  if (!index || *index < removed) return index;
  if (*index == removed) return std::nullopt;
  return *index - 1;
}

}  // namespace

void PlayerTabModel::setHoverIdx(std::optional<int64_t> index) {
  if (hoverIdx_ == index) return;
  hoverIdx_ = index;
  Q_EMIT rowMarksChanged();
}
void PlayerTabModel::setSelectedIdx(std::optional<int64_t> index) {
  if (selectedIdx_ == index) return;
  selectedIdx_ = index;
  Q_EMIT rowMarksChanged();
}
void PlayerTabModel::setDragIdx(std::optional<int64_t> index) {
  if (dragIdx_ == index) return;
  dragIdx_ = index;
  Q_EMIT rowMarksChanged();
}
void PlayerTabModel::setDropIdx(std::optional<int64_t> index) {
  if (dropIdx_ == index) return;
  dropIdx_ = index;
  Q_EMIT rowMarksChanged();
}

void PlayerTabModel::hoverChanged(bool inside, int64_t index) {
  if (inside) setHoverIdx(index);
  else if (hoverIdx_ == index) setHoverIdx(std::nullopt);
}

void PlayerTabModel::selectItem(int64_t index) { setSelectedIdx(index); }

void PlayerTabModel::coverTapped(bool current, int64_t index) {
  if (current && playing_) togglePlay();  // pauses the engine that plays it
  else startItem(index);
}

void PlayerTabModel::removeItem(int64_t index) {
  const bool inQueue = index >= 0 && index < playQueue.size();
  if (inQueue && services_.library) services_.library->removePath(playQueue[static_cast<qsizetype>(index)]);
  talvenQueueRemove(static_cast<int>(std::clamp<int64_t>(index, -1, playQueue.size())));  // a bad index does nothing
  // Only a real entry shifts the rows after it.
  if (inQueue) {
    setActiveIndex(activeIndex_ == index ? -1 : activeIndex_ > index ? activeIndex_ - 1 : activeIndex_);
    setSelectedIdx(afterRemoval(selectedIdx_, index));
  }
  bumpRev();
}

QString PlayerTabModel::beginDrag(int64_t index) {
  setDragIdx(index);
  return QString::number(index);
}

void PlayerTabModel::moveItem(int64_t from, int64_t to) {
  if (from < 0 || from == to || from >= playQueue.size()) return;
  const std::optional<QString> current = currentItemURL();
  TALVENSetlistStore* store = services_.library ? services_.library->store() : nullptr;
  if (const std::optional<TLVSetlist> active = store ? store->active() : std::nullopt) {
    // The queue holds the playlist's items that resolve: an item offline
    // before a row would shift the row's index against the playlist's.
    QList<int> itemOfRow;
    const std::vector<std::optional<QString>> files = active->resolvedURLs();
    for (int i = 0; i < active->items.size(); ++i)
      if (files[static_cast<size_t>(i)]) itemOfRow << i;
    const auto item = [&](int64_t row) {
      return row < itemOfRow.size() ? itemOfRow[static_cast<qsizetype>(row)] : static_cast<int>(active->items.size());
    };
    store->moveItem(active->id, item(from), item(to));
    services_.library->rebuild();
    reloadQueue();
  } else {
    // Without a playlist the queue is all there is: reloading it from none
    // would empty it, so the entry moves in the queue itself.
    const int64_t destination = std::clamp<int64_t>(to > from ? to - 1 : to, 0, playQueue.size() - 1);
    talvenQueueMove(static_cast<int>(from), static_cast<int>(destination));
    setActiveIndex(-1);
  }
  if (current) setActiveIndex(playQueue.indexOf(*current));
  bumpRev();
}

void PlayerTabModel::reloadQueue() {
  // What the queue before still waited for is not needed now.
  cancelScan();
  warmWork_->cancel();
  talvenQueueClear();
  TALVENSetlistStore* store = services_.library ? services_.library->store() : nullptr;
  if (const std::optional<TLVSetlist> active = store ? store->active() : std::nullopt) {
    QStringList paths;
    for (const std::optional<QString>& path : active->resolvedURLs())
      if (path) paths << *path;
    if (!paths.isEmpty()) talvenQueueAddAll(paths);
  }
  setActiveIndex(-1);
  playerSceneObjects.clear();  // no ball of a former item keeps its level
  scanQueue();
  clearWarmingPaths();
  warmAhead(-1);
  bumpRev();
}

void PlayerTabModel::importFiles() {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("player_import"));
  panel.nameFilters = {importNameFilter()};
  const QStringList chosen = talvenDialogs().chooseFilesToOpen(panel);
  if (chosen.isEmpty()) return;
  talvenQueueAddAll(chosen);
  if (services_.library) services_.library->addPaths(chosen);
  scanQueue();
  warmAhead(activeIndex_);
  bumpRev();
}

bool PlayerTabModel::handleFileDrop(const QList<QUrl>& urls) {
  bool files = false;
  QStringList accepted;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    files = true;
    if (isDroppableFile(url.path())) accepted << url.toLocalFile();
  }
  if (!accepted.isEmpty())
    dispatchMain([tab = QPointer<PlayerTabModel>(this), accepted] {
      if (tab) tab->addDroppedFiles(accepted);
    });
  return files;
}

void PlayerTabModel::addDroppedFiles(const QStringList& paths) {
  talvenQueueAddAll(paths);
  if (services_.library) services_.library->addPaths(paths);
  scanQueue();
  warmAhead(activeIndex_);
  bumpRev();
}

void PlayerTabModel::renamePlaylist(const QString& id, const QString& name) {
  const std::optional<QString> answer = promptText(talvenLocalized(QStringLiteral("player_pl_rename")), name);
  if (!answer || answer->isEmpty()) return;
  PlayerLibrary* library = services_.library;
  if (!library || !library->store()) return;
  library->store()->renameSetlist(id, *answer);  // the store reports its own failure
  library->rebuild();
}

std::optional<QString> PlayerTabModel::activePlaylistTitle() const {
  if (!services_.library) return std::nullopt;
  const QString& id = services_.library->activeID();
  for (const PlayerPlaylist& playlist : services_.library->playlists()) {
    if (playlist.id != id) continue;
    return id == QLatin1String("library") ? talvenLocalized(QStringLiteral("player_library")) : playlist.name;
  }
  return std::nullopt;
}

void PlayerTabModel::toggleSidebar() {
  setShowSide(!showSide_);
  setUserDefaultBool(QStringLiteral("talven_player_showSide"), showSide_);
}

void PlayerTabModel::toggleInfoPanel() {
  setShowInfo(!showInfo_);
  setUserDefaultBool(QStringLiteral("talven_player_showInfo"), showInfo_);
}
