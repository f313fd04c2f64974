#pragma once
// A track's header row in the timeline's header column: chevron, number badge
// and name, motion badge, mute and solo, automation mode chip. Drawn, with its
// controls found by the rectangles below; every action goes straight to the
// project (the chevron to the panel's expanded set). Made for one track id and
// looked up on every paint and click, so a row whose track has gone draws and
// does nothing. Main thread only.
#include <QWidget>
#include <optional>
#include <string>

class QMenu;
class TimelinePanelModel;
struct EditTrack;

class TimelineTrackHeaderRow : public QWidget {
  Q_OBJECT
 public:
  TimelineTrackHeaderRow(TimelinePanelModel& model, std::string trackId, QWidget* parent = nullptr);
  const std::string& trackId() const { return trackId_; }

  enum class Part { chevron, badge, name, motion, mute, solo, mode };
  // Where a control lies; empty when the track has none (motion badge and mode of a bed track).
  QRectF partRect(Part part) const;
  // The mode menu while it is open.
  QMenu* modeMenu() const { return modeMenu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const EditTrack* track() const;
  std::optional<Part> partAt(QPointF point) const;
  QString helpText(const EditTrack& track, Part part) const;
  void act(Part part);
  void openModeMenu();

  TimelinePanelModel& model_;
  std::string trackId_;
  std::optional<Part> pressed_;
  QMenu* modeMenu_ = nullptr;
};
