#include "app/studio_app.h"

#include "app/about_window.h"
#include "app/app_commands.h"
#include "app/studio_model.h"
#include "app/wheel_guard.h"
#include "core/prefs.h"
#include "core/slots_handover.h"
#include "project/edit_project.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMenuBar>

TALVENStudioApp::TALVENStudioApp(TALVENStartupServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // 1. The project's factory is kept; nothing is made yet.
  // 2. The delegate, before the first document can arrive.
  appDelegate_ = new TALVENAppDelegate(services_.terminate, this);
  // The wheel scrolls panes rather than changing the values it passes over.
  new TALVENWheelGuard(this);
  // 3. The settings: loading them applies the language and theme and fills the
  //    real-time mirrors.
  prefs_ = &services_.prefs();
  // 4. The open-window action.
  windows_ = std::make_unique<TALVENWindowRegistry>(
      TALVENWindowRegistry::Environment{[this] { return &edit(); }, [this] { return &model(); }});
  windows_->setMainWindowCloseRequest([this] { appDelegate_->requestTermination(); });
  // 5. Many tracks stream many files at once.
  raiseOpenFileLimit(services_.openFileLimits);
  // 6. The mixer exists before any window; its audio stays stopped.
  services_.voiceMixer();
  // 7. The output device's buffer from the "playback_buffer" setting.
  services_.setPlaybackBuffer(prefs_->playbackBufferFrames());
  // 8. At most once a day, a few seconds after start, the update check.
  if (services_.updateCheck) {
    updateCheck_ = new TALVENUpdateCheck(*prefs_, *services_.updateCheck, this);
    updateCheck_->scheduleUpdateCheck();
  }
}

TALVENStudioApp::~TALVENStudioApp() {
  // Windows go before the project their views show.
  windows_.reset();
}

EditProject& TALVENStudioApp::edit() {
  if (!edit_) edit_ = services_.makeEditProject();
  return *edit_;
}

StudioModel& TALVENStudioApp::model() {
  if (!model_) model_ = services_.makeStudioModel(edit());
  return *model_;
}

TALVENSceneWindow* TALVENStudioApp::body() {
  // Queued: the settings call the language lookup after they announce the change.
  connect(prefs_, &TALVENPrefs::languageChanged, windows_.get(), &TALVENWindowRegistry::refreshTitles,
          Qt::QueuedConnection);
  TALVENSceneWindow* main = windows_->open(mainWindowId);
  main->addAction(appDelegate_->quitAction());
  if (!menuBar_) {
    // One bar, on the main window; its shortcuts reach every window.
    menuBar_ = new QMenuBar(main);
    main->layout()->setMenuBar(menuBar_);
    TALVENCommandServices services;
    services.openWindow = [this](const QString& id) { windows_->open(id); };
    services.openAbout = [] { openAboutWindow(); };
    services.checkForUpdates = [this](bool silent) {
      if (updateCheck_) updateCheck_->checkForUpdates(silent);
    };
    services.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.showMainWindow = [] { showMainWindow(); };
    services.quit = appDelegate_->quitAction();
    commands_ = new TALVENAppCommands(*menuBar_, *prefs_, std::move(services), this);
  }
  return main;
}
