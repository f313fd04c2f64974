#pragma once
// The body of the reaction editor's pane for a reactive object: the discrete
// list, one row block per trigger key of the object's sequences (key picker,
// name field, preset picker, gear, rehearse, remove; the stretch controls; the
// timeline of its sequence; while the row is open, its condition and its
// steps between them), and the continuous list, one row per rule
// (source, target, amount, remove). The rows keep no copy of the reactions:
// every control writes through the editing project, and the lists follow the
// project at every change, reusing their rows so that a control in use keeps
// its focus and its open pop-up. Up and Down move the selected row and Delete
// removes its steps when they reach the lists from a control inside them.
// Main thread only.
#include "react/react_lists_rules.h"
#include "react/react_tab_model.h"

#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;
class ReactConditionEditor;
class TALVENReactTimelineView;

// The selected row's background, drawn behind the row's controls; a click
// outside the controls selects the row.
class ReactRowFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ReactRowFrame(QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool selected_ = false;
};

// The row block of one trigger key.
class ReactTriggerRow : public QWidget {
  Q_OBJECT
 public:
  ReactTriggerRow(ReactTabModel& model, QWidget* parent = nullptr);

  // Shows the key at the index of the current object's sorted keys.
  void showKey(const std::string& key, int64_t index);
  void applyTexts();

  const std::string& key() const { return key_; }
  ReactRowFrame* frame() const { return frame_; }
  QComboBox* keyPicker() const { return keyPicker_; }
  QLineEdit* nameField() const { return name_; }
  QComboBox* presetPicker() const { return presetPicker_; }
  QToolButton* gearButton() const { return gear_; }
  QToolButton* rehearseButton() const { return rehearse_; }
  QToolButton* removeButton() const { return remove_; }
  QToolButton* halfButton() const { return half_; }
  QToolButton* doubleButton() const { return double_; }
  TALVENReactTimelineView* timeline() const { return timeline_; }
  // The condition and step editor while the row is open; none otherwise.
  ReactConditionEditor* conditionEditor() const { return editor_; }
  // The symbols the row's state shows.
  QString chevronSymbol() const;
  QString gearSymbol() const;
  QString rehearseSymbol() const;

 Q_SIGNALS:
  // The user changed the name field's text.
  void nameEdited(const std::string& key, const QString& text);

 private:
  // Opens, shows or closes the condition editor as the row's key is open or not.
  void showConditionEditor(const std::string& objectID);
  void fillKeyPicker(const EditTrack& object);
  void fillPresetPicker(const EditTrack& object);
  void applySymbols();

  ReactTabModel& model_;
  std::string key_;
  int64_t index_ = 0;
  bool expanded_ = false, rehearsing_ = false;
  std::vector<TlvKeyItem> keyItems_;         // what the key picker holds, in its order
  std::vector<std::string> presetItems_;     // the preset picker's ids; "" for the custom item
  std::vector<std::string> presetNames_;     // and their names
  ReactRowFrame* frame_;
  QLabel* chevron_;
  QComboBox* keyPicker_;
  QLineEdit* name_;
  QLabel* arrow_;
  QComboBox* presetPicker_;
  QToolButton* gear_;
  QToolButton* rehearse_;
  QToolButton* remove_;
  QLabel* timer_;
  QLabel* stretch_;
  QToolButton* half_;
  QToolButton* double_;
  ReactConditionEditor* editor_ = nullptr;
  TALVENReactTimelineView* timeline_;
};

// The row of one continuous rule.
class ReactRuleRow : public QWidget {
  Q_OBJECT
 public:
  ReactRuleRow(ReactTabModel& model, QWidget* parent = nullptr);

  void showRule(const EditTrack& object, int64_t index);
  void applyTexts();

  QComboBox* sourcePicker() const { return source_; }
  QComboBox* targetPicker() const { return target_; }
  QSlider* amountSlider() const { return amount_; }
  QLabel* amountLabel() const { return amountText_; }
  QToolButton* removeButton() const { return remove_; }
  // The role the amount text is coloured in ("accent" or "accent2").
  QString amountRole() const { return amountRole_; }

 private:
  ReactTabModel& model_;
  int64_t index_ = 0;
  QString amountRole_;
  QLabel* symbol_;
  QComboBox* source_;
  QLabel* arrow_;
  QComboBox* target_;
  QSlider* amount_;
  QLabel* amountText_;
  QToolButton* remove_;
};

class ReactTriggerLists : public QWidget {
  Q_OBJECT
 public:
  explicit ReactTriggerLists(ReactTabModel& model, QWidget* parent = nullptr);

  // Follows the current object: one row per key and per rule.
  void sync();
  void applyTexts();

  const std::vector<ReactTriggerRow*>& triggerRows() const { return triggerRows_; }
  const std::vector<ReactRuleRow*>& ruleRows() const { return ruleRows_; }
  ReactTriggerRow* triggerRow(const std::string& key) const;
  QLabel* noneYetLabel() const { return noneYet_; }
  QToolButton* addTriggerButton() const { return addTrigger_; }
  QToolButton* addRuleButton() const { return addRule_; }
  QLabel* discreteTitle() const { return discreteTitle_; }
  QLabel* continuousTitle() const { return continuousTitle_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rename(const std::string& key, const QString& text);

  ReactTabModel& model_;
  QVBoxLayout* discrete_;
  QVBoxLayout* continuous_;
  QLabel* discreteSymbol_;
  QLabel* discreteTitle_;
  QLabel* continuousSymbol_;
  QLabel* continuousTitle_;
  QLabel* noneYet_;
  QToolButton* addTrigger_;
  QToolButton* addRule_;
  std::vector<ReactTriggerRow*> triggerRows_;
  std::vector<ReactRuleRow*> ruleRows_;
};
