/*
 * Builds the top block of the inspector as a column: name row, import name, type, the extra rows
 * of the type, and the mute and solo buttons. Each control takes its first value from the view's
 * copy of the track and writes to the project by track id. Most register a closure with the view
 * that shows later values in place. Which rows exist is settled at build time, so the view has to
 * build the block again when the type changes or the number badge comes or goes.
 */
#include "inspector/identity_block.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/number_badge.h"
#include "inspector/speaker_label_rows.h"
#include "project/edit_project.h"
#include "project/mute_solo_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString identityQString(const std::string& text) { return QString::fromStdString(text); }

// An imported "Kick" still named "Kick" needs no second line; once renamed to "Kick 2" the line
// appears. A track without an import name has none.
bool showsImportName(const EditTrack& track) {
  return !track.originalName.empty() && track.originalName != track.name;
}

// The badge exists for numbers from 1 up. EditInspectorView::shape() makes the same test, so the
// row is rebuilt when a track gains or loses its number; the two tests must stay alike.
QWidget* nameRow(EditInspectorView& view) {
  const EditTrack& track = view.track();
  NumberBadge* badge = nullptr;
  if (track.number >= 1) {
    badge = new NumberBadge(track.number, track.enabled);
    badge->setObjectName(QStringLiteral("numberBadge"));
    badge->setToolTip(localized(QStringLiteral("tip_enabled")));
    // The project's switch neither marks dirty nor pushes: it reaches the mixer at once.
    QObject::connect(badge, &NumberBadge::clicked, badge, [&view] { view.edit().toggleTrackEnabled(view.track().id); });
    view.whenTrackChanges([badge](const EditTrack& t) { badge->showEnabled(t.enabled); });
  }
  auto* name = new QLineEdit(identityQString(track.name));
  name->setObjectName(QStringLiteral("trackName"));
  name->setFont(pointFont(13));
  name->setPlaceholderText(localized(QStringLiteral("track_name")));
  styleInspectorTextField(*name);
  // Every keystroke renames, with the whole text so far.
  QObject::connect(name, &QLineEdit::textEdited, name,
                   [&view](const QString& text) { view.edit().renameTrack(view.track().id, text.toStdString()); });
  // The focus test protects typing, since setText would move the cursor to the end. setText does
  // not emit textEdited either, so showing a name does not rename the track again.
  view.whenTrackChanges([name](const EditTrack& t) {
    if (name->text() != identityQString(t.name) && !name->hasFocus()) name->setText(identityQString(t.name));
  });
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  if (badge) layout->addWidget(badge);
  layout->addWidget(name, 1);
  return row;
}

QWidget* importNameLine(EditInspectorView& view) {
  auto* line = new QLabel;
  line->setObjectName(QStringLiteral("importName"));
  line->setFont(monospacedFont(10));
  // Plain text, so a file name holding something like "<b>" is shown as it is and not read as
  // markup.
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(false);
  // One closure serves the first fill and later refreshes, so a rename can show or hide the line
  // without a rebuild.
  auto show = [line](const EditTrack& t) {
    line->setText(localized(QStringLiteral("original_name")) + QStringLiteral(": ") + identityQString(t.originalName));
    line->setVisible(showsImportName(t));
  };
  show(view.track());
  view.whenTrackChanges(show);
  keepStyled(*line, [line] { setTextColour(line, themeColor(QStringLiteral("textDim"))); });
  return line;
}

QWidget* typeRow(EditInspectorView& view) {
  auto* segments = new InspectorSegments(
      {{localized(QStringLiteral("object")), QStringLiteral("spatial_object")},
       {localized(QStringLiteral("stage")), QStringLiteral("stage")},
       {localized(QStringLiteral("type_bed")), QStringLiteral("bed")}},
      identityQString(view.track().type), [&view](const QString& type) {
        EditProject& edit = view.edit();
        // A copy of the id, because view.track() refers to the view's own track, which a change
        // signal may overwrite during the calls below. The body may be rebuilt then too; its
        // deferred deletion keeps this closure alive until the event is done.
        const std::string id = view.track().id;
        edit.setTrackType(id, type.toStdString());
        // Renumbering follows the type change so that it sees the new type, and the scene is
        // synced last, with type and numbers settled.
        edit.renumberObjects();
        view.sceneSync();
      });
  segments->setObjectName(QStringLiteral("typeSegments"));
  view.whenTrackChanges([segments](const EditTrack& t) { segments->showTag(identityQString(t.type)); });
  return inspectorRow(8, {inspectorRowLabel(QStringLiteral("ins_type")), segments});
}

}  // namespace

QWidget* identityBlock(EditInspectorView& view) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("identityBlock"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 4);
  column->setSpacing(8);
  column->addWidget(nameRow(view));
  column->addWidget(importNameLine(view));
  column->addWidget(typeRow(view));
  // These extra rows are chosen once. The type is part of the view's shape, so another type brings
  // a new block and not a hidden or shown row.
  const std::string& type = view.track().type;
  if (type == "bed") column->addWidget(bedLabelBlock(view));
  if (type == "spatial_object") column->addWidget(anchorBlock(view));
  // Left alignment keeps the buttons at their own width; without it the column would stretch them
  // across.
  column->addWidget(new MuteSoloButtons(view.edit(), view.track().id), 0, Qt::AlignLeft);
  return block;
}
