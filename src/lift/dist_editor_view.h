#pragma once
// The distribution editor window ("distEditor"): a toolbar to pick, create,
// copy, save and delete the stored distribution presets and to choose the test
// items; the top view of where the current preset puts them; and the
// inspector that edits the current preset's name, bass lock and zones in
// memory (only the toolbar writes files). The view's own state is the chosen
// zone and test mode; the preset being edited is the store's. Main thread only.
#include <QWidget>

#include <string>

class DistCanvas;
class InspectorSegments;
class IsoSlider;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TALVENDistributionStore;

class DistributionEditorView : public QWidget {
  Q_OBJECT

 public:
  explicit DistributionEditorView(TALVENDistributionStore& store, QWidget* parent = nullptr);

  const std::string& selectedZone() const { return selectedZone_; }
  const std::string& testMode() const { return testMode_; }
  DistCanvas& canvas() const { return *canvas_; }

 private:
  QWidget* buildToolbar();
  QWidget* buildInspector();
  QWidget* buildZoneEditor();
  // Shows the store's list and current preset, and the chosen zone.
  void refresh();
  void applyTexts();
  void setTestMode(const QString& mode);
  void chooseZone(int index);

  TALVENDistributionStore& store_;
  std::string selectedZone_ = "center-core";
  std::string testMode_ = "ms";

  QComboBox* presetPicker_ = nullptr;
  QToolButton* delete_ = nullptr;
  InspectorSegments* testModes_ = nullptr;
  DistCanvas* canvas_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* bassLock_ = nullptr;
  QComboBox* zonePicker_ = nullptr;
  QWidget* zoneEditor_ = nullptr;
  IsoSlider* sliders_[5] = {};
  QLabel* values_[5] = {};
  InspectorSegments* fan_ = nullptr;
  QPushButton* addZone_ = nullptr;
  QPushButton* removeZone_ = nullptr;
};
