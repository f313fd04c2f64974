#pragma once
// The reaction editor's monitor bar: the test row (the free trigger key
// field and its fire button, the test amount, the space monitor's button and
// panic on Escape) over the eight test pads on the digit keys 1 to 8. A pad
// of an impulse key fires it; a pad of a value key holds it until pressed
// again. Main thread only.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class ReactTabModel;

// One test pad: its symbol, its short key and its number, lit while held or flashing.
class ReactTestPad : public QAbstractButton {
  Q_OBJECT
 public:
  ReactTestPad(ReactTabModel& model, int number, QWidget* parent = nullptr);

  const std::string& key() const { return key_; }
  bool isLit() const;
  bool isHeld() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ReactTabModel& model_;
  int number_;
  std::string key_;
  QString symbol_;
  QString shortKey_;
};

class ReactMonitorBar : public QWidget {
  Q_OBJECT
 public:
  explicit ReactMonitorBar(ReactTabModel& model, QWidget* parent = nullptr);

  QLineEdit* appKeyField() const { return appKey_; }
  QToolButton* fireButton() const { return fire_; }
  QSlider* amountSlider() const { return amount_; }
  QString amountText() const;
  QToolButton* monitorButton() const { return monitor_; }
  QToolButton* panicButton() const { return panic_; }
  ReactTestPad* pad(int number) const { return pads_[static_cast<size_t>(number - 1)]; }

 // Looks the texts and colours up again (a change of language or theme).
  void applyTexts();

 private:
  void refresh();

  ReactTabModel& model_;
  QLabel* symbol_;
  QLabel* title_;
  QLineEdit* appKey_;
  QToolButton* fire_;
  QLabel* amountLabel_;
  QSlider* amount_;
  QLabel* amountValue_;
  QToolButton* monitor_;
  QToolButton* panic_;
  std::array<ReactTestPad*, 8> pads_{};
};
