#pragma once
// The six section cards of the profile editor's column, each on a "surface"
// plate outlined in "line": identity (name, author, id, note), the club bands
// (one row per band of the draft: title, edges, tolerance slider, value), the
// fold settings and warnings, the binaural and loudness targets, the limiter
// and the structure settings (the expected contrast on a 2 … 5 stepper). The
// fields show the model's draft and hand the user's edits to it; a built-in
// draft shows its values with every control disabled. Main thread only.
#include "tools/reference/profile_editor_rules.h"

#include <QWidget>

#include <array>
#include <string>
#include <vector>

class ProfileEditorModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class SteppedSlider;
class ToolCard;

class ProfileEditorCards : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileEditorCards(ProfileEditorModel& model, QWidget* parent = nullptr);

 private:
  struct BandRow {
    QLabel* edges;
    SteppedSlider* slider;
    QLabel* value;
  };

  ToolCard* sectionCard(const QString& name, const QString& titleKey, const QString& noteKey, QVBoxLayout*& body);
  QWidget* identityFields(QWidget* parent);
  QWidget* textFieldRow(const QString& key, int width, std::string TLVRefProfile::* field, QWidget* parent);
  QWidget* sliderField(const ProfileSliderField& field, QWidget* parent);
  QWidget* sliderRow(ProfileSection section, int row, QWidget* parent);
  QWidget* contrastStepper(QWidget* parent);
  void rebuildBandRows();
  void stepContrast(int delta);
  void fitNoteHeight();
  void refresh();

  ProfileEditorModel& model_;
  std::vector<ToolCard*> cards_;
  std::vector<std::pair<QLineEdit*, std::string TLVRefProfile::*>> textFields_;
  QPlainTextEdit* note_ = nullptr;
  std::array<SteppedSlider*, profileSliderFields.size()> sliders_{};
  std::array<QLabel*, profileSliderFields.size()> values_{};
  QVBoxLayout* bandRows_ = nullptr;
  std::vector<std::string> bandNames_;  // the bands the rows were built for
  std::vector<BandRow> bands_;
  QLabel* contrast_ = nullptr;
  QToolButton* contrastDown_ = nullptr;
  QToolButton* contrastUp_ = nullptr;
};
