#pragma once
// The controls the export settings sheet is made of: a pop-up picker with its
// label in front, exclusive radio buttons, and a note row (a symbol and a short
// text). Each picker shows a tag given from outside (no selection for a tag no
// row carries) and reports the user's choice; showing never reports. Controls
// carry the name of the field they edit as their object name. Main thread only.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class InspectorMenuPicker;
class QButtonGroup;
class QLabel;
class QRadioButton;

// One row of a picker: the text shown and the value it carries.
struct SheetChoice {
  QString text;
  QString tag;
};

// The label's text and, after it, a pop-up menu `width` wide.
class SheetPicker : public QWidget {
  Q_OBJECT
 public:
  SheetPicker(const QString& field, const QString& labelKey, int width, std::vector<SheetChoice> choices,
              std::function<void(const QString&)> onChoose, QWidget* parent = nullptr);
  void setChoices(const std::vector<SheetChoice>& choices);
  void showTag(const QString& tag);
  // The tag of the row shown, the empty text when none is.
  QString shownTag() const;
  InspectorMenuPicker& menu() const { return *menu_; }

 private:
  InspectorMenuPicker* menu_;
};

// Radio buttons one under the other, without a label.
class SheetRadioGroup : public QWidget {
  Q_OBJECT
 public:
  SheetRadioGroup(const QString& field, const std::vector<SheetChoice>& choices,
                  std::function<void(const QString&)> onChoose, QWidget* parent = nullptr);
  void showTag(const QString& tag);
  QString shownTag() const;
  QRadioButton* button(const QString& tag) const;

 private:
  QButtonGroup* group_;
};

// A symbol and a text in 10 pt, 6 apart, centred on each other; the text wraps.
// The symbol's name stays readable as the property "symbol" of the row.
class SheetNoteRow : public QWidget {
  Q_OBJECT
 public:
  SheetNoteRow(const QString& name, const QColor& symbolColour, const QColor& textColour, QWidget* parent = nullptr);
  void setNote(const QString& symbol, const QString& text);
  QString symbol() const { return property("symbol").toString(); }
  QString text() const;

 private:
  QColor symbolColour_;
  QLabel* symbol_;
  QLabel* text_;
};
