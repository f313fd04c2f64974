#pragma once
// The setlist browser at the foot of the DJ tab: the store's setlists, the
// items of the active one and the two load buttons. It makes, renames,
// re-roots and deletes setlists, adds packages from a file panel or a drop and
// loads an item into deck "a" or "b". Its only own state is the selected item
// and the last failure; everything else it shows is the store's, redrawn when
// the store publishes. Main thread only; dropped packages are copied into the
// crate on the pool.
#include "dj/dj_slot.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class DJBarRow;
class DJChip;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class TALVENDJEngine;
class TALVENSetlists;
struct TLVSetItem;
struct TLVSetlist;

// What the bar acts on: the program's deck engine and setlist store.
struct DJSetlistServices {
  TALVENDJEngine& engine;
  TALVENSetlists& setlists;
};

class DJSetlistBar final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString selectedRef READ selectedRef NOTIFY selectedRefChanged)
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)

 public:
  using Loaded = std::function<void(DJSlot slot)>;

  // onLoaded runs with the slot once the engine has installed a deck the bar
  // handed to it, so what it reads of the deck is the new one.
  DJSetlistBar(Loaded onLoaded, DJSetlistServices services, QWidget* parent = nullptr);

  const QString& selectedRef() const { return selectedRef_; }
  // A text key of the last failure; empty: nothing shown.
  const QString& status() const { return status_; }

  // Hands the item's file to the engine for the slot. The result is the key to
  // show: "dj_err_offline" when the item resolves to nothing, "dj_err_missing"
  // when its file is gone, else "" (handed over, or the user declined to
  // replace a playing deck). An error of the engine's sounds the alert, is
  // logged as a warning and goes to refused; its success runs installed.
  static std::string loadItem(const TLVSetItem& item, const TLVSetlist& setlist, DJSlot slot,
                              TALVENDJEngine& engine, std::function<void()> installed,
                              std::function<void(const std::string& errorKey)> refused = {});

  // Called with the slot and the key of every load of the bar's that was
  // refused, the bar's own and the engine's alike, so the deck can say why.
  std::function<void(DJSlot slot, const std::string& errorKey)> onRefused;

 Q_SIGNALS:
  void selectedRefChanged();
  void statusChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* setlistsColumn();
  QWidget* itemsColumn();
  QWidget* loadColumn();
  void showSetlists();
  void showItems();
  void showLoadButtons();
  void setSelectedRef(const QString& ref);
  void setStatus(const QString& key);

  void newSetlist();
  void selectSetlist(const QString& id);
  void chooseRoot(const QString& id);
  void renameSetlist(const QString& id);
  void addTracks();
  void addDroppedFiles(const QStringList& packages);
  void addCopy(const std::optional<QString>& copy, const QString& setlistID);
  void loadInto(const TLVSetItem& item, DJSlot slot);
  void loadSelected(DJSlot slot);
  void showSetlistMenu(const QString& id, const QPoint& globalPos);
  void showItemMenu(const TLVSetItem& item, const QPoint& globalPos);

  Loaded onLoaded_;
  DJSetlistServices services_;
  QString selectedRef_;
  QString status_;
  QVBoxLayout* setlistRows_ = nullptr;
  QWidget* itemsColumn_ = nullptr;
  QLabel* setlistName_ = nullptr;
  QLabel* rootOffline_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QScrollArea* itemsScroll_ = nullptr;
  QVBoxLayout* itemRows_ = nullptr;
  QLabel* emptyText_ = nullptr;
  DJChip* loadA_ = nullptr;
  DJChip* loadB_ = nullptr;
};
