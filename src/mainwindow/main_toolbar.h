#pragma once
// The main window's toolbar: in the create workspace (modes "edit" and
// "react") the project group first (add audio, profile, timeline and 3D
// toggles, open, save, import and export hubs, transport, track sheet, camera
// reset); in every tab the window group (space monitor, stem-split tools while
// the project is a stem split, object and main mixers), the speaker-rig button
// and the settings button. Each button shows a symbol and has a looked-up
// tooltip. The File menu's Ctrl+S triggers the save button, so that the key
// does nothing while the button is disabled. Main thread only.
#include <QToolBar>
#include <functional>
#include <vector>

class QAction;
class StudioContentView;

class MainToolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit MainToolbar(StudioContentView& view, QWidget* parent = nullptr);

  // The action of a button by its name: "add_audio", "package_info",
  // "toggle_timeline", "toggle_3d", "open_tlv", "save", "import_hub",
  // "export_hub", "transport", "track_sheet", "reset_view", "space_monitor",
  // "stem_split_tools", "object_mixer", "main_mixer", "speaker_rig",
  // "settings"; null for another name.
  QAction* action(const QString& name) const;
  // The symbol a button shows now.
  static QString symbolOf(const QAction* action);

 private:
  QAction* add(const char* name, const char* symbol, const char* helpKey, std::function<void()> run);
  void refresh();
  void applyTextsAndSymbols();

  StudioContentView& view_;
  std::vector<QAction*> projectGroup_;
};

// The main scene's camera back to its start place looking at the origin; a
// main 3D view that lives looks through it again.
void resetCamera(StudioContentView& view);
