#include "player/player_library.h"

PlayerLibrary::PlayerLibrary(TALVENSetlistStore* store, QObject* parent) : QObject(parent) { setStore(store); }

PlayerLibrary& PlayerLibrary::shared() {
  static PlayerLibrary* library = new PlayerLibrary();  // lives for the rest of the run
  return *library;
}

void PlayerLibrary::setStore(TALVENSetlistStore* store) {
  if (store_) disconnect(store_, nullptr, this, nullptr);
  store_ = store;
  // The store announces a list before keeping it: the rebuild runs a main-loop
  // turn later to read the new one. A library gone by then drops the call.
  if (store_)
    connect(store_, &TALVENSetlistStore::setlistsChanging, this,
            [this] { QMetaObject::invokeMethod(this, &PlayerLibrary::rebuild, Qt::QueuedConnection); });
  rebuild();
}

void PlayerLibrary::rebuild() {
  QList<PlayerPlaylist> lists;
  QHash<QString, QString> refs;
  QHash<QString, QMultiHash<QString, QString>> bySetlist;
  if (store_) {
    for (const TLVSetlist& setlist : store_->setlists()) {
      PlayerPlaylist playlist{setlist.id, setlist.name, {}};
      // The store acts on the first setlist of an id: so does removePath.
      QMultiHash<QString, QString>* own = bySetlist.contains(setlist.id) ? nullptr : &bySetlist[setlist.id];
      const std::vector<std::optional<QString>> files = setlist.resolvedURLs();
      for (qsizetype i = 0; i < setlist.items.size(); ++i) {
        const TLVSetItem& item = setlist.items[i];
        const std::optional<QString>& path = files[static_cast<size_t>(i)];
        if (!path) continue;
        playlist.paths << *path;
        refs.insert(*path, item.ref);
        if (own && !own->contains(*path, item.ref)) own->insert(*path, item.ref);
      }
      lists << playlist;
    }
  }
  playlists_ = lists;
  refOfPath_ = refs;
  refsBySetlist_ = bySetlist;
  activeID_ = store_ ? store_->activeID() : QString();
  Q_EMIT changed();
}

void PlayerLibrary::addPaths(const QStringList& paths) {
  const std::optional<TLVSetlist> active = store_ ? store_->active() : std::nullopt;
  if (!active) return;
  store_->addItems(paths, active->id);
  rebuild();
}

void PlayerLibrary::removePath(const QString& path) {
  const std::optional<TLVSetlist> active = store_ ? store_->active() : std::nullopt;
  if (!active) return;
  // The refs of the active setlist itself: the same file may sit in a later
  // setlist under another ref, which would remove nothing here.
  const QStringList refs = refsBySetlist_.value(active->id).values(path);
  if (refs.isEmpty()) return;
  for (const QString& ref : refs) store_->removeItem(ref, active->id);
  rebuild();
}
