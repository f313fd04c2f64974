#pragma once
// A track's clip row in the timeline's lanes column: the row background and
// its bottom line, with the track's clip on the time axis. Made for one track
// id; the track is looked up on every paint and gesture, so a row whose
// track has gone draws and does nothing. Main thread only.
#include <QWidget>
#include <string>

class TimelinePanelModel;

class TimelineClipRow : public QWidget {
  Q_OBJECT
 public:
  TimelineClipRow(TimelinePanelModel& model, std::string trackId, QWidget* parent = nullptr);
  const std::string& trackId() const { return trackId_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TimelinePanelModel& model_;
  std::string trackId_;
};
