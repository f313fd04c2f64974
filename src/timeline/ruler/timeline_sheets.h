#pragma once
// Raises the marker and colour sheets over the panel while the panel's model
// asks for them, and lowers them when it stops asking. One sheet of each kind
// at a time; a sheet closed by its own buttons has already told the model.
// Main thread only.
#include <QObject>
#include <QPointer>

class TimelineColorSheet;
class TimelineMarkerSheet;
class TimelinePanelModel;
class QWidget;

class TimelineSheets : public QObject {
  Q_OBJECT
 public:
  TimelineSheets(TimelinePanelModel& model, QWidget* panel);

  // The sheet on screen, else null.
  TimelineMarkerSheet* markerSheet() const;
  TimelineColorSheet* colourSheet() const;

 private:
  void presentMarkerSheet();
  void presentColourSheet();

  TimelinePanelModel& model_;
  QWidget* panel_;
  QPointer<TimelineMarkerSheet> markerSheet_;
  QPointer<TimelineColorSheet> colourSheet_;
};
