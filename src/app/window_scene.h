#pragma once
// The windows the application can show, one row each: the main window, the
// auxiliary single windows opened by id and the settings window. The ids are
// the program-wide names by which menus and buttons open windows.
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

struct TALVENWindowScene {
  QString id;
  // A localisation key looked up each time the window is built or the
  // language changes; or, where fixedTitle is set, that text as it stands.
  QString titleKey;
  QString fixedTitle;
  std::optional<QSize> defaultSize;  // the first opening only; later ones keep the last size
  bool hiddenTitleBar = false;       // frameless; the title stays for window lists
  bool sizeFollowsContent = false;   // the window is fixed to its content's size
  bool usesEditProject = false;      // environment objects handed to the content
  bool usesStudioModel = false;
  bool dark = false;                 // dark palette on this window; otherwise the system's
  bool floating = false;             // stays above the application's other windows
};

// "main": the window shown at launch; its close button asks the quit guard.
inline const QString mainWindowId = QStringLiteral("main");
// What the main window's title bar shows; the main window is found by its "talven " prefix.
inline const QString mainWindowTitle = QStringLiteral("talven Studio · Spatial Workstation");

// Every row in the order the application declares them.
const std::vector<TALVENWindowScene>& windowScenes();
// The row of an id; none for an unknown id.
const TALVENWindowScene* windowScene(const QString& id);
// The title a window shows now.
QString sceneTitle(const TALVENWindowScene& scene);
