#pragma once
// The speaker-rig sheet's test row: the clockwise and counter-clockwise circle
// buttons (the running direction shows a stop symbol and an orange tint; its
// button stops the circle) and the test player's last error in orange, which a
// click dismisses. The row keeps no state: it shows the player's. Main thread.
#include <QWidget>

class QLabel;
class RigSheetSymbolButton;
class RigTestEngine;
class SpeakerRig;

class RigSheetTestRow : public QWidget {
  Q_OBJECT
 public:
  RigSheetTestRow(SpeakerRig& rig, RigTestEngine& test, QWidget* parent = nullptr);

  // Stops the circle running in that direction, else starts one over the rig's speakers.
  void toggleCircle(bool clockwise);

  RigSheetSymbolButton* clockwiseButton() const { return cw_; }
  RigSheetSymbolButton* counterClockwiseButton() const { return ccw_; }
  QLabel* errorText() const { return error_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTexts();
  void showState();

  SpeakerRig& rig_;
  RigTestEngine& test_;
  RigSheetSymbolButton* cw_;
  RigSheetSymbolButton* ccw_;
  QLabel* error_;
};
