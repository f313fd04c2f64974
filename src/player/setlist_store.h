#pragma once
// The setlist store as the player uses it. The DJ's store implements it (its
// setlist files, roots and bookmarks) and the program hands it to the player;
// the player's playlists mirror it and edit it only through these operations.
// Main thread.
#include "player/setlist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class TALVENSetlistStore : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Every setlist, in store order.
  virtual QList<TLVSetlist> setlists() const = 0;
  // The id of the active setlist; it may name no setlist (any more).
  virtual QString activeID() const = 0;
  virtual void setActiveID(const QString& id) = 0;
  // The first setlist whose id is activeID, or none.
  std::optional<TLVSetlist> active() const;

  // Adds the file to the setlist by a root-relative ref and saves; false when
  // the file lies under none of its roots.
  virtual bool addItem(const QString& file, const QString& setlistID) = 0;
  // Adds the file by its absolute path with a bookmark of it and saves.
  virtual bool addBookmarkedItem(const QString& file, const QString& setlistID) = 0;
  // Adds the files the setlist does not hold yet in one step, each by a
  // root-relative ref when a root holds it, else by its absolute path with a
  // bookmark, and saves the setlist once. The work may finish on a later
  // turn of the main loop: the setlists announce it as every change.
  virtual void addItems(const QStringList& files, const QString& setlistID) = 0;
  // Removes every item with that ref from the setlist and saves it.
  virtual void removeItem(const QString& ref, const QString& setlistID) = 0;
  // Writes the setlist and puts it in place of the one with its id, or appends it.
  virtual bool save(const TLVSetlist& setlist) = 0;
  virtual void renameSetlist(const QString& id, const QString& name) = 0;
  virtual void deleteSetlist(const QString& id) = 0;
  // Moves the item at from to the insertion offset to (counted before the move) and saves.
  virtual void moveItem(const QString& setlistID, int from, int to) = 0;
  // The localised text of the last failure; empty while none happened.
  virtual QString lastError() const = 0;

 Q_SIGNALS:
  // Announces the new list of setlists before the store keeps it: a listener
  // reads setlists() a main-loop turn later.
  void setlistsChanging(const QList<TLVSetlist>& next);
};
