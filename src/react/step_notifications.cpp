/*
 * Turns a step's command word into a notification on the shared hub. An unknown command ends as a
 * null name and is dropped before anything is queued, while postReactNotification passes its name
 * on unchecked and without the queue.
 */
#include "react/step_notifications.h"

#include "platform/thread_checks.h"

namespace {

const char* notificationOfCommand(std::string_view cmd) {
  if (cmd == "pattern") return tlvPatternChange;
  if (cmd == "toggle") return tlvToggle;
  if (cmd == "doppler") return tlvDoppler;
  if (cmd == "start" || cmd == "retrigger") return tlvAudioStart;
  return nullptr;
}

}  // namespace

void dispatchStepNotification(std::string_view cmd, const std::string& objectID, TALVENNotificationInfo info) {
  TALVEN_ASSERT_MAIN_THREAD();
  const char* name = notificationOfCommand(cmd);
  if (name == nullptr) return;
  // Overwrites an "id" the caller may have put in.
  info.insert_or_assign("id", objectID);
  TALVENNotificationHub::shared().postQueued(QString::fromLatin1(name), std::move(info));
}

void postReactNotification(const QString& name, const TALVENNotificationInfo& info) {
  TALVENNotificationHub::shared().post(name, info);
}
