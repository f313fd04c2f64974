#pragma once
// Where the application is asked whether it may quit and where it is handed
// documents to open. Every quit request (Ctrl+Q, the application's own, the
// main window's close button, a logout) asks the quit guard once; an empty
// guard (the main view is not up yet) lets it quit at once. Main thread.
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QSessionManager;

class TALVENAppDelegate : public QObject {
  Q_OBJECT
 public:
  // terminate ends the application; the program's own leaves the event loop
  // with status 0. Tests hand in a recorder.
  explicit TALVENAppDelegate(std::function<void()> terminate = {}, QObject* parent = nullptr);

  // Asks onQuitGuard: true when it is empty or answers true.
  bool applicationShouldTerminate();
  // A quit request: terminates when allowed, otherwise nothing changes.
  void requestTermination();
  // Documents handed over (at start-up or by a second start): to the main view,
  // or waiting for it.
  void openURLs(const QStringList& paths);
  // Ctrl+Q, valid in every window of the application.
  QAction* quitAction() const { return quitAction_; }

 private:
  // A logout asks too; a false answer cancels it.
  void commitData(QSessionManager& manager);

  std::function<void()> terminate_;
  QAction* quitAction_;
};
