/*
 * Builds two picker rows, one for an object's anchor and one for a bed track's label, with a
 * warning below that appears when the rig has no channel for the label. Both work alike: a choice
 * goes from the picker's callback to the project, and a show lambda brings the widgets in line
 * with a track. That lambda runs once while the row is built and is then handed to
 * whenTrackChanges for later changes. The callbacks keep the view by reference, so it has to
 * outlive them.
 */
#include "inspector/speaker_label_rows.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/speaker_labels.h"
#include "engine/speaker_rig.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_symbols.h"
#include "project/bed_label.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QString labelQString(const std::string& text) { return QString::fromStdString(text); }

// Each label is both the text shown and the value handed back, so a picked label goes to the
// project as it stands, untranslated.
std::vector<InspectorChoice> labelChoices() {
  std::vector<InspectorChoice> choices;
  for (std::string_view label : canonicalSpeakerLabels()) {
    const QString text = QString::fromLatin1(label.data(), qsizetype(label.size()));
    choices.push_back({text, text});
  }
  return choices;
}

// Asks the rig afresh at each call, so a warning is as current as the last run of the show lambda
// that called this.
bool rigLacks(const EditInspectorView& view, const std::string& label) {
  return !rigChannelForLabel(label, view.inputs().rig.speakers()).has_value();
}

// A warning in 10 pt "warn" that wraps onto further lines instead of being cut.
QWidget* warning(const QString& objectName, const QString& key, bool withSymbol) {
  auto* holder = new QWidget;
  holder->setObjectName(objectName);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // Stays null when no symbol is wanted; the layout step and the styling callback both test for
  // that.
  QLabel* symbol = withSymbol ? new QLabel(holder) : nullptr;
  auto* text = new QLabel(localized(key), holder);
  text->setFont(pointFont(10));
  text->setWordWrap(true);
  if (symbol) row->addWidget(symbol, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  // The text is looked up again by its key along with the colour and the pixmap, so a run of this
  // callback picks up the current language, theme and pixel ratio together.
  keepStyled(*holder, [holder, symbol, text, key] {
    const QColor warn = themeColor(QStringLiteral("warn"));
    if (symbol)
      symbol->setPixmap(inspectorSymbol(QStringLiteral("exclamationmark.triangle.fill"), 11, warn,
                                        holder->devicePixelRatioF()));
    text->setText(localized(key));
    setTextColour(text, warn);
  });
  return holder;
}

}  // namespace

QWidget* anchorBlock(EditInspectorView& view) {
  std::vector<InspectorChoice> choices{{localized(QStringLiteral("anchor_free")), QStringLiteral("free")}};
  for (InspectorChoice& choice : labelChoices()) choices.push_back(std::move(choice));
  // A free object has an empty anchor in the project but the tag "free" in the picker. This maps
  // the first to the second, and the picker's callback maps "free" back to the empty string.
  const auto shown = [](const EditTrack& t) { return t.anchor.empty() ? QStringLiteral("free") : labelQString(t.anchor); };
  auto* picker = new InspectorMenuPicker(std::move(choices), shown(view.track()), [&view](const QString& value) {
    // No callback follows: the project puts an anchored object in its place itself.
    view.edit().setTrackAnchor(view.track().id, value == QLatin1String("free") ? std::string() : value.toStdString());
  });
  picker->setObjectName(QStringLiteral("anchorPicker"));
  picker->setFixedWidth(110);
  picker->setToolTip(localized(QStringLiteral("anchor_hint")));
  QWidget* noSpeaker = warning(QStringLiteral("anchorNoSpeaker"), QStringLiteral("anchor_no_speaker"), true);
  const auto show = [&view, picker, noSpeaker, shown](const EditTrack& t) {
    picker->showTag(shown(t));
    // The empty test comes first: a free object has no label to look up and must not warn.
    noSpeaker->setVisible(!t.anchor.empty() && rigLacks(view, t.anchor));
  };
  show(view.track());
  view.whenTrackChanges(show);
  return inspectorColumn(4, {inspectorRow(8, {inspectorRowLabel(QStringLiteral("insp_anchor")), picker}), noSpeaker});
}

QWidget* bedLabelBlock(EditInspectorView& view) {
  // Shows the resolved label rather than the stored one, which may be empty, so the picker has a
  // label to select for such a track too.
  auto* picker = new InspectorMenuPicker(labelChoices(), labelQString(resolveBedLabel(view.track())), [&view](const QString& label) {
    view.edit().setTrackBedLabel(view.track().id, label.toStdString());
    view.sceneSync();
  });
  picker->setObjectName(QStringLiteral("bedLabelPicker"));
  picker->setFixedWidth(90);
  auto* conflict = new QLabel;
  conflict->setObjectName(QStringLiteral("bedConflictMark"));
  conflict->setToolTip(localized(QStringLiteral("bed_conflict")));
  keepStyled(*conflict, [conflict] {
    conflict->setPixmap(inspectorSymbol(QStringLiteral("exclamationmark.triangle.fill"), 11,
                                        themeColor(QStringLiteral("warn")), conflict->devicePixelRatioF()));
  });
  QWidget* noSpeaker = warning(QStringLiteral("bedNoSpeaker"), QStringLiteral("bed_no_speaker"), false);
  const auto show = [&view, picker, conflict, noSpeaker](const EditTrack& t) {
    picker->showTag(labelQString(resolveBedLabel(t)));
    const std::string* held = view.edit().context().player.bedLabelConflict;
    // Compares the stored label, not the resolved one. With "L" held, a track that stores "L" gets
    // the mark, while a track with an empty label doesn't, even if it resolves to "L".
    conflict->setVisible(held && !t.bedLabel.empty() && *held == t.bedLabel);
    // Uses the resolved label, unlike the conflict mark, so a track without a label of its own can
    // still warn.
    noSpeaker->setVisible(rigLacks(view, resolveBedLabel(t)));
  };
  show(view.track());
  view.whenTrackChanges(show);
  return inspectorColumn(
      4, {inspectorRow(8, {inspectorRowLabel(QStringLiteral("insp_bed_label")), picker, conflict}), noSpeaker});
}
