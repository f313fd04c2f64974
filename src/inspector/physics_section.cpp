// The physics section: the track's Doppler mode and, in mode "real", its
// intensity. The header's dot switches between "off" and "real".
#include "app/editable_slider_row.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_sections.h"
#include "project/doppler_mode_switch.h"
#include "project/edit_project.h"

namespace {

QWidget* dopplerSection(EditInspectorView& view) {
  auto* modes = new DopplerModeSwitch(view.edit(), view.track().id, {"off", "real", "free"});
  modes->setObjectName(QStringLiteral("dopplerModes"));
  auto* intensity = new EditableSliderRow(
      localized(QStringLiteral("doppler_intensity")), view.track().dopplerIntensity, {0.0f, 4.0f}, 1.0f,
      themeColor(QStringLiteral("accent")), 1,
      [&view](float value) { view.edit().setTrackDopplerIntensity(view.track().id, value); });
  intensity->setObjectName(QStringLiteral("dopplerIntensity"));
  const auto show = [intensity](const EditTrack& t) {
    intensity->setValue(t.dopplerIntensity);
    intensity->setVisible(t.dopplerMode == "real");
  };
  show(view.track());
  view.whenTrackChanges(show);
  return inspectorColumn(8, {inspectorRow(8, {inspectorRowLabel(QStringLiteral("doppler")), modes, nullptr}), intensity});
}

}  // namespace

InspectorSectionEntry physicsSection() {
  InspectorSectionEntry entry{QStringLiteral("physics"), QStringLiteral("ins_sec_physics")};
  entry.isOn = [](const EditTrack& t) { return t.dopplerMode != "off"; };
  // The dot switches between "off" and "real"; a track in "free" goes to "off".
  entry.setOn = [](EditInspectorView& view, bool on) {
    view.edit().setTrackDopplerMode(view.track().id, on ? "real" : "off");
  };
  entry.reset = [](EditInspectorView& view) {
    view.edit().setTrackDopplerMode(view.track().id, "off");
    view.edit().setTrackDopplerIntensity(view.track().id, 1.0f);
  };
  entry.content = dopplerSection;
  return entry;
}
