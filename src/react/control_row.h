#pragma once
// One row of the user controls editor: a header button with the kind's
// symbol, the label (the short key when it is empty) over the short key and a
// chevron, and, while the row is open, its inline editor. Every field shows the
// first control with the row's id (the row's own copy when there is none) and
// writes through the editor. Fields are updated in place, so a text being
// typed keeps its cursor. Main thread only.
#include "project/reaction_records.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

class PathNumberField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TALVENControlsEditor;

class ControlRowHeader : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ControlRowHeader(QWidget* parent = nullptr);
  void showControl(const TlvControl& control, bool open);
  // The first line as shown: the label, else the short key.
  QString title() const { return title_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_, title_, shortID_;
  bool open_ = false;
};

class ControlInlineEditor : public QWidget {
  Q_OBJECT
 public:
  ControlInlineEditor(TALVENControlsEditor& editor, QWidget* parent = nullptr);
  // shown: the first control with the row's id, else the row's copy; copy: the row's own control.
  void showControl(const TlvControl& shown, const TlvControl& copy);

  QLineEdit* labelField() const { return label_; }
  QLineEdit* hintField() const { return hint_; }
  QComboBox* kindPicker() const { return kind_; }
  QWidget* kindHint() const { return kindHint_; }
  QLabel* kindHintText() const { return kindHintText_; }
  QWidget* valueLine() const { return valueLine_; }
  PathNumberField* valueField() const { return value_; }
  PathNumberField* fromField() const { return from_; }
  PathNumberField* toField() const { return to_; }
  QCheckBox* onceBox() const { return once_; }
  QToolButton* translationsToggle() const { return i18nToggle_; }
  QLineEdit* translationField(size_t language) const { return i18nFields_[language]; }
  QToolButton* removeButton() const { return remove_; }

 private:
  void applyTexts();

  TALVENControlsEditor& editor_;
  TlvControl shown_, copy_;
  QLabel *labelCaption_, *hintCaption_, *kindCaption_, *valueCaption_, *fromCaption_, *toCaption_, *seconds_;
  QLineEdit* label_;
  QLineEdit* hint_;
  QComboBox* kind_;
  QWidget* kindHint_;
  QLabel* kindHintSymbol_;
  QLabel* kindHintText_;
  QWidget* valueLine_;
  PathNumberField* value_;
  PathNumberField* from_;
  PathNumberField* to_;
  QCheckBox* once_;
  QToolButton* i18nToggle_;
  QWidget* i18nBox_;
  std::array<QLineEdit*, TlvControl::languages.size()> i18nFields_{};
  QToolButton* remove_;
};

class ControlRow : public QWidget {
  Q_OBJECT
 public:
  ControlRow(TALVENControlsEditor& editor, QWidget* parent = nullptr);
  // copy: the control at this row's place in the list.
  void showControl(const TlvControl& copy, bool open);
  ControlRowHeader* header() const { return header_; }
  // Null while the row is closed.
  ControlInlineEditor* inlineEditor() const { return inline_; }

 private:
  TALVENControlsEditor& editor_;
  TlvControl copy_;
  ControlRowHeader* header_;
  ControlInlineEditor* inline_ = nullptr;
};
