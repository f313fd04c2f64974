#pragma once
// The centre pane of the play tab: a header with the pane switches, the
// active playlist's name and the import button; the queue's rows (or, with
// an empty queue, the empty state with its own import button); and the hint,
// which a click dismisses. Files dropped on it join the queue. Main thread.
#include <QWidget>

class PlayerTabModel;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QToolButton;
class TrackRowsView;

class PlayerTrackListView : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerTrackListView(PlayerTabModel& model, QWidget* parent = nullptr);

  QToolButton* sidebarSwitch() const { return sidebarSwitch_; }
  QToolButton* infoSwitch() const { return infoSwitch_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* dotLabel() const { return dot_; }
  QLabel* playlistLabel() const { return playlist_; }
  QPushButton* importButton() const { return import_; }
  QScrollArea* rowsArea() const { return area_; }
  TrackRowsView* rows() const { return rows_; }
  QWidget* emptyState() const { return empty_; }
  QPushButton* emptyImportButton() const { return emptyImport_; }
  QLabel* hintLabel() const { return hint_; }

  // Files dropped on the list, or anywhere on its tab: true when any of the
  // dropped items was a file.
  bool handleFileDrop(const QMimeData& dropped);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void refreshHeader();
  void refreshRows();
  void refreshHint();

  PlayerTabModel& model_;
  QToolButton *sidebarSwitch_, *infoSwitch_;
  QLabel *title_, *dot_, *playlist_;
  QPushButton* import_;
  QScrollArea* area_;
  TrackRowsView* rows_;
  QWidget* empty_;
  QPushButton* emptyImport_;
  QWidget* hintBox_;
  QLabel* hint_;
};
