#pragma once
// Building blocks of the transform pane: the card every section sits in, the
// section title, and the number field that reads and shows numbers in the
// user's locale. Main thread only.
#include <QFrame>
#include <QLineEdit>

#include <functional>

class QLabel;

// A full-width card: content inset 12, "surface" under a rounded rectangle of
// radius 10 with a 1-pt "line" border.
class TransformCard : public QFrame {
 public:
  explicit TransformCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A section's title: the key's text upper-cased, 11 pt semibold, "accent".
QLabel* transformSectionTitle(const QString& key, QWidget* parent = nullptr);
// A caption in the secondary colour; literal texts as written.
QLabel* transformCaption(const QString& text, QWidget* parent = nullptr);

// A text field for one number in the user's locale. Return or leaving the
// field stores what reads by the typed-number rule (readTypedDouble), exactly,
// with no other range check (through onCommit); text that does not read (empty,
// "nan", "inf", "1e39") puts the shown value back.
class TransformNumberField : public QLineEdit {
 public:
  TransformNumberField(const QString& placeholder, int width, std::function<void(double)> onCommit,
                       QWidget* parent = nullptr);
  // Shows a stored value, unless the user is editing the field; a float field
  // shows its value's own shortest form (-0.1, not -0.10000000149).
  void showValue(double value);
  void showValue(float value);

 private:
  void commit();
  std::function<void(double)> onCommit_;
  double shown_ = 0;
};
