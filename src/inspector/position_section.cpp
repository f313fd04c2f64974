// The position section of a spatial object: X, Y and Z, the keyframe
// interpolation, and the button that keys the position at the playhead.
#include "app/iso_number_field.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_sections.h"
#include "inspector/inspector_symbols.h"
#include "project/edit_project.h"
#include "project/timecode.h"

#include <QPushButton>

namespace {

// Builds the three coordinate fields. The project takes a position only as a whole, so committing
// one field sends all three values.
QWidget* axisRow(EditInspectorView& view) {
  // The other two axes come from the inspector's copy, not from the project.
  const auto commit = [&view](int axis) {
    // The axis is captured by value because the returned handler lives on after commit has
    // returned.
    return [&view, axis](float value) {
      const EditTrack& t = view.track();
      float xyz[3] = {t.x, t.y, t.z};
      // Replaces just the edited axis: for a track at (1, 0, 3), committing 2.5 in Y sends (1,
      // 2.5, 3).
      xyz[axis] = value;
      view.edit().setTrackPosition(t.id, xyz[0], xyz[1], xyz[2]);
      view.push();
    };
  };
  const EditTrack& t = view.track();
  auto* x = new IsoNumberField(QStringLiteral("X"), t.x, commit(0));
  auto* y = new IsoNumberField(QStringLiteral("Y"), t.y, commit(1));
  auto* z = new IsoNumberField(QStringLiteral("Z"), t.z, commit(2));
  x->setObjectName(QStringLiteral("posX"));
  y->setObjectName(QStringLiteral("posY"));
  z->setObjectName(QStringLiteral("posZ"));
  // Keeps the fields in step when the position changes elsewhere. The parameter is the changed
  // track, so the reference taken at build time is not used again.
  view.whenTrackChanges([x, y, z](const EditTrack& fresh) {
    x->setValue(fresh.x);
    y->setValue(fresh.y);
    z->setValue(fresh.z);
  });
  return inspectorRow(8, {x, y, z});
}

// The mode ids are both the shown text and the stored tag, so they appear untranslated and must
// match the strings kept in the track's interpolation.
QWidget* interpolationRow(EditInspectorView& view) {
  std::vector<InspectorChoice> modes;
  for (const char* mode : {"smooth", "linear", "step"}) modes.push_back({QLatin1String(mode), QLatin1String(mode)});
  auto* menu = new InspectorMenuPicker(std::move(modes), QString::fromStdString(view.track().interpolation),
                                       [&view](const QString& mode) {
                                         // This goes through writeTrack on the whole track,
                                         // whereas the axis fields call the project's own position
                                         // setter and then push.
                                         view.writeTrack([&](EditTrack& t) { t.interpolation = mode.toStdString(); });
                                       });
  menu->setObjectName(QStringLiteral("interpolation"));
  view.whenTrackChanges([menu](const EditTrack& t) { menu->showTag(QString::fromStdString(t.interpolation)); });
  return inspectorRow(8, {inspectorRowLabel(QStringLiteral("interpolation")), menu});
}

// Builds the button that keys the position. The click hands over only the track's id, so the
// coordinates are not taken from the fields above.
QWidget* keyframeRow(EditInspectorView& view) {
  auto* button = new QPushButton(localized(QStringLiteral("set_keyframe")));
  button->setObjectName(QStringLiteral("setKeyframe"));
  button->setFont(pointFont(12));
  // The symbol is rendered for the button's pixel ratio, so it stays sharp on high-density
  // screens; its size of 12 matches the icon size set next.
  button->setIcon(QIcon(inspectorSymbol(QStringLiteral("diamond.fill"), 12, themeColor(QStringLiteral("textPrimary")),
                                        button->devicePixelRatioF())));
  button->setIconSize(QSize(12, 12));
  styleInspectorButton(*button);
  const EditProject& edit = view.edit();
  button->setToolTip(QString::fromStdString(formatTimecode(true, edit.markerTime(), edit.fps())));
  // The new points reach the engine with the live push; the ball needs no push.
  QObject::connect(button, &QPushButton::clicked, button,
                   [&view] { view.edit().keyframeTrackPosition(view.track().id); });
  return inspectorRow(8, {button, nullptr});
}

// The rows are independent of each other: each registers its own handlers with the view, so their
// order here affects only the layout.
QWidget* positionRows(EditInspectorView& view) {
  return inspectorColumn(10, {axisRow(view), interpolationRow(view), keyframeRow(view)});
}

}  // namespace

// Only the content is set, so this section has neither a reset action nor an on/off pair.
InspectorSectionEntry positionSection() {
  InspectorSectionEntry entry{QStringLiteral("position"), QStringLiteral("ins_sec_position")};
  entry.content = positionRows;
  return entry;
}
