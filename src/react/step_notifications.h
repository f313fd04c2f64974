#pragma once
// The four notifications a step posts to change the project: a pattern
// change, pattern motion on or off, the Doppler setting and a restart of an
// object's audio. Their texts name the addressed object ("id") and carry
// numbers as the shortest decimal that reads back as the same double, whole
// numbers with ".0" ("1500.0"). The reaction receiver is the only observer.
// Main thread only.
#include "core/notification_hub.h"

#include <QString>
#include <string_view>

inline constexpr const char* tlvPatternChange = "tlvPatternChange";
inline constexpr const char* tlvToggle = "tlvToggle";
inline constexpr const char* tlvDoppler = "tlvDoppler";
inline constexpr const char* tlvAudioStart = "tlvAudioStart";

// The notification of a step command ("pattern", "toggle", "doppler", "start"
// and "retrigger"), with "id" = objectID added to the texts, posted once the
// current tick is over, in the order of the calls. Other commands post nothing.
void dispatchStepNotification(std::string_view cmd, const std::string& objectID, TALVENNotificationInfo info);
// Posts at once on the program's notification hub.
void postReactNotification(const QString& name, const TALVENNotificationInfo& info);
