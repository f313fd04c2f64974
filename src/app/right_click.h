#pragma once
// An invisible catcher laid over a view to learn of right clicks (and Ctrl +
// left clicks) inside its rectangle without taking any mouse event from the
// views beneath: it watches the presses of its window through an application
// event filter, installed exactly while the catcher has a parent, and never
// consumes one. Main thread only.
#include <QWidget>
#include <functional>

class TALVENRightClick : public QWidget {
  Q_OBJECT
 public:
  explicit TALVENRightClick(std::function<void()> onRightClick, QWidget* parent = nullptr);
  ~TALVENRightClick() override;

  void setOnRightClick(std::function<void()> onRightClick);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followWindow();

  std::function<void()> onRightClick_;
  bool watching_ = false;
};
