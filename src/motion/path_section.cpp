/*
 * Builds the inspector rows for a track's live path and rebuilds them when their data changes. A
 * pick or a bake acts on the edit and its live path store and does not touch the rows; the store's
 * change signal brings new rows, made from what the store then holds. The callbacks keep a
 * reference to the view and ask it for the store and track when they run, so the view must outlive
 * the section.
 */
#include "motion/path_section.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/shared_routines.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "mainwindow/main_symbols.h"
#include "motion/live_path_bake.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/path_library.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Borrowed from the edit's context and null when that has no store; the callers here check for it.
TALVENLivePaths* pathLivePaths(const EditInspectorView& view) { return view.edit().context().livePaths.get(); }

// The result points into the store's own map, so use it while building rows and do not keep it in
// a callback: a later change to the store may leave it dangling.
const TALVENPath* livePathOf(const EditInspectorView& view) {
  const TALVENLivePaths* livePaths = pathLivePaths(view);
  if (!livePaths) return nullptr;
  const auto found = livePaths->map().find(view.track().id);
  return found == livePaths->map().end() ? nullptr : &found->second;
}

// Empty text drops the live path; a name stores the path saved under it, and
// a name that does not load changes nothing. The track's lanes and motion
// source stay as they are.
void chooseLivePath(EditInspectorView& view, const QString& name) {
  TALVENLivePaths* livePaths = pathLivePaths(view);
  if (!livePaths) return;
  if (name.isEmpty()) {
    livePaths->removePath(view.track().id);
  } else if (std::optional<TALVENPath> loaded = loadPath(name)) {
    livePaths->setPath(view.track().id, std::move(*loaded));
  }
}

// The object name stays fixed while the caption is localized, so finding the button by name does
// not depend on the language.
QPushButton* pathButton(const QString& key, const char* objectName) {
  auto* button = new QPushButton(localized(key));
  button->setObjectName(QLatin1String(objectName));
  button->setFont(pointFont(11));
  styleInspectorButton(*button);
  return button;
}

QWidget* pickerRow(EditInspectorView& view, const TALVENPath* live) {
  // The first choice carries an empty value, which chooseLivePath() takes as removal. The same
  // empty value is passed as the current one when there is no live path, so "none" is then the
  // selected entry.
  std::vector<InspectorChoice> choices{{localized(QStringLiteral("ins_path_none")), QString()}};
  // The saved paths are listed at each build, so a path saved later appears after the next
  // rebuild.
  for (const QString& name : listPaths()) choices.push_back({name, name});
  auto* picker = new InspectorMenuPicker(std::move(choices), live ? QString::fromStdString(live->name) : QString(),
                                         [&view](const QString& name) { chooseLivePath(view, name); });
  picker->setObjectName(QStringLiteral("livePathPicker"));
  picker->setFixedWidth(160);
  QWidget* label = inspectorRowLabel(QStringLiteral("ins_path_pick"));
  if (!live) return inspectorRow(8, {label, picker, nullptr});
  // The running time depends on the tempo, which is one reason a tempo change rebuilds the rows.
  // It comes in seconds and is formatted from milliseconds: 2.5 becomes 2500.
  const double seconds = TALVENPath::duration(live->loop, live->nodes, view.edit().stageBPM());
  auto* runningTime = new QLabel(QString::fromStdString(formatClockMillis(seconds * 1000)));
  runningTime->setObjectName(QStringLiteral("livePathTime"));
  runningTime->setFont(monospacedFont(10));
  keepStyled(*runningTime, [runningTime] { setTextColour(runningTime, themeColor(QStringLiteral("accent"))); });
  return inspectorRow(8, {label, picker, runningTime, nullptr});
}

QWidget* buttonRow(EditInspectorView& view, const TALVENPath* live) {
  auto* editor = pathButton(QStringLiteral("ins_path_editor"), "openPathEditor");
  QObject::connect(editor, &QPushButton::clicked, editor, [&view] {
    if (view.inputs().openWindow) view.inputs().openWindow(QStringLiteral("pathEditor"));
  });
  // Without a live path there is nothing to bake, so the editor button stands alone.
  if (!live) return inspectorRow(8, {editor, nullptr});
  QPushButton* bake = pathButton(QStringLiteral("path_bake"), "bakeLivePath");
  bake->setIcon(QIcon(mainSymbol(QStringLiteral("square.and.arrow.down"), 11,
                                 themeColor(QStringLiteral("textPrimary")), bake->devicePixelRatioF())));
  // A path that would sample into millions of points per lane is refused
  // rather than left to exhaust memory and stall the editor.
  if (isTooLongToBake(*live, view.edit().stageBPM())) {
    bake->setEnabled(false);
    bake->setToolTip(localized(QStringLiteral("path_too_long")));
  }
  // The store, track id and start offset are read at the click, not captured at build time, so the
  // bake uses the values of that moment.
  QObject::connect(bake, &QPushButton::clicked, bake, [&view] {
    if (TALVENLivePaths* livePaths = pathLivePaths(view))
      bakeLivePath(view.edit(), *livePaths, view.track().id, view.track().startOffset);
  });
  return inspectorRow(8, {editor, bake, nullptr});
}

QWidget* liveNote() {
  auto* note = new QLabel(localized(QStringLiteral("ins_path_live_note")));
  note->setObjectName(QStringLiteral("livePathNote"));
  note->setFont(pointFont(10));
  note->setWordWrap(true);
  keepStyled(*note, [note] { setTextColour(note, themeColor(QStringLiteral("textDim"))); });
  return note;
}

QWidget* pathRows(EditInspectorView& view) {
  const TALVENPath* live = livePathOf(view);
  return live ? inspectorColumn(8, {pickerRow(view, live), buttonRow(view, live), liveNote()})
              : inspectorColumn(8, {pickerRow(view, nullptr), buttonRow(view, nullptr)});
}

}  // namespace

QWidget* buildPathSection(EditInspectorView& view) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("pathSection"));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  // Both connections below copy the rebuild action, and the shared pointer makes the copies agree
  // on the current rows. With a plain pointer in each copy, a tempo change after a store change
  // would hide rows already deleted. It shares just the pointer; the widget itself belongs to the
  // section through the layout.
  auto rows = std::make_shared<QWidget*>(pathRows(view));
  layout->addWidget(*rows);
  // The rows are built anew on every change of the store or the tempo; the old
  // ones go later, since the change may come from one of their own buttons.
  const auto rebuild = [&view, layout, rows] {
    (*rows)->hide();
    (*rows)->deleteLater();
    *rows = pathRows(view);
    layout->addWidget(*rows);
  };
  // Without a store at this point, the tempo alone brings new rows. Using the section as context
  // ends both connections when it is destroyed.
  if (TALVENLivePaths* livePaths = pathLivePaths(view))
    QObject::connect(livePaths, &TALVENLivePaths::mapChanged, section, rebuild);
  QObject::connect(&view.edit(), &EditProject::stageBPMChanged, section, rebuild);
  return section;
}
