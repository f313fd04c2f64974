/*
 * Turns the about panel into a top-level window on the first request and returns that same window
 * on later ones, without moving it. Should it be destroyed, the QPointer becomes null and the next
 * request makes another, centred again.
 */
#include "app/about_window.h"

#include "app/about_view.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<TALVENAboutView>& aboutWindow() {
  static QPointer<TALVENAboutView> window;
  return window;
}

}  // namespace

QWidget* openAboutWindow() {
  QPointer<TALVENAboutView>& window = aboutWindow();
  if (!window) {
    // A title bar with a close button only: the panel has one size.
    window = new TALVENAboutView;
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      window->move(screen->availableGeometry().center() - window->rect().center());
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
