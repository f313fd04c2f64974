// The object section: fade lengths and curves, then the track's properties
// (category, priority, essential and lock, emoji).
#include "app/iso_number_field.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_sections.h"
#include "inspector/object_choices.h"
#include "timeline/clips/fade_curve_rows.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

QString objectQString(const std::string& text) { return QString::fromStdString(text); }

// Both fields share one handler factory that takes a pointer to the member to write, so the two
// lengths cannot drift apart in how they are stored.
QWidget* fadeLengthRow(EditInspectorView& view) {
  const auto length = [&view](double EditTrack::*field) {
    // The member pointer is captured by value because the handler outlives this call; only the
    // view is held by reference.
    return [&view, field](float seconds) {
      // The typed number goes through fadeLengthFromCommit before it is stored, and the write is
      // marked as a fade change, as the curve pickers below also do.
      view.writeTrack([&](EditTrack& t) { t.*field = fadeLengthFromCommit(seconds); }, TrackFieldKind::fade);
    };
  };
  auto* in = new IsoNumberField(localized(QStringLiteral("props_fade_in")), float(view.track().fadeIn),
                                length(&EditTrack::fadeIn));
  auto* out = new IsoNumberField(localized(QStringLiteral("props_fade_out")), float(view.track().fadeOut),
                                 length(&EditTrack::fadeOut));
  in->setObjectName(QStringLiteral("fadeIn"));
  out->setObjectName(QStringLiteral("fadeOut"));
  view.whenTrackChanges([in, out](const EditTrack& t) {
    in->setValue(float(t.fadeIn));
    out->setValue(float(t.fadeOut));
  });
  return inspectorRow(10, {in, out});
}

// The pickers show the text of each curve row and store its name, so translated texts do not end
// up in the track.
QWidget* fadeCurveRow(EditInspectorView& view) {
  std::vector<InspectorChoice> curves;
  for (const FadeCurveRow& row : fadeCurveRows()) curves.push_back({row.text, objectQString(row.name)});
  // The curve list is captured by reference, which holds only because picker is called before this
  // function returns. The handlers made inside outlive it and therefore capture just the view, the
  // menu and the member pointer.
  const auto picker = [&view, &curves](std::string EditTrack::*field, const char* name) {
    auto* menu = new InspectorMenuPicker(curves, objectQString(view.track().*field), [&view, field](const QString& curve) {
      view.writeTrack([&](EditTrack& t) { t.*field = curve.toStdString(); }, TrackFieldKind::fade);
    });
    menu->setObjectName(QLatin1String(name));
    view.whenTrackChanges([menu, field](const EditTrack& t) { menu->showTag(objectQString(t.*field)); });
    return menu;
  };
  return inspectorRow(10, {picker(&EditTrack::fadeInCurve, "fadeInCurve"), picker(&EditTrack::fadeOutCurve, "fadeOutCurve")});
}

// Builds a labelled picker for any string member of the track. A choice writes its tag into the
// member, and a track change selects the member's value again, so the tags must be exactly the
// strings the track stores. The write names no field kind, unlike the fade rows.
QWidget* choiceRow(EditInspectorView& view, const QString& labelKey, std::vector<InspectorChoice> choices,
                   std::string EditTrack::*field, const char* name) {
  auto* menu = new InspectorMenuPicker(std::move(choices), objectQString(view.track().*field), [&view, field](const QString& tag) {
    view.writeTrack([&](EditTrack& t) { t.*field = tag.toStdString(); });
  });
  menu->setObjectName(QLatin1String(name));
  view.whenTrackChanges([menu, field](const EditTrack& t) { menu->showTag(objectQString(t.*field)); });
  return inspectorRow(8, {inspectorRowLabel(labelKey), menu});
}

// Builds a checkbox bound to one bool member, in both directions.
QCheckBox* flagToggle(EditInspectorView& view, const QString& key, bool EditTrack::*field, const char* name) {
  auto* toggle = new QCheckBox(localized(key));
  toggle->setObjectName(QLatin1String(name));
  toggle->setFont(pointFont(12));
  toggle->setChecked(view.track().*field);
  keepStyled(*toggle, [toggle] { setTextColour(toggle, themeColor(QStringLiteral("textPrimary"))); });
  // The clicked signal comes only from a user's press. The setChecked call below does not emit it,
  // so showing a changed track does not write the value back, which the toggled signal would
  // cause.
  QObject::connect(toggle, &QCheckBox::clicked, toggle, [&view, field](bool on) {
    view.writeTrack([&](EditTrack& t) { t.*field = on; });
  });
  view.whenTrackChanges([toggle, field](const EditTrack& t) { toggle->setChecked(t.*field); });
  return toggle;
}

QWidget* emojiRow(EditInspectorView& view) {
  auto* emoji = new QLineEdit(objectQString(view.track().emoji));
  emoji->setObjectName(QStringLiteral("emoji"));
  emoji->setFixedWidth(50);
  emoji->setPlaceholderText(QStringLiteral("🔔"));
  styleInspectorTextField(*emoji);
  // The textEdited signal fires on typing but not on setText, so refreshing the field below writes
  // nothing back. Each edit is stored at once, without waiting for Return.
  QObject::connect(emoji, &QLineEdit::textEdited, emoji, [&view](const QString& text) {
    view.writeTrack([&](EditTrack& t) { t.emoji = text.toStdString(); });
  });
  view.whenTrackChanges([emoji](const EditTrack& t) {
    // A focused field is left alone so that a refresh cannot replace text being typed. Setting
    // equal text is skipped too, since setText would move the cursor and clear the undo history.
    if (emoji->text() != objectQString(t.emoji) && !emoji->hasFocus()) emoji->setText(objectQString(t.emoji));
  });
  return inspectorRow(8, {inspectorRowLabel(QStringLiteral("props_emoji")), emoji});
}

// Category is stored in the member group and priority in genreRole; the object names follow the
// labels, not the members.
QWidget* objectRows(EditInspectorView& view) {
  return inspectorColumn(
      8, {fadeLengthRow(view), fadeCurveRow(view),
          choiceRow(view, QStringLiteral("props_category"), categoryOptions(), &EditTrack::group, "category"),
          choiceRow(view, QStringLiteral("props_priority"), priorityOptions(), &EditTrack::genreRole, "priority"),
          inspectorRow(14, {flagToggle(view, QStringLiteral("props_essential"), &EditTrack::essential, "essential"),
                            flagToggle(view, QStringLiteral("props_lock"), &EditTrack::locked, "locked"), nullptr}),
          emojiRow(view)});
}

}  // namespace

// This entry sets only its content: there is no reset action and no on/off pair.
InspectorSectionEntry objectSection() {
  InspectorSectionEntry entry{QStringLiteral("object"), QStringLiteral("ins_sec_object")};
  entry.content = objectRows;
  return entry;
}
