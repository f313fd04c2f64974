#pragma once
// The application's keyboard monitor: Space plays and pauses, Ctrl+T splits
// the selected clip, Ctrl+Left and Ctrl+Right move the playhead to the start
// and the end, in every tab and every window of the application, and Escape
// ends the editing of a text field. Space is handed on while the focus lies in
// a widget whose property "talvenOwnsSpace" is true (a pane listening on it).
// Installed once as the application's event
// filter, it sees a key before the window handles it and before any menu
// shortcut, and either consumes it or hands it on unchanged. Main thread.
#include <QObject>

class EditProject;
class QKeyEvent;
class StudioPlayGlue;
struct StudioContentServices;

class StudioKeyMonitor : public QObject {
  Q_OBJECT
 public:
  StudioKeyMonitor(EditProject& edit, StudioPlayGlue& glue, const StudioContentServices& services,
                   QObject* parent = nullptr);

  // What a key-down event does now, by the keyboard focus and the key.
  enum class KeyAction { handOn, endEditing, splitClip, togglePlay, toStart, toEnd };
  static KeyAction keyAction(const QKeyEvent& event);

  // Runs the key's action; true when the event is consumed, false when it is handed on.
  bool handleKeyDown(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EditProject& edit_;
  StudioPlayGlue& glue_;
  const StudioContentServices& services_;
};
