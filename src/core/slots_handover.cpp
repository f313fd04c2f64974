#include "core/slots_handover.h"

#include "core/slots.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

void handleOpenURLs(const QStringList& paths) {
  QStringList packages, files;
  for (const QString& path : paths)
    (QFileInfo(path).suffix().toLower() == QLatin1String("tlv") ? packages : files) << path;

  if (!packages.isEmpty()) {
    if (onOpenURL.isFilled())
      onOpenURL(packages.first());
    else
      pendingOpenURL = packages.first();
  }
  if (!files.isEmpty()) {
    if (onOpenInPlayer.isFilled())
      onOpenInPlayer(files);
    else
      pendingOpenFiles = files;
  }
}

void showMainWindow() {
  // Top-level windows in the order they were created, tool windows included;
  // menus, tool tips and other transient windows do not count.
  QList<QWindow*> windows;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->type() == Qt::Window || window->type() == Qt::Dialog || window->type() == Qt::Tool) windows << window;
  if (windows.isEmpty()) return;

  QWindow* chosen = windows.first();
  for (QWindow* window : windows)
    if (window->title().startsWith(QLatin1String("talven "))) {
      chosen = window;
      break;
    }

  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowHandle() == chosen) {
      if (widget->isMinimized()) widget->showNormal();
      widget->show();
      widget->raise();
      widget->activateWindow();
      return;
    }
  chosen->show();
  chosen->raise();
  chosen->requestActivate();
}
