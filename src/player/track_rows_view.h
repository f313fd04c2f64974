#pragma once
// The rows of the play tab's track list, one per queue entry, drawn by the
// view itself so that a long queue costs only the rows in sight: a row reads
// its item when it is first needed after a change of rev. A row shows
// the item's cover (play or pause over it under the pointer), its position or
// the playing mark, title, kind badge, length (a spinner while it is being
// prepared) and a remove button. A click selects a row, a double click starts
// it, a click on the cover plays or pauses it; rows are dragged onto each
// other to reorder the queue; the context menu is the item's menu.
// Main thread.
#include "player/track_drop_delegate.h"
#include "player/track_list_rules.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PlayerTabModel;
class QDrag;

class TrackRowsView : public QWidget {
  Q_OBJECT
 public:
  explicit TrackRowsView(PlayerTabModel& model, QWidget* parent = nullptr);

  // What a row shows, as it is painted.
  struct Shown {
    QColor background;        // transparent: none
    double opacity = 1;       // the row being dragged shows faint
    bool dropBar = false;     // the bar over the row a dragged row would land at
    bool placeholder = true;  // no cover image
    QString coverGlyph;       // over the cover under the pointer: "play.fill" or "pause.fill"
    QString position;         // the number; empty while the playing mark shows
    QString positionGlyph;    // "speaker.wave.2.fill" or empty
    QString title;
    QColor titleColour;
    QFont::Weight titleWeight = QFont::Normal;
    TrackBadge badge;
    QColor badgeColour;
    QString duration;  // empty while the spinner shows
    bool spinner = false;
    QString error;     // why the item could not be played; empty: it could
  };
  Shown shownRow(int64_t index) const;
  int64_t rowCount() const { return static_cast<int64_t>(items_.size()); }
  // The row's rectangle and its pieces, in this view's coordinates.
  QRect rowRect(int64_t index) const;
  TrackRowGeometry pieces(int64_t index) const;
  // The row under a point of this view; none below the last one.
  std::optional<int64_t> rowAt(QPoint point) const;

  // How a started drag runs: by default the window system carries it until the
  // drop (QDrag::exec, which deletes the drag later). A drag not deleted by
  // its run goes with this view.
  void setDragRunner(std::function<Qt::DropAction(QDrag& drag)> runner) { runDrag_ = std::move(runner); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What a row shows that only changes with the queue or rev; read on first use.
  struct Item {
    QString path;
    QString title;
    TrackBadge badge;
    QString duration;
    bool preparing = false;
    QString error;
    QPixmap thumb;  // the cover filling the square; null: the placeholder
  };
  void refresh();
  const Item& item(int64_t index) const;
  void paintRow(QPainter& p, int64_t index);
  TrackDropDelegate delegate(int64_t row);
  void pointerAt(std::optional<int64_t> row);
  void startDrag(int64_t row);
  QFont badgeFont() const;
  double badgeWidth(const TrackBadge& badge) const;

  PlayerTabModel& model_;
  // One per queue entry; a row is read again when its item is older than the
  // last change (so a change costs nothing for the rows out of sight).
  struct Slot {
    uint64_t generation = 0;
    Item item;
  };
  mutable std::vector<Slot> items_;
  uint64_t generation_ = 1;
  std::optional<int64_t> pointerRow_;   // the row the pointer is over
  std::optional<int64_t> pressRow_;     // the row a press went down on, until its release
  QPoint pressPos_;
  std::optional<int64_t> dragOverRow_;  // the row a dragged row is over
  QSet<QString> coversAsked_;           // streamable packages whose cover was asked for
  QTimer spin_{this};                   // turns the spinners while an item is being prepared
  int spinStep_ = 0;
  std::function<Qt::DropAction(QDrag& drag)> runDrag_;
};
