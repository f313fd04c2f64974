#pragma once
// The play tab: the playlists sidebar, the track list and the info panel side
// by side (the side panes at their stored widths, each with its splitter),
// the transport bar below, and the loading overlay over all of it. Files
// dropped anywhere on it join the queue. It owns the tab's model that the
// composition root built, whose tick runs while the view lives. Main thread.
#include "player/player_tab_model.h"

#include <QWidget>

#include <memory>

class PlayerInfoPanel;
class PlayerSidebarView;
class PlayerTrackListView;
class PlayerTransportBar;
class QLabel;
class QProgressBar;
class TALVENSplitter;

class PlayerTabView : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerTabView(std::unique_ptr<PlayerTabModel> model, QWidget* parent = nullptr);

  PlayerTabModel& model() const { return *model_; }
  PlayerSidebarView* sidebar() const { return sidebar_; }
  QWidget* sidebarPane() const { return sidePane_; }
  TALVENSplitter* sidebarSplitter() const { return sideSplitter_; }
  PlayerTrackListView* trackList() const { return list_; }
  TALVENSplitter* infoSplitter() const { return infoSplitter_; }
  QWidget* infoPane() const { return infoPane_; }
  PlayerInfoPanel* infoPanel() const { return info_; }
  QWidget* transportPane() const { return transportPane_; }
  PlayerTransportBar* transportBar() const { return transport_; }
  QWidget* loadingOverlay() const { return overlay_; }
  QProgressBar* loadingProgress() const { return progress_; }
  QLabel* loadingLabel() const { return loadingText_; }

 Q_SIGNALS:
  // The tab came into view (not a window's return from the task bar); the
  // program hands it the files it was asked to play from then on.
  void shown();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void layOutPanes();
  void refreshLoading();

  PlayerTabModel* model_;
  QWidget* sidePane_;
  PlayerSidebarView* sidebar_;
  TALVENSplitter* sideSplitter_;
  PlayerTrackListView* list_;
  TALVENSplitter* infoSplitter_;
  QWidget* infoPane_;
  PlayerInfoPanel* info_;
  QWidget* transportPane_;
  PlayerTransportBar* transport_;
  QWidget* overlay_;
  QProgressBar* progress_;
  QLabel* loadingText_;
};
