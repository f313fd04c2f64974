#include "app/app_delegate.h"

#include "core/slots.h"
#include "core/slots_handover.h"

#include <QAction>
#include <QGuiApplication>
#include <QSessionManager>

TALVENAppDelegate::TALVENAppDelegate(std::function<void()> terminate, QObject* parent)
    : QObject(parent), terminate_(std::move(terminate)), quitAction_(new QAction(this)) {
  // exit, not quit: quit would send every window a close event, and the main
  // window's close would ask the guard a second time.
  if (!terminate_) terminate_ = [] { QCoreApplication::exit(0); };
  quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitAction_->setShortcutContext(Qt::ApplicationShortcut);
  connect(quitAction_, &QAction::triggered, this, &TALVENAppDelegate::requestTermination);
#ifndef QT_NO_SESSIONMANAGER
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TALVENAppDelegate::commitData);
#endif
}

bool TALVENAppDelegate::applicationShouldTerminate() { return onQuitGuard().value_or(true); }

void TALVENAppDelegate::requestTermination() {
  if (applicationShouldTerminate()) terminate_();
}

void TALVENAppDelegate::openURLs(const QStringList& paths) { handleOpenURLs(paths); }

void TALVENAppDelegate::commitData(QSessionManager& manager) {
#ifndef QT_NO_SESSIONMANAGER
  // Without interaction the guard could not ask the user; the session ends anyway.
  if (!manager.allowsInteraction()) return;
  const bool allowed = applicationShouldTerminate();
  if (!allowed) manager.cancel();
  manager.release();
  // Allowed: end now, once the session manager has its answer, rather than on
  // its later request, which would reach the main window's close and ask again.
  if (allowed) QMetaObject::invokeMethod(this, [this] { terminate_(); }, Qt::QueuedConnection);
#else
  Q_UNUSED(manager);
#endif
}
