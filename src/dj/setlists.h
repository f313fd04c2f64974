#pragma once
// The one store of setlists: named, ordered lists of files that the DJ views
// and the player's playlists edit. Each setlist is one JSON file in the music
// library's "playlists" folder; the list in memory is the reference once read,
// and every edit ends by writing the edited setlist's file. Main thread only.
#include "platform/dispatch.h"
#include "player/setlist_store.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

class TALVENSetlists final : public TALVENSetlistStore {
  Q_OBJECT
  Q_PROPERTY(QList<TLVSetlist> setlists READ setlists NOTIFY setlistsChanged)
  Q_PROPERTY(QString activeID READ activeID WRITE setActiveID NOTIFY activeIDChanged)
  Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

 public:
  // An empty store; scan() fills it.
  explicit TALVENSetlists(QObject* parent = nullptr);

  // The program's store, made and scanned on first use; it lives for the rest of the run.
  static TALVENSetlists& shared();

  QList<TLVSetlist> setlists() const override { return setlists_; }
  QString activeID() const override { return activeID_; }
  void setActiveID(const QString& id) override;
  QString lastError() const override { return lastError_; }

  // Re-reads every setlist file (names in code-point order; files that cannot
  // be read or are not a setlist are skipped and left alone), puts the library
  // setlist first (made and saved when missing) and points activeID at the
  // first setlist when it names none.
  void scan();
  // Writes the setlist's file (a new file name when it has none yet) and puts
  // it in place of the first setlist of its id, or appends it. A failed write
  // leaves the old file whole and the list unchanged.
  bool save(const TLVSetlist& setlist) override;
  // Removes the setlist and its file and ends the access of its roots; the
  // last one is replaced by a new empty setlist.
  void deleteSetlist(const QString& id) override;
  // Renames the setlist and moves it to a file named after the new name. When
  // that cannot be written the setlist keeps its old name and file.
  void renameSetlist(const QString& id, const QString& name) override;
  // Points a root at folder (with its bookmark) or, without one, back at the
  // library; the setlist's roots are resolved afresh afterwards.
  void setRoot(const QString& id, const QString& rootName, const std::optional<QString>& folder);

  // The root's folder, or none when the setlist has no such root or it is offline.
  static std::optional<QString> rootFolder(const TLVSetlist& setlist, const QString& rootName);
  static bool isRootOnline(const TLVSetlist& setlist, const QString& rootName);
  // The ref of file under the first root (in name order, the default root
  // first) that holds it; none when no root does.
  static std::optional<QString> refForFile(const QString& file, const TLVSetlist& setlist);
  // A file name in the playlists folder that no file takes yet, after the
  // setlist's name; none when all 199 candidates are taken.
  static std::optional<QString> newFileURL(const TLVSetlist& setlist);

  bool addItem(const QString& file, const QString& setlistID) override;
  bool addBookmarkedItem(const QString& file, const QString& setlistID) override;
  // The files are placed under the roots and bookmarked on the store's writer
  // thread, join the setlist on the main thread, and the file is written on
  // the writer thread; a failed write sets lastError (the edit stays in the
  // list, as with every edit whose save fails).
  void addItems(const QStringList& files, const QString& setlistID) override;
  void removeItem(const QString& ref, const QString& setlistID) override;
  void moveItem(const QString& setlistID, int from, int to) override;

 Q_SIGNALS:
  void setlistsChanged();
  void activeIDChanged();
  void lastErrorChanged();

 private:
  const TLVSetlist* find(const QString& id) const;
  void publish(const QList<TLVSetlist>& next);
  void fail(const char* key);
  // Writes the setlist's file, choosing one when it has none; false (and
  // lastError) when no name is free or the bytes cannot be written.
  bool write(TLVSetlist& setlist);
  // Saves an edited setlist; when that fails the edit stays in the list unsaved.
  bool commit(const TLVSetlist& edited);
  // A file placed by addItems: its item, and the file when it was bookmarked.
  struct Placed {
    TLVSetItem item;
    QString bookmarked;
  };
  // The placed files the setlist does not hold join it, and it is written.
  void takeItems(const QString& setlistID, const std::vector<Placed>& placed);

  QList<TLVSetlist> setlists_;
  QString activeID_;
  QString lastError_;
  // Writes setlist files off the main thread, in the order they were asked
  // for; a write on the main thread waits for it first.
  SerialQueue writer_{QStringLiteral("talven.setlists.write")};
};
