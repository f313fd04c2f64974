#pragma once
// Keeps the mouse wheel for scrolling: a combo box, slider or spin box inside a
// scrolling pane takes the wheel only while it holds the keyboard focus the
// user gave it (a click, Tab, a shortcut, code that focuses it); otherwise the
// wheel scrolls the pane under it, so a pass of the wheel over the inspector
// never changes a value the user did not pick. The focus a window hands its
// first control when it opens is not such a choice. Controls outside scrolling
// panes keep their wheel. One instance filters the whole application's events.
// Main thread.
#include <QObject>
#include <QPointer>
#include <QWidget>

class TALVENWheelGuard : public QObject {
  Q_OBJECT
 public:
  // Filters every event of the application; goes with the parent.
  explicit TALVENWheelGuard(QObject* parent = nullptr);
  ~TALVENWheelGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The value control the user last gave the focus to; it keeps the wheel
  // while it has the focus, also after its window was left and activated again.
  QPointer<QWidget> chosen_;
};
