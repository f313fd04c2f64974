#include "app/tool_pane_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool editsText(const QWidget* focus) {
  if (!focus) return false;
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)) return true;
  if (auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(focus)) return !text->isReadOnly();
  if (auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
  return false;
}

}  // namespace

ToolPaneKeys::ToolPaneKeys(QWidget& owner, Reach reach) : QObject(&owner), owner_(&owner), reach_(reach) {
  // Seen before the widget they are typed in: a pane's keys while the focus
  // lies inside the pane, a tab's wherever in its window they are typed.
  qApp->installEventFilter(this);
}

ToolPaneKeys::~ToolPaneKeys() { qApp->removeEventFilter(this); }

void ToolPaneKeys::add(const QKeySequence& key, std::function<void()> action, std::function<bool()> enabled,
                       std::function<bool()> claimed) {
  bindings_.push_back({key, std::move(action), std::move(enabled), std::move(claimed)});
}

const ToolPaneKeys::Binding* ToolPaneKeys::bindingFor(QObject* receiver, const QKeyEvent& event) const {
  if (!owner_ || !owner_->isVisible() || QApplication::activeModalWidget()) return nullptr;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget) return nullptr;
  if (reach_ == Reach::window && widget->window() != owner_->window()) return nullptr;
  // A key event goes to the widget with the focus (and on up to its parents).
  if (reach_ == Reach::focusInside && widget != owner_ && !owner_->isAncestorOf(widget)) return nullptr;
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && editsText(QApplication::focusWidget()))
    return nullptr;
  const QKeySequence pressed(QKeyCombination(held, static_cast<Qt::Key>(event.key())));
  for (const Binding& binding : bindings_)
    if (binding.key == pressed && (!binding.claimed || binding.claimed())) return &binding;
  return nullptr;
}

bool ToolPaneKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  const Binding* binding = bindingFor(watched, *static_cast<QKeyEvent*>(event));
  if (!binding) return false;
  // The override is claimed so that no menu shortcut fires; the action runs
  // once, on the key press that follows.
  event->accept();
  if (event->type() == QEvent::KeyPress && (!binding->enabled || binding->enabled())) {
    const std::function<void()> action = binding->action;  // the action may replace this object's owner
    action();
  }
  return true;
}
