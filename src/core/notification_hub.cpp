#include "core/notification_hub.h"

#include "platform/thread_checks.h"

TALVENNotificationHub& TALVENNotificationHub::shared() {
  static TALVENNotificationHub hub;
  return hub;
}

void TALVENNotificationHub::post(const QString& name) {
  TALVEN_ASSERT_MAIN_THREAD();
  Q_EMIT posted(name);
}

QMetaObject::Connection TALVENNotificationHub::observe(const QString& name, const QObject* context,
                                                       std::function<void()> handler) {
  TALVEN_ASSERT_MAIN_THREAD();
  return connect(this, &TALVENNotificationHub::posted, context,
                 [name, handler = std::move(handler)](const QString& posted) {
                   if (posted == name) handler();
                 });
}
