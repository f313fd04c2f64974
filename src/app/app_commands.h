#pragma once
// The menu bar: File, Edit, View, Transport, Tools, Window and Help. Every item
// calls a command slot (an empty slot does nothing), opens a window by id,
// flips a process-wide switch or setting, or calls a service. The shortcuts
// are application-wide, so they work while any window of the program is
// active. Titles are looked up in the user's language; the bar is built again
// when the language or the recent projects change. Main thread only.
#include "core/slots.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QUrl;
class TALVENPrefs;

// The main window's package save, which owns Ctrl+S; the composition root fills it.
inline TALVENCommandSlot onSavePackage;

// What the menus reach beyond the slots and switches.
struct TALVENCommandServices {
  std::function<void(const QString& id)> openWindow;
  std::function<void()> openAbout;
  std::function<void(bool silent)> checkForUpdates;
  std::function<void(const QUrl& url)> openURL;  // the desktop's browser
  std::function<void()> showMainWindow;
  QAction* quit = nullptr;  // the application's Ctrl+Q, ending the File menu
};

class TALVENAppCommands : public QObject {
  Q_OBJECT
 public:
  // Fills bar now and whenever the language or the recent list changes.
  TALVENAppCommands(QMenuBar& bar, TALVENPrefs& prefs, TALVENCommandServices services, QObject* parent = nullptr);

 private:
  void rebuild();
  void addFileMenu();
  void addEditMenu();
  void addViewMenu();
  void addTransportMenu();
  void addToolsMenu();
  void addWindowMenu();
  void addHelpMenu();
  void fillRecentMenu(QMenu& menu);
  QMenu* addMenu(const QString& titleKey);

  QMenuBar& bar_;
  TALVENPrefs& prefs_;
  TALVENCommandServices services_;
  QPointer<QAction> rulerSMPTE_;
};
