#pragma once
// The keys a tool pane or a whole tab owns: each key runs its action while the
// owner is shown, and wins over the application menu's shortcut of the same
// key (Qt fires neither of two equal shortcuts, so the owner claims the key's
// shortcut override first). A pane's keys act while the keyboard focus is
// inside the pane, before the focused control of the pane sees them (Space
// plays, not presses the button last clicked); a tab's keys act anywhere in
// the tab's window. A key without Ctrl, Alt or Meta is handed on while a text
// field has the focus, and every key is handed on while a modal dialog is
// open. Main thread only.
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

class ToolPaneKeys : public QObject {
  Q_OBJECT

 public:
  enum class Reach { focusInside, window };
  // Lives as long as the owner (its child).
  ToolPaneKeys(QWidget& owner, Reach reach);
  ~ToolPaneKeys() override;

  // The key runs action; while enabled says no (when given) the key does
  // nothing, and still no menu item of the same key fires. While claimed
  // says no (when given) the key is handed on as if it were not bound.
  void add(const QKeySequence& key, std::function<void()> action, std::function<bool()> enabled = {},
           std::function<bool()> claimed = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    QKeySequence key;
    std::function<void()> action;
    std::function<bool()> enabled;
    std::function<bool()> claimed;
  };
  const Binding* bindingFor(QObject* receiver, const QKeyEvent& event) const;

  QPointer<QWidget> owner_;
  Reach reach_;
  std::vector<Binding> bindings_;
};
