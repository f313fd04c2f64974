#pragma once
// The open body of a trigger row: the "when" card, which edits the condition
// of the trigger (by its class: the geofence zone or the impulse text, the
// beat count, the time, or the value window; the cooldown and the repeat
// count), an arrow, and the "then" card with one step row per step of the
// trigger's sequence and the release of a value trigger. It keeps nothing of
// the trigger: each control reads the stored definition, changes its one
// field and stores the definition whole, and the editor shows the project
// again after every change, reusing its controls so that a drag or an edit
// in progress goes on. Main thread only.
#include "project/edit_project.h"
#include "project/reaction_records.h"
#include "react/react_lists_rules.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class PathNumberField;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class QVBoxLayout;
class ReactStepRow;
class ReactTabModel;

// The label of a trigger class in the when card's header.
QString triggerClassLabel(TlvTriggerClass cls);

// A card's header: the title in bold 12 points in the card's colour, the
// subtitle in 10 points, white at 0.45, then space. The labels are the
// caller's to fill.
struct ReactSectionHeader {
  QHBoxLayout* row;
  QLabel* title;
  QLabel* subtitle;
};
ReactSectionHeader reactSectionHeader(const QColor& colour, QWidget* parent);

// A frame in one colour: faintly filled and outlined, corners rounded.
class ReactCard : public QWidget {
  Q_OBJECT
 public:
  ReactCard(const QColor& colour, QWidget* parent = nullptr);
  QVBoxLayout* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  QVBoxLayout* content_;
};

// A count with a − and a + button between its limits; the text beside the
// buttons is the owner's.
class ReactStepper : public QWidget {
  Q_OBJECT
 public:
  ReactStepper(int minimum, int maximum, int width, QWidget* parent = nullptr);
  void setValue(int value);
  int value() const { return value_; }
  void setText(const QString& text);
  QLabel* label() const { return label_; }
  QToolButton* downButton() const { return down_; }
  QToolButton* upButton() const { return up_; }

 Q_SIGNALS:
  // A button was pressed: the count it leads to.
  void stepped(int value);

 private:
  int minimum_, maximum_, value_;
  QLabel* label_;
  QToolButton* down_;
  QToolButton* up_;
};

class ReactConditionEditor : public QWidget {
  Q_OBJECT
 public:
  explicit ReactConditionEditor(ReactTabModel& model, QWidget* parent = nullptr);

  // Shows the trigger of the key on the object as the project holds it now.
  void showTrigger(const std::string& objectID, const std::string& key);
  void applyTexts();

  // The when card.
  QLabel* classLabel() const { return whenHeader_.subtitle; }
  QLineEdit* zoneField() const { return zone_; }
  QLabel* fenceHint() const { return fenceHint_; }
  QLabel* impulseText() const { return impulseDesc_; }
  ReactStepper* everyStepper() const { return every_; }
  PathNumberField* atField() const { return at_; }
  QSlider* minSlider() const { return min_; }
  QSlider* maxSlider() const { return max_; }
  QLabel* minText() const { return minText_; }
  QLabel* maxText() const { return maxText_; }
  QLabel* rangeHint() const { return rangeHint_; }
  QSlider* cooldownSlider() const { return cooldown_; }
  QLabel* cooldownText() const { return cooldownText_; }
  ReactStepper* repeatStepper() const { return repeat_; }
  // The then card.
  const std::vector<ReactStepRow*>& stepRows() const { return stepRows_; }
  QLabel* customText() const { return custom_; }
  QLabel* impulseNote() const { return impulseNote_; }
  QComboBox* releasePicker() const { return release_; }
  PathNumberField* releaseTimeField() const { return releaseTime_; }
  QLabel* releaseHint() const { return releaseHint_; }

 private:
  QWidget* buildWhenCard();
  QWidget* buildThenCard();
  QLabel* rowLabel(QWidget* parent, int width, bool strong);
  // Reads the stored definition, changes one field and stores it whole.
  void store(const std::function<void(TlvTriggerDef&)>& change);
  // Shows the values of now (after a change of the trigger or of the language).
  void render();
  void showSteps();

  ReactTabModel& model_;
  std::string objectID_, key_;
  TlvTriggerDef shown_;  // the definition the cards were last drawn from
  std::vector<TrackActionStep> shownSteps_;
  std::string source_;
  TlvTriggerClass class_ = TlvTriggerClass::value;

  ReactSectionHeader whenHeader_{};
  ReactSectionHeader thenHeader_{};
  QWidget* impulseBlock_;
  QWidget* zoneRow_;
  QLabel* zoneLabel_;
  QLineEdit* zone_;
  QLabel* fenceHint_;
  QLabel* impulseDesc_;
  QWidget* everyRow_;
  QLabel* everyLabel_;
  ReactStepper* every_;
  QWidget* atRow_;
  QLabel* atLabel_;
  PathNumberField* at_;
  QLabel* seconds_;
  QWidget* windowBlock_;
  QLabel* rangeLabel_;
  QLabel* atLeast_;
  QLabel* atMost_;
  QSlider* min_;
  QSlider* max_;
  QLabel* minText_;
  QLabel* maxText_;
  QLabel* rangeHint_;
  QWidget* cooldownBlock_;
  QLabel* cooldownLabel_;
  QSlider* cooldown_;
  QLabel* cooldownText_;
  QLabel* repeatLabel_;
  ReactStepper* repeat_;
  QLabel* arrow_;
  QVBoxLayout* steps_;
  std::vector<ReactStepRow*> stepRows_;
  QLabel* custom_;
  QLabel* impulseNote_;
  QWidget* releaseBlock_;
  QLabel* releaseLabel_;
  QComboBox* release_;
  QLabel* releaseTimeLabel_;
  PathNumberField* releaseTime_;
  QLabel* ms_;
  QLabel* releaseHint_;
};
