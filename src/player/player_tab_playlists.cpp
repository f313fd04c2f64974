// The play tab's playlists (choose, create, delete), the files the program
// hands to the player, and what the tab takes over each time it shows.
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "player/music_library.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "player/setlist.h"

#include <QUuid>

namespace {

const QString kPlaylistsLibraryID = QStringLiteral("library");

}  // namespace

void PlayerTabModel::selectPlaylist(const QString& id) {
  if (services_.stopMixer) services_.stopMixer();  // the media player plays on
  releaseAllScopedAccess();
  PlayerLibrary* library = services_.library;
  if (library && library->store()) {
    library->store()->setActiveID(id);
    library->rebuild();
  }
  reloadQueue();
}

void PlayerTabModel::newPlaylist() {
  const std::optional<QString> name = promptText(talvenLocalized(QStringLiteral("player_new_playlist")), QString());
  if (!name || name->isEmpty()) return;
  PlayerLibrary* library = services_.library;
  if (!library || !library->store()) return;
  TLVSetlist setlist;
  setlist.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  setlist.name = *name;
  setlist.roots.insert(QString(), kPlaylistsLibraryID);  // the library's tracks folder
  // A failed save leaves the active playlist; the store keeps the reason.
  if (library->store()->save(setlist)) library->store()->setActiveID(setlist.id);
  library->rebuild();
  reloadQueue();
}

void PlayerTabModel::deletePlaylist(const QString& id) {
  PlayerLibrary* library = services_.library;
  if (id != kPlaylistsLibraryID && library && library->store()) {
    library->store()->deleteSetlist(id);  // another one becomes active when it was the active one
    library->rebuild();
  }
  reloadQueue();
}

void PlayerTabModel::addOpenedFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  talvenQueueAddAll(paths);
  if (services_.library) services_.library->addPaths(paths);
  // No scan: their lengths come with the next one. The rows show them now.
  bumpRev();
}

void PlayerTabModel::tabShown() {
  const std::string_view mode = rawValue(::repeatMode);
  setRepeatMode(QString::fromLatin1(mode.data(), static_cast<qsizetype>(mode.size())));
  setShuffleOn(::shuffleOn);
  // Only the tab's copy: the output already plays at this volume.
  const double volume = masterVolume.load(std::memory_order_relaxed);
  if (volume_ != volume) {
    volume_ = volume;
    Q_EMIT volumeUpdated();
  }
  setActiveIndex(playQueueIndex);
  scanQueue();
  if (playQueue.isEmpty()) reloadQueue();
}
