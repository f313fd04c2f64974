#pragma once
// The labelled number field of the path editor: a small dim label and a text
// field that shows the value in the user's locale with as many decimals as
// the value needs and its width holds (fewer where it is narrow, never a cut
// text; left as shown, the rounded text commits nothing), and hands every committed (Return or leaving the field)
// typed number (readTypedDouble in the locale) to the commit action. Text that
// does not read (infinite, not a number and beyond the float range included) is
// not committed; the field then shows the value again. The reaction editor's
// step rows use it too. Main thread only.
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

class PathNumberField : public QWidget {
  Q_OBJECT
 public:
  using Commit = std::function<void(double)>;

  // label: shown as given; width: the text field's width.
  PathNumberField(const QString& label, int width, Commit commit, QWidget* parent = nullptr);

  // The value shown: a number held as a double, or one held as a float (shown
  // by its own shortest digits, not the double's). While the user types, the
  // typed text stays and the end of the edit shows the value.
  void setValue(double value);
  void setValue(float value);
  // An empty label hides it.
  void setLabel(const QString& label);
  // The label's colour in place of the theme's dim text colour.
  void setLabelColour(const QColor& colour);
  QLineEdit* field() const { return field_; }

 private:
  void showValue(double value, const QString& shortest);
  void commit();
  void applyTheme();

  QString valueText_;  // as shown
  std::optional<QColor> labelColour_;
  Commit commit_;
  QLabel* label_;
  QLineEdit* field_;
};

// A field for a value held as a double (50 wide). The callers look their
// label keys up themselves, so each key stands written out in the sources.
PathNumberField* pathNumberField(const QString& label, double value, PathNumberField::Commit commit,
                                 QWidget* parent = nullptr);
// A field for a value held as a float (46 wide).
PathNumberField* pathFloatField(const QString& label, float value, std::function<void(float)> commit,
                                QWidget* parent = nullptr);
