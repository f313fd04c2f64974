// The channel section of a source with two or more channels: played as a
// stereo pair or folded to one mono object.
#include "app/lang.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_sections.h"
#include "project/edit_project.h"

namespace {

// Maps the fold flag to one of the picker's two tags. Both strings must match the tags given to
// the segments below, since showTag checks no segment for a tag it does not find.
QString channelModeValue(const EditTrack& t) { return t.foldMono ? QStringLiteral("mono") : QStringLiteral("stereo"); }

// A click writes to the project and the control is brought up to date by whenTrackChanges, so it
// follows changes made elsewhere as well.
QWidget* channelModePicker(EditInspectorView& view) {
  auto* picker = new InspectorSegments(
      {{localized(QStringLiteral("chmode_stereo")), QStringLiteral("stereo")},
       {localized(QStringLiteral("chmode_mono")), QStringLiteral("mono")}},
      channelModeValue(view.track()),
      [&view](const QString& mode) { view.edit().setTrackFoldMono(view.track().id, mode == QLatin1String("mono")); });
  picker->setObjectName(QStringLiteral("channelMode"));
  view.whenTrackChanges([picker](const EditTrack& t) { picker->showTag(channelModeValue(t)); });
  return picker;
}

}  // namespace

InspectorSectionEntry channelSection() {
  InspectorSectionEntry entry{QStringLiteral("channel"), QStringLiteral("ins_sec_channel")};
  // Reset leaves the picker alone: foldMono false maps to "stereo", which is checked once the view
  // takes its fresh copy.
  entry.reset = [](EditInspectorView& view) { view.edit().setTrackFoldMono(view.track().id, false); };
  entry.content = channelModePicker;
  return entry;
}
