#include "mainwindow/key_monitor.h"

#include "app/value_field.h"
#include "mainwindow/play_glue.h"
#include "mixer/mixer_constants.h"
#include "project/edit_project.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The keys held that count: the keypad and other flags are ignored.
constexpr Qt::KeyboardModifiers countedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The widget with the keyboard focus when text is being edited in it.
QWidget* textEditor() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return nullptr;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)) return focus;
  if (auto* text = qobject_cast<QTextEdit*>(focus)) return text->isReadOnly() ? nullptr : focus;
  if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return text->isReadOnly() ? nullptr : focus;
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable() ? focus : nullptr;
  return nullptr;
}

// A pane that listens on Space itself (an A/B player) while the focus lies in it.
bool focusOwnsSpace() {
  for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w->property("talvenOwnsSpace").toBool()) return true;
  return false;
}

// Fields whose Escape cancels the edit, and every field of a dialog (where
// Escape closes the dialog), keep their Escape.
bool hasCancelPath(QWidget* editor) {
  if (auto* field = qobject_cast<ValueField*>(editor); field && field->restoresOnEscape()) return true;
  return qobject_cast<QDialog*>(editor->window()) != nullptr;
}

}  // namespace

StudioKeyMonitor::StudioKeyMonitor(EditProject& edit, StudioPlayGlue& glue, const StudioContentServices& services,
                                   QObject* parent)
    : QObject(parent), edit_(edit), glue_(glue), services_(services) {}

bool StudioKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A key this monitor takes is claimed before a menu shortcut can fire;
    // its action runs once, on the key press that follows.
    auto* key = static_cast<QKeyEvent*>(event);
    if (keyAction(*key) == KeyAction::handOn) return QObject::eventFilter(watched, event);
    key->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) return handleKeyDown(*static_cast<QKeyEvent*>(event));
  return QObject::eventFilter(watched, event);
}

StudioKeyMonitor::KeyAction StudioKeyMonitor::keyAction(const QKeyEvent& event) {
  // A modal dialog owns the keyboard: Escape closes it, Space presses its button.
  if (QApplication::activeModalWidget()) return KeyAction::handOn;
  QWidget* editor = textEditor();
  if (event.key() == Qt::Key_Escape && editor) return hasCancelPath(editor) ? KeyAction::handOn : KeyAction::endEditing;
  // While text is being edited, every key is the text's.
  if (editor) return KeyAction::handOn;
  const Qt::KeyboardModifiers held = event.modifiers() & countedModifiers;
  switch (event.key()) {
    case Qt::Key_T: return held == Qt::ControlModifier ? KeyAction::splitClip : KeyAction::handOn;
    case Qt::Key_Space: return held == Qt::NoModifier && !focusOwnsSpace() ? KeyAction::togglePlay : KeyAction::handOn;
    case Qt::Key_Left: return held == Qt::ControlModifier ? KeyAction::toStart : KeyAction::handOn;
    case Qt::Key_Right: return held == Qt::ControlModifier ? KeyAction::toEnd : KeyAction::handOn;
    default: return KeyAction::handOn;
  }
}

bool StudioKeyMonitor::handleKeyDown(const QKeyEvent& event) {
  switch (keyAction(event)) {
    case KeyAction::handOn: return false;
    case KeyAction::endEditing: {
      // Queued: the field finishes handling its own events before it loses the focus.
      QPointer<QWidget> editor = textEditor();
      QMetaObject::invokeMethod(
          this,
          [editor] {
            if (editor) editor->clearFocus();
          },
          Qt::QueuedConnection);
      return true;
    }
    case KeyAction::splitClip:
      if (const std::optional<std::string> id = edit_.selectedID()) edit_.splitClip(*id);
      return true;
    case KeyAction::togglePlay: glue_.togglePlay(); return true;
    case KeyAction::toStart:
      if (services_.seekMixer) services_.seekMixer(0);
      return true;
    case KeyAction::toEnd:
      if (services_.seekMixer) services_.seekMixer(static_cast<int64_t>(edit_.projectDuration() * static_cast<double>(mixerSampleRate)));
      return true;
  }
  return false;
}
