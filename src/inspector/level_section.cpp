// The level section: the live meter, volume, spread and panning focus.
#include "app/editable_slider_row.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_sections.h"
#include "inspector/level_bar.h"
#include "inspector/level_rules.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

namespace {

// The bar polls view.level() itself, so this row registers no handler for track changes. The
// reader holds the view by reference, so the view must outlive the bar.
QWidget* levelMeterRow(EditInspectorView& view) {
  auto* caption = new QLabel(localized(QStringLiteral("level")));
  caption->setFont(monospacedFont(11));
  caption->setFixedWidth(60);
  keepStyled(*caption, [caption] { setTextColour(caption, themeColor(QStringLiteral("textDim"))); });
  auto* bar = new LevelBar([&view] { return view.level(); });
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(caption);
  layout->addWidget(bar, 1);  // as wide as the row leaves
  return row;
}

// A stored focus of 0 means that the track follows the project, so the slider shows the project's
// value instead. With a project focus of 2.0, dragging to 2.005 stores 0 and shows 2.0 again,
// while 2.5 is stored and shown as it is.
float shownFocus(const EditInspectorView& view, const EditTrack& t) {
  return t.focus > 0 ? t.focus : view.edit().dbapFocus();
}

// The values passed here only set the start; the handler registered below moves the sliders on
// later changes. Each edit asks the view for the track id at that moment instead of keeping one
// from here.
QWidget* levelContent(EditInspectorView& view) {
  const EditTrack& t = view.track();
  const QColor accent = themeColor(QStringLiteral("accent")), accent2 = themeColor(QStringLiteral("accent2"));
  auto* volume = new EditableSliderRow(localized(QStringLiteral("volume")), t.volume, {0.0f, 1.0f}, 1.0f, accent, 2,
                                       [&view](float x) {
                                         view.edit().setTrackVolume(view.track().id, x);
                                         // Volume is the only slider of this section that pushes
                                         // after its edit.
                                         view.push();
                                       });
  auto* spread = new EditableSliderRow(localized(QStringLiteral("spread")), t.spread, {0.0f, 1.0f}, 0.0f, accent2, 2,
                                       [&view](float x) { view.edit().setTrackSpread(view.track().id, x); });
  auto* focus = new EditableSliderRow(
      localized(QStringLiteral("focus_obj")), shownFocus(view, t), {1.0f, 4.0f}, view.edit().dbapFocus(), accent2, 2,
      [&view](float x) {
        // The project's focus is read again at each change, so the comparison uses the current
        // value and not the one the row was built with.
        view.edit().setTrackFocus(view.track().id, trackFocusFromSlider(x, view.edit().dbapFocus()));
      });
  volume->setObjectName(QStringLiteral("volume"));
  spread->setObjectName(QStringLiteral("spread"));
  focus->setObjectName(QStringLiteral("focus"));
  view.whenTrackChanges([&view, volume, spread, focus](const EditTrack& fresh) {
    volume->setValue(fresh.volume);
    spread->setValue(fresh.spread);
    // Passing through shownFocus keeps a stored 0 from reaching a slider whose range starts at 1.
    focus->setValue(shownFocus(view, fresh));
  });
  return inspectorColumn(10, {levelMeterRow(view), volume, spread, focus});
}

}  // namespace

InspectorSectionEntry levelSection() {
  InspectorSectionEntry entry{QStringLiteral("level"), QStringLiteral("ins_sec_level")};
  entry.reset = [](EditInspectorView& view) {
    // The focus stays.
    view.edit().setTrackVolume(view.track().id, 1.0f);
    view.edit().setTrackSpread(view.track().id, 0.0f);
    // One push after both edits covers volume and spread together.
    view.push();
  };
  entry.content = levelContent;
  return entry;
}
