/*
 * Builds the lists offered by the category and priority pickers, each pairing a shown text with
 * the tag to store; "—" carries the empty tag.
 */
#include "inspector/object_choices.h"

#include "app/lang.h"

std::vector<InspectorChoice> categoryOptions() {
  std::vector<InspectorChoice> choices{{QStringLiteral("—"), QString()}};
  // The ids serve as text and tag alike, so categories are not translated.
  for (const char* category : {"drums", "bass", "synth", "vocal", "atmo", "signal"})
    choices.push_back({QLatin1String(category), QLatin1String(category)});
  return choices;
}

std::vector<InspectorChoice> priorityOptions() {
  return {{QStringLiteral("—"), QString()},
          {localized(QStringLiteral("props_foundation")), QStringLiteral("foundation")},
          {localized(QStringLiteral("props_lead")), QStringLiteral("lead")},
          {localized(QStringLiteral("props_accent")), QStringLiteral("accent")}};
}
