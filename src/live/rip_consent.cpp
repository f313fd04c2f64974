/*
 * Keeps both consents in one shared object and emits changed() only when a setter really alters a
 * value.
 */
#include "live/rip_consent.h"

TALVENRipConsent& TALVENRipConsent::shared() {
  static TALVENRipConsent consent;
  return consent;
}

void TALVENRipConsent::setAccepted(bool on) {
  if (on == accepted_) return;
  accepted_ = on;
  Q_EMIT changed();
}

void TALVENRipConsent::setDuoAccepted(bool on) {
  if (on == duoAccepted_) return;
  duoAccepted_ = on;
  Q_EMIT changed();
}
