#pragma once
// The track list of the create workspace's side pane: the project's tracks
// that pass the search text, in project order, each row painted by the row
// delegate with the track's switches (MuteSoloButtons) placed over its lower
// line. Switches exist only for the rows on screen and a few around them, and
// are handed from row to row: a search or a scroll over a thousand tracks
// moves a handful of widgets and builds none once the screen is full.
// A click anywhere on a row that no switch takes selects the row's track.
// Main thread only.
#include <QListView>
#include <memory>
#include <vector>

class EditProject;
class MuteSoloButtons;
class SpeakerRig;
class TrackFilterModel;
class TrackRowDelegate;

class TrackListView : public QListView {
  Q_OBJECT
 public:
  // Takes over the rows (as its child).
  TrackListView(std::unique_ptr<TrackFilterModel> rows, EditProject& edit, SpeakerRig& rig, QWidget* parent = nullptr);

  void setQuery(const QString& query);
  TrackFilterModel& rows() { return *rows_; }
  TrackRowDelegate& rowDelegate() { return *delegate_; }
  // The switches of the row showing the track, if that row has them now.
  MuteSoloButtons* switchesOf(const QString& trackId) const;
  // Places the switches at once instead of after the next layout.
  void placeSwitches();

 Q_SIGNALS:
  // A row was clicked: its track id.
  void trackClicked(const QString& trackId);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void schedulePlacing();

  EditProject& edit_;
  TrackFilterModel* rows_;
  TrackRowDelegate* delegate_;
  std::vector<MuteSoloButtons*> switches_;  // each in a holder on the viewport; hidden ones are spare
  bool placingScheduled_ = false;
};
