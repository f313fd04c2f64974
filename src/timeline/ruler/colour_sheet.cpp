/*
 * Shows the colour grid for the track named by the model's colorID and writes the pick straight to
 * the project. A swatch and the automatic button both end in choose(), the latter with an empty
 * colour. Every way out passes through closeSheet(), which lowers the model's flag and then ends
 * the dialog.
 */
#include "timeline/ruler/colour_sheet.h"

#include "app/color_grid.h"
#include "app/lang.h"
#include "app/view_fonts.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The colour of the track the sheet is for; "" when no track has the id.
QString currentColour(const EditProject& edit, const std::string& id) {
  const EditTracks& tracks = edit.tracks();
  const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const EditTrack& t) { return t.id == id; });
  return found == tracks.end() ? QString() : QString::fromStdString(found->color);
}

}  // namespace

TimelineColorSheet::TimelineColorSheet(TimelinePanelModel& model, QWidget* parent)
    : QDialog(parent, Qt::Sheet), model_(model) {
  setWindowModality(Qt::WindowModal);
  auto* stack = new QVBoxLayout(this);
  stack->setSpacing(12);
  stack->setContentsMargins(16, 16, 16, 16);
  auto* title = new QLabel(localized(QStringLiteral("color_dialog_title")), this);
  title->setFont(pointFont(13, QFont::DemiBold));
  stack->addWidget(title);
  grid_ = new TALVENColorGrid(currentColour(model_.edit(), model_.colorID),
                              [this](const QString& colour) { choose(colour.toStdString()); }, this);
  stack->addWidget(grid_);
  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(localized(QStringLiteral("cancel")), this);
  // Without this a Return in the dialog could press the button, as dialog buttons are auto-default
  // in Qt.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &TimelineColorSheet::closeSheet);
  auto_ = new QPushButton(localized(QStringLiteral("color_auto")), this);
  auto_->setAutoDefault(false);
  connect(auto_, &QPushButton::clicked, this, [this] { choose({}); });
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  buttons->addWidget(auto_);
  stack->addLayout(buttons);
}

void TimelineColorSheet::choose(const std::string& colour) {
  // colorID is read at the moment of the pick, so it has to keep naming the same track while the
  // sheet is up.
  model_.edit().setTrackColor(model_.colorID, colour);
  closeSheet();
}

void TimelineColorSheet::closeSheet() {
  model_.setShowColor(false);
  // The result is Rejected even after a pick, so it does not tell whether a colour was set.
  done(QDialog::Rejected);
}
