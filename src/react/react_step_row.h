#pragma once
// One step of a trigger's sequence in the then card: the step's command and
// only the controls that command uses (pickers, amount and jitter sliders,
// number fields, the target's position fields and the pick in the space
// monitor). The row shows the copy of the step the card gives it and writes
// every change at once through the step writers; it keeps nothing of the
// step. Its controls follow its command, so the card makes a new row when the
// command at its place changes. Main thread only.
#include "project/reaction_records.h"
#include "react/step_writers.h"

#include <QWidget>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class PathNumberField;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class ReactTabModel;

// A short option text ("abs", "on", an ease name, "XYZ", "—", "0") as the
// application's string tables give it, the literal itself by default.
QString reactLiteral(const char* literal);

class ReactStepRow : public QWidget {
  Q_OBJECT
 public:
  ReactStepRow(ReactTabModel& model, std::string cmd, QWidget* parent = nullptr);

  const std::string& cmd() const { return cmd_; }
  // Shows the step, which stands at the address.
  void showStep(const TlvStepAddress& at, const ActionStep& step);
  void applyTexts();

  // The controls; none where the command has no such control.
  QLabel* commandLabel() const { return command_; }
  QComboBox* paramPicker() const { return param_; }
  QComboBox* modePicker() const { return mode_; }
  QComboBox* statePicker() const { return state_; }
  QComboBox* easePicker() const { return ease_; }
  QComboBox* patternPicker() const { return pattern_; }
  QSlider* amountSlider() const { return amount_.slider; }
  QLabel* amountText() const { return amount_.text; }
  QSlider* jitterSlider() const { return jitter_.slider; }
  QLabel* jitterText() const { return jitter_.text; }
  // The ms field while the step's time is above 0, else the beats field.
  PathNumberField* timeField() const { return time_; }
  bool timeShowsBeats() const { return timeShowsBeats_; }
  PathNumberField* fadeField() const { return fade_; }
  PathNumberField* durationField() const { return duration_; }
  PathNumberField* axisField(int axis) const { return axes_[static_cast<size_t>(axis)]; }
  QToolButton* setInSpaceButton() const { return setInSpace_; }
  QLabel* noneLabel() const { return none_; }

 private:
  struct SliderBlock {
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    QLabel* text = nullptr;
  };
  SliderBlock sliderBlock(double maximum, void (*write)(EditProject&, const TlvStepAddress&, double));
  QComboBox* picker(int width, void (*write)(EditProject&, const TlvStepAddress&, std::string));
  PathNumberField* numberField(int width, std::function<void(double)> commit);
  void fillLiteralPicker(QComboBox* picker, std::span<const std::string_view> options);
  void fillPatternPicker();
  static void showSlider(const SliderBlock& block, double value);

  ReactTabModel& model_;
  std::string cmd_;
  TlvStepAddress at_;
  ActionStep step_;  // the copy shown
  bool timeShowsBeats_ = false;
  QLabel* command_;
  QComboBox* param_ = nullptr;
  QComboBox* mode_ = nullptr;
  QComboBox* state_ = nullptr;
  QComboBox* ease_ = nullptr;
  QComboBox* pattern_ = nullptr;
  QLabel* patternLabel_ = nullptr;
  SliderBlock amount_;
  SliderBlock jitter_;
  PathNumberField* time_ = nullptr;
  PathNumberField* fade_ = nullptr;
  PathNumberField* duration_ = nullptr;
  QLabel* xyz_ = nullptr;
  std::array<PathNumberField*, 3> axes_{};
  QToolButton* setInSpace_ = nullptr;
  QLabel* none_ = nullptr;
};
