/*
 * Assembles the workspace once in the constructor and from then on only shows, hides and sizes its
 * parts. A moved divider does not resize its pane directly: it writes the new value to the view
 * state, whose change signal leads to relayout, which sets the pane's size. A change of the
 * project's tracks takes the same way. Texts and fill colours go through a separate callback,
 * applyTextsAndColours.
 */
#include "mainwindow/create_workspace.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mainwindow/fill.h"
#include "mainwindow/studio_content_state.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The object name lets style sheets and findChild reach the area. The parent owns it.
QWidget* area(const QString& name, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(name);
  return widget;
}

// Qt's rgba takes the alpha as 0 to 255 here, so 0.6 becomes 153 and 0.4 becomes 102.
QString whiteAt(double alpha) { return QStringLiteral("color: rgba(255,255,255,%1);").arg(qRound(alpha * 255)); }

}  // namespace

// The three widgets passed in are taken over: setParent makes this workspace their owner, so they
// are destroyed with it.
CreateWorkspace::CreateWorkspace(StudioContentState& state, EditProject& edit, QWidget* viewPanel, QWidget* timeline,
                                 QWidget* sidePane, QWidget* parent)
    : QWidget(parent), state_(state), edit_(edit), viewPanel_(viewPanel), timeline_(timeline), sidePane_(sidePane) {
  setObjectName(QStringLiteral("createWorkspace"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 16);
  row->setSpacing(0);

  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  viewPanel_->setParent(this);
  viewPanel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  timelineDivider_ = new TALVENDivider(
      {.axis = TALVENDivider::Axis::h, .range = {kTimelineMin, kTimelineMax}, .invert = true,
       .reset = kTimelineReset, .step = kDividerStep},
      state_.timelineHeight(), [this](double value) { state_.setTimelineHeight(value); }, this);
  timeline_->setParent(this);
  emptyState_ = area(QStringLiteral("emptyState"), this);
  auto* lines = new QVBoxLayout(emptyState_);
  lines->setSpacing(6);
  lines->addStretch(1);
  emptyTitle_ = new QLabel(emptyState_);
  emptyTitle_->setFont(pointFont(22, QFont::DemiBold));
  emptyTitle_->setStyleSheet(whiteAt(0.6));
  emptyHint_ = new QLabel(emptyState_);
  emptyHint_->setFont(pointFont(11));
  emptyHint_->setStyleSheet(whiteAt(0.4));
  for (QLabel* line : {emptyTitle_, emptyHint_}) {
    line->setAlignment(Qt::AlignCenter);
    lines->addWidget(line);
  }
  lines->addStretch(1);
  // A stretch of 1 on the three areas lets whichever is visible fill the column. A timeline of
  // fixed height ignores its stretch, which leaves the rest to the 3D panel.
  column->addWidget(viewPanel_, 1);
  column->addWidget(timelineDivider_);
  column->addWidget(timeline_, 1);
  column->addWidget(emptyState_, 1);
  row->addLayout(column, 1);

  sideDivider_ = new TALVENDivider(
      {.axis = TALVENDivider::Axis::v, .range = {kSidebarMin, kSidebarMax}, .invert = true,
       .reset = kSidebarReset, .step = kDividerStep},
      state_.sidebarWidth(), [this](double value) { state_.setSidebarWidth(value); }, this);
  sidePane_->setParent(this);
  row->addWidget(sideDivider_);
  row->addWidget(sidePane_);

  for (auto changed : {&StudioContentState::show3DChanged, &StudioContentState::showTimelineChanged,
                       &StudioContentState::timelineHeightChanged, &StudioContentState::sidebarWidthChanged})
    connect(&state_, changed, this, &CreateWorkspace::relayout);
  connect(&edit_, &EditProject::tracksChanged, this, &CreateWorkspace::relayout);
  // Registered after the labels exist, because the callback writes to them; their texts are set
  // nowhere else.
  keepStyled(*this, [this] { applyTextsAndColours(); });
  relayout();
}

// Works out the whole arrangement from the current state, whichever signal came, so it can run at
// any time and repeatedly.
void CreateWorkspace::relayout() {
  const bool show3D = state_.show3D();
  // With the timeline wanted but no tracks this is false; if the 3D panel is off too, the hint
  // appears.
  const bool timelineShown = state_.showTimeline() && !edit_.tracks().empty();
  viewPanel_->setVisible(show3D);
  timelineDivider_->setVisible(timelineShown && show3D);
  timelineDivider_->setValue(state_.timelineHeight());
  timeline_->setVisible(timelineShown);
  // Under the 3D panel the timeline keeps its own height; alone it takes the column.
  if (show3D) {
    timeline_->setFixedHeight(qRound(state_.timelineHeight()));
  } else {
    // Undoes an earlier setFixedHeight, which had set both the minimum and the maximum; otherwise
    // the timeline would keep that height when alone.
    timeline_->setMinimumHeight(0);
    timeline_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  emptyState_->setVisible(!show3D && !timelineShown);
  sideDivider_->setValue(state_.sidebarWidth());
  sidePane_->setFixedWidth(qRound(state_.sidebarWidth()));
}

void CreateWorkspace::applyTextsAndColours() {
  emptyTitle_->setText(localized(QStringLiteral("viz_none_title")));
  emptyHint_->setText(localized(QStringLiteral("viz_none_hint")));
  const QColor base = themeColor(QStringLiteral("base"));
  for (QWidget* widget : {static_cast<QWidget*>(this), emptyState_}) fillWith(*widget, base);
  fillWith(*sidePane_, themeColor(QStringLiteral("surface")));
}
