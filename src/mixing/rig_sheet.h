#pragma once
// The speaker-rig sheet: the window-modal sheet over the main window in which
// the output mode is picked and the active speaker rig is chosen, edited,
// tested, saved and applied. Top to bottom: the title, the output-mode
// segments, a preview of the rig in a space monitor scene of its own, the test
// row, the rig chooser and save-as rows, the speaker table, the cut zones, the
// filter editor's button, a hint and Done. The sheet edits the shared rig in
// place, so it has no cancel: Escape leaves it open, and Done (Return) saves,
// applies and closes. It owns one speaker test, which never outlives it.
// Main thread.
#include "mixing/rig_test_engine.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class RigSheetChooserRow;
class RigSheetCutZones;
class RigSheetSaveAsRow;
class RigSheetSpeakerTable;
class RigSheetSymbolButton;
class RigSheetTestRow;
class SpeakerRig;
namespace scene3d {
class RigSpaceScene;
}  // namespace scene3d

// What the sheet reaches beyond the rig.
struct RigSheetServices {
  RigTestOutput testOutput;                                // where the speaker test plays
  std::function<void(const QString& id)> openWindow;       // the application's window with the id
  std::function<void(const QString& folder)> revealFolder;  // the desktop's file manager on a folder
  std::function<void()> refreshAllGains;                   // the mixer recomputes every object's gains
  // The 3D view that draws the sheet's scene (the program's: a RigSpaceView);
  // none leaves the preview's place empty, for hosts that cannot draw with OpenGL.
  std::function<QWidget*(scene3d::RigSpaceScene& space, QWidget* parent)> makePreview;
};

class RigSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 660;
  static constexpr int kPreviewHeight = 250;
  static constexpr int kTableHeight = 240;

  // playbackLevels: the main window's level per output channel (index 0 = channel 1).
  RigSheet(SpeakerRig& rig, std::vector<float> playbackLevels, RigSheetServices services, QWidget* parent = nullptr);
  ~RigSheet() override;

  // The levels the preview shows: the test's while a test runs, else the playback levels.
  std::vector<float> displayLevels() const;
  // Saves and applies the rig, then closes the sheet's window.
  void done();

  SpeakerRig& rig() const { return rig_; }
  RigTestEngine& test() { return test_; }
  scene3d::RigSpaceScene& space() const { return *space_; }

  // ---- What the sheet shows ----
  QLabel* title() const { return title_; }
  // The segment of an output mode ("binaural", "rig", "auto").
  QPushButton* modeSegment(const QString& mode) const { return modes_.at(mode); }
  QWidget* preview() const { return preview_; }
  RigSheetTestRow* testRow() const { return testRow_; }
  RigSheetChooserRow* chooserRow() const { return chooserRow_; }
  RigSheetSaveAsRow* saveAsRow() const { return saveAsRow_; }
  RigSheetSpeakerTable* speakerTable() const { return table_; }
  RigSheetCutZones* cutZones() const { return cutZones_; }
  RigSheetSymbolButton* fxButton() const { return fx_; }
  QPushButton* doneButton() const { return done_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTexts();
  void showMode();
  void outputModeChanged();
  void showRig();
  void showLevels();

  SpeakerRig& rig_;
  std::vector<float> playbackLevels_;
  RigSheetServices services_;
  RigTestEngine test_;
  std::unique_ptr<scene3d::RigSpaceScene> space_;

  QLabel* title_;
  std::map<QString, QPushButton*> modes_;
  QWidget* preview_;
  RigSheetTestRow* testRow_;
  RigSheetChooserRow* chooserRow_;
  RigSheetSaveAsRow* saveAsRow_;
  RigSheetSpeakerTable* table_;
  RigSheetCutZones* cutZones_;
  RigSheetSymbolButton* fx_;
  QLabel* hint_;
  QPushButton* done_;
};
