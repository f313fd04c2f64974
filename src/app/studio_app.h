#pragma once
// The application: brings the process-wide services up in a fixed order before
// any window exists, owns the one EditProject and the one StudioModel every
// window shares, the application delegate and the window registry, and shows
// the main window.
// One per process; main thread.
#include "app/app_delegate.h"
#include "app/open_file_limit.h"
#include "app/update_check.h"
#include "app/window_registry.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class EditProject;
class StudioModel;
class QMenuBar;
class TALVENAppCommands;
class TALVENPrefs;

// The services start-up reaches, in the order it reaches them. The composition
// root hands in the program's; tests hand in recorders.
struct TALVENStartupServices {
  std::function<std::unique_ptr<EditProject>()> makeEditProject;  // stored, called on first use
  // Stored, called on first use; the model moves the objects of the project handed in.
  std::function<std::unique_ptr<StudioModel>(EditProject& edit)> makeStudioModel;
  std::function<TALVENPrefs&()> prefs;                              // loads the settings on first use
  OpenFileLimitCalls openFileLimits = systemOpenFileLimitCalls();
  std::function<void()> voiceMixer;                                 // makes sure the mixer exists
  std::function<void(uint32_t frames)> setPlaybackBuffer;           // the output device's buffer
  std::function<void()> terminate;                                  // empty: leave the event loop, status 0
  // How the update check reaches the feed; none: the program has no update
  // check (tests that must not reach the network).
  std::optional<TALVENUpdateCheckSetup> updateCheck;
};

class TALVENStudioApp : public QObject {
  Q_OBJECT
 public:
  // Stores the project's factory, installs the delegate, reaches the settings,
  // sets up the open-window action, raises the open-file limit, makes sure the
  // mixer exists, hands the "playback_buffer" setting to the output device and
  // schedules the start-up update check.
  explicit TALVENStudioApp(TALVENStartupServices services, QObject* parent = nullptr);
  ~TALVENStudioApp() override;

  // The one project, made the first time a window needs it.
  EditProject& edit();
  // The one studio model, made (after the project) the first time a window needs it.
  StudioModel& model();
  TALVENAppDelegate& appDelegate() { return *appDelegate_; }
  TALVENPrefs& prefs() { return *prefs_; }
  // The open-window action and the registry later folders register their views with.
  TALVENWindowRegistry& windows() { return *windows_; }
  TALVENSceneWindow* openWindow(const QString& id) { return windows_->open(id); }
  // None when the services named no update check.
  TALVENUpdateCheck* updateCheck() const { return updateCheck_; }

  // Shows the main window (building its content, and so the project and the
  // model, the first time) with the menu bar. Window titles follow the language
  // setting from now on.
  TALVENSceneWindow* body();
  // The main window's menu bar; none before body().
  QMenuBar* menuBar() const { return menuBar_; }

 private:
  TALVENStartupServices services_;
  std::unique_ptr<EditProject> edit_;
  std::unique_ptr<StudioModel> model_;  // declared after the project: it goes first
  TALVENAppDelegate* appDelegate_ = nullptr;
  TALVENPrefs* prefs_ = nullptr;
  std::unique_ptr<TALVENWindowRegistry> windows_;
  TALVENUpdateCheck* updateCheck_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  TALVENAppCommands* commands_ = nullptr;
};
