#pragma once
// The player's playlists: a mirror of the setlist store that keeps, for every
// setlist, the paths its items resolve to, and which item ref each path came
// from. Edits made in the player go to the store and are mirrored back. Main
// thread.
#include "player/setlist_store.h"

#include <QHash>
#include <QMultiHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

struct PlayerPlaylist {
  QString id;         // the setlist's id
  QString name;       // the setlist's name
  QStringList paths;  // the files its items resolve to, in item order

  bool operator==(const PlayerPlaylist&) const = default;
};

class PlayerLibrary : public QObject {
  Q_OBJECT

 public:
  // A library of store (none: empty, and edits do nothing until one is handed in).
  explicit PlayerLibrary(TALVENSetlistStore* store = nullptr, QObject* parent = nullptr);

  // The program's library, made on first use without a store.
  static PlayerLibrary& shared();
  // Follows another store (none: empty) and mirrors it at once.
  void setStore(TALVENSetlistStore* store);

  // The store mirrored; none: the library is empty.
  TALVENSetlistStore* store() const { return store_; }
  // One playlist per setlist, in store order.
  const QList<PlayerPlaylist>& playlists() const { return playlists_; }
  // The store's active setlist id as of the last rebuild.
  const QString& activeID() const { return activeID_; }
  // Resolved path → the item ref it came from; a path in several setlists maps
  // to the ref of its last occurrence.
  const QHash<QString, QString>& refOfPath() const { return refOfPath_; }

  // Recomputes playlists, refOfPath and activeID from the store. Items that do
  // not resolve (root offline, file outside its root, bookmark gone) are left
  // out of the paths and stay in the store.
  void rebuild();
  // Adds the files to the active setlist in one step, each under a root when
  // one holds it, else by a bookmark; the playlists follow once the store has
  // them. No active setlist: nothing.
  void addPaths(const QStringList& paths);
  // Removes the file's items from the active setlist. No active setlist, or a
  // path it does not hold: nothing.
  void removePath(const QString& path);

 Q_SIGNALS:
  // After every rebuild.
  void changed();

 private:
  QPointer<TALVENSetlistStore> store_;
  QList<PlayerPlaylist> playlists_;
  QString activeID_;
  QHash<QString, QString> refOfPath_;
  // Setlist id → path → every ref of that setlist that resolves to the path.
  QHash<QString, QMultiHash<QString, QString>> refsBySetlist_;
};
