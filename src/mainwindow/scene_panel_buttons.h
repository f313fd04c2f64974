#pragma once
// The small square buttons over the main 3D view: a camera button (a 13-point
// symbol in white at 70 % on white at 8 %, corner radius 7) and a layer toggle
// (a 12-point symbol, black on "accent2" while on, white at 60 % on white at
// 8 % while off, corner radius 6). Neither takes the keyboard focus, so a
// click leaves the focus where the user had it. Main thread.
#include <QAbstractButton>
#include <functional>

class ScenePanelButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { camera, toggle };
  // isOn: the toggle's state, read on every paint; none for a camera button.
  ScenePanelButton(Kind kind, const QString& symbol, std::function<bool()> isOn, QWidget* parent = nullptr);

  QString symbol() const { return symbol_; }
  bool isOn() const { return isOn_ && isOn_(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  QString symbol_;
  std::function<bool()> isOn_;
};
