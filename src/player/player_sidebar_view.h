#pragma once
// The left pane of the play tab: the heading, one row per playlist (the active
// one marked; a click chooses it, its menu renames or deletes it) and, at the
// bottom, the button that makes a new playlist. Main thread.
#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <memory>

class PlayerTabModel;
class QLabel;
class QMenu;
class QContextMenuEvent;
class QScrollArea;
class QVBoxLayout;
struct PlayerPlaylist;

// A button without chrome: a glyph and a text side by side on a background
// that is clear unless set.
class PlayerSidebarButton : public QAbstractButton {
  Q_OBJECT
 public:
  PlayerSidebarButton(int spacing, int padX, int padY, QWidget* parent = nullptr);

  QLabel* glyph() const { return glyph_; }
  QLabel* label() const { return label_; }
  void setGround(const QColor& colour);
  const QColor& ground() const { return ground_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* glyph_;
  QLabel* label_;
  QColor ground_ = Qt::transparent;
};

// A playlist's row: a click chooses the playlist, its context menu holds
// fillPlaylistMenu's entries.
class PlayerPlaylistRow : public PlayerSidebarButton {
  Q_OBJECT
 public:
  PlayerPlaylistRow(PlayerTabModel& model, const PlayerPlaylist& playlist, bool active, QWidget* parent = nullptr);
  const PlayerPlaylist& playlist() const { return *playlist_; }
  bool active() const { return active_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  PlayerTabModel& model_;
  std::unique_ptr<PlayerPlaylist> playlist_;
  bool active_;
};

// The entries of a playlist row's menu: rename, and delete except for "library".
void fillPlaylistMenu(QMenu& menu, PlayerTabModel& model, const PlayerPlaylist& playlist);

class PlayerSidebarView : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerSidebarView(PlayerTabModel& model, QWidget* parent = nullptr);

  QLabel* heading() const { return heading_; }
  QScrollArea* rowsArea() const { return area_; }
  // The rows in playlist order.
  const QList<PlayerPlaylistRow*>& rows() const { return rows_; }
  PlayerSidebarButton* newButton() const { return new_; }

 private:
  void rebuildRows();

  PlayerTabModel& model_;
  QLabel* heading_;
  QScrollArea* area_;
  QVBoxLayout* rowsColumn_;
  QList<PlayerPlaylistRow*> rows_;
  PlayerSidebarButton* new_;
};
