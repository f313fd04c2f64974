#pragma once
// The create tab's editing workspace: a centre column with the 3D view panel
// and the timeline (or, with neither, a two-line hint), the divider of the
// side pane and the side pane. The timeline shows when it is wanted and the
// project has tracks; with the 3D panel above it, it has its own height and
// divider, otherwise it fills the column. Sizes follow the view state, and
// the dividers write it. Main thread.
#include "app/divider.h"

#include <QWidget>
#include <functional>

class EditProject;
class QLabel;
class StudioContentState;

class CreateWorkspace : public QWidget {
  Q_OBJECT
 public:
  // Dividers: (range, reset) of the side pane's width and the timeline's height, in points.
  static constexpr double kSidebarMin = 220, kSidebarMax = 640, kSidebarReset = 420;
  static constexpr double kTimelineMin = 120, kTimelineMax = 480, kTimelineReset = 240;
  static constexpr double kDividerStep = 16;

  // viewPanel: the 3D view panel; timeline: the timeline view, or a
  // placeholder until its folder gives one; sidePane: the side pane's
  // content, which the workspace sizes.
  CreateWorkspace(StudioContentState& state, EditProject& edit, QWidget* viewPanel, QWidget* timeline,
                  QWidget* sidePane, QWidget* parent = nullptr);

  QWidget* viewPanel() const { return viewPanel_; }
  TALVENDivider* timelineDivider() const { return timelineDivider_; }
  QWidget* timeline() const { return timeline_; }
  QWidget* emptyState() const { return emptyState_; }
  TALVENDivider* sideDivider() const { return sideDivider_; }
  QWidget* sidePane() const { return sidePane_; }

 private:
  void relayout();
  void applyTextsAndColours();

  StudioContentState& state_;
  EditProject& edit_;
  QWidget* viewPanel_;
  TALVENDivider* timelineDivider_;
  QWidget* timeline_;
  QWidget* emptyState_;
  QLabel* emptyTitle_;
  QLabel* emptyHint_;
  TALVENDivider* sideDivider_;
  QWidget* sidePane_;
};
