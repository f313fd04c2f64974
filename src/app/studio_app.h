#pragma once
// The application: brings the process-wide services up in a fixed order before
// any window exists, owns the one EditProject and the one StudioModel every
// window shares, the application delegate and the window registry, and shows
// the main window.
// One per process; main thread.
#include "app/app_delegate.h"
#include "app/open_file_limit.h"
#include "app/window_registry.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class EditProject;
class StudioModel;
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
};

class TALVENStudioApp : public QObject {
  Q_OBJECT
 public:
  // Stores the project's factory, installs the delegate, reaches the settings,
  // sets up the open-window action, raises the open-file limit, makes sure the
  // mixer exists and hands the "playback_buffer" setting to the output device.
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

  // Shows the main window (building its content, and so the project and the
  // model, the first time). Window titles follow the language setting from now on.
  TALVENSceneWindow* body();

 private:
  TALVENStartupServices services_;
  std::unique_ptr<EditProject> edit_;
  std::unique_ptr<StudioModel> model_;  // declared after the project: it goes first
  TALVENAppDelegate* appDelegate_ = nullptr;
  TALVENPrefs* prefs_ = nullptr;
  std::unique_ptr<TALVENWindowRegistry> windows_;
};
