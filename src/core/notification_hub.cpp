#include "core/notification_hub.h"

#include "platform/thread_checks.h"

TALVENNotificationHub& TALVENNotificationHub::shared() {
  static TALVENNotificationHub hub;
  return hub;
}

void TALVENNotificationHub::post(const QString& name, const TALVENNotificationInfo& info) {
  TALVEN_ASSERT_MAIN_THREAD();
  Q_EMIT posted(name, info);
}

void TALVENNotificationHub::postQueued(const QString& name, TALVENNotificationInfo info) {
  TALVEN_ASSERT_MAIN_THREAD();
  QMetaObject::invokeMethod(
      this, [this, name, info = std::move(info)] { post(name, info); }, Qt::QueuedConnection);
}

QMetaObject::Connection TALVENNotificationHub::observe(const QString& name, const QObject* context,
                                                       std::function<void()> handler) {
  return observe(name, context, [handler = std::move(handler)](const TALVENNotificationInfo&) { handler(); });
}

QMetaObject::Connection TALVENNotificationHub::observe(const QString& name, const QObject* context,
                                                       std::function<void(const TALVENNotificationInfo& info)> handler) {
  TALVEN_ASSERT_MAIN_THREAD();
  return connect(this, &TALVENNotificationHub::posted, context,
                 [name, handler = std::move(handler)](const QString& posted, const TALVENNotificationInfo& info) {
                   if (posted == name) handler(info);
                 });
}
