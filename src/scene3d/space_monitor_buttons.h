#pragma once
// The space monitor's buttons: a switch of its toolbar (a symbol on a rounded
// square, black on turquoise when on, dim white when off) and a button of its
// camera bar (a dim white symbol on a faint square). Main thread.
#include <QAbstractButton>
#include <QString>

class SpaceToggle : public QAbstractButton {
  Q_OBJECT
 public:
  // A click inverts the state and then hands the new state to the action.
  SpaceToggle(const QString& symbol, bool on, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
};

class CameraButton : public QAbstractButton {
  Q_OBJECT
 public:
  CameraButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
};
