/*
 * Holds a copy of one track and the column of widgets built from it, and decides at each change
 * whether to refresh the widgets in place or build them again. Project and speaker signals lead to
 * takeFreshCopy, which replaces the copy and compares its shape with the one recorded at the last
 * build. An equal shape runs the closures the rows registered through whenTrackChanges; a
 * different one goes to buildBody. The rows register while buildBody creates them, so the closures
 * belong to exactly one body.
 */
#include "inspector/edit_inspector_view.h"

#include "app/theme_manager.h"
#include "engine/speaker_rig.h"
#include "inspector/identity_block.h"
#include "inspector/inspector_section.h"
#include "inspector/remove_track_row.h"
#include "inspector/section_rules.h"
#include "inspector/section_table.h"
#include "project/edit_project.h"

#include <QVBoxLayout>

EditInspectorView::EditInspectorView(const InspectorPanelInputs& inputs, TrackLevelSource levelOf, QWidget* parent)
    : QWidget(parent), inputs_(inputs), levelOf_(std::move(levelOf)), track_(inputs.track),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("editInspector"));
  layout_->setContentsMargins(0, 0, 0, 0);
  buildBody();
  connect(&edit(), &EditProject::tracksChanged, this, &EditInspectorView::takeFreshCopy);
  connect(&edit(), &EditProject::dbapFocusChanged, this, &EditInspectorView::takeFreshCopy);
  connect(&inputs_.rig, &SpeakerRig::speakersChanged, this, &EditInspectorView::takeFreshCopy);
  // A theme change rebuilds without comparing shapes, because the sections paint some symbols into
  // pixmaps once, in their constructor.
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &EditInspectorView::buildBody);
}

void EditInspectorView::sceneSync() const {
  if (inputs_.onSceneSync) inputs_.onSceneSync();
}

void EditInspectorView::push() const {
  if (inputs_.onPush) inputs_.onPush(track_.id);
}

void EditInspectorView::writeTrack(const std::function<void(EditTrack&)>& change, TrackFieldKind kind) {
  writeTrackField(edit(), track_.id, change, kind);
}

void EditInspectorView::whenTrackChanges(std::function<void(const EditTrack&)> show) {
  shows_.push_back(std::move(show));
}

bool EditInspectorView::isSectionOpen(const QString& sectionId) const {
  const QString closed = inputs_.closedRaw ? inputs_.closedRaw() : QString();
  // The leading :: is needed: without it the member of the same name would be found and the
  // two-argument call would not compile.
  return ::isSectionOpen(closed.toStdString(), sectionId.toStdString());
}

void EditInspectorView::toggleSection(const QString& sectionId) {
  const QString closed = inputs_.closedRaw ? inputs_.closedRaw() : QString();
  if (inputs_.setClosedRaw)
    inputs_.setClosedRaw(QString::fromStdString(::toggleSection(closed.toStdString(), sectionId.toStdString())));
}

// Lists what decides which rows exist, not their values. A number going from 0 to 1 turns the last
// entry from "" to "badge" and forces a rebuild, while a new name leaves the shape equal. A row
// that depends on another field needs an entry here.
std::vector<std::string> EditInspectorView::shape() const {
  std::vector<std::string> rows = visibleSections(track_);
  rows.push_back(track_.type);
  rows.push_back(track_.number >= 1 ? "badge" : "");
  return rows;
}

void EditInspectorView::takeFreshCopy() {
  // A track gone from the project keeps its last copy; writes to it change nothing.
  if (const std::optional<size_t> index = edit().trackIndex(track_.id)) track_ = edit().tracks()[*index];
  if (shape() != builtShape_) {
    // The new rows read track_, which is already fresh, so the closures need not run after a
    // build.
    buildBody();
    return;
  }
  // A closure must not register another one or rebuild the body: either would change shows_ under
  // this loop.
  for (const auto& show : shows_) show(track_);
}

void EditInspectorView::buildBody() {
  // The old body may be the sender of the change that brought us here: it goes once the event is done.
  if (body_) {
    // Hidden at once because the old body stays in the layout until its deferred deletion, and a
    // hidden widget takes no room there.
    body_->hide();
    body_->deleteLater();
  }
  // The closures hold plain pointers to widgets of the old body, so they go before those widgets
  // are deleted.
  shows_.clear();
  builtShape_ = shape();
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("inspectorBody"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(18, 0, 18, 12);
  column->setSpacing(6);
  column->addWidget(identityBlock(*this));
  const std::vector<std::string> visible = visibleSections(track_);
  // The table gives the order of the sections; the visible list merely filters it.
  for (const InspectorSectionEntry& entry : inspectorSectionTable())
    if (std::find(visible.begin(), visible.end(), entry.id.toStdString()) != visible.end())
      column->addWidget(new InspectorSection(*this, entry));
  column->addWidget(removeTrackRow(*this));
  column->addStretch(1);
  layout_->addWidget(body_);
}
