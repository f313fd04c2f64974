/*
 * Builds a small form over the panel model's marker fields, either for a new marker or for the one
 * named by editMarkerID. The name is written to the model as it is typed, and confirm() reads it
 * from there, not from the widget. Confirm, delete and cancel all finish in closeSheet(), which
 * resets the shared fields. The model must therefore be filled in before the sheet is constructed.
 */
#include "timeline/ruler/marker_sheet.h"

#include "app/iso_time_field.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TimelineMarkerSheet::TimelineMarkerSheet(TimelinePanelModel& model, QWidget* parent)
    : QDialog(parent, Qt::Sheet), model_(model) {
  setWindowModality(Qt::WindowModal);
  EditProject& edit = model_.edit();
  // Decided once, at construction: it picks the title, the starting time and whether a delete
  // button exists.
  const bool editing = model_.editMarkerID.has_value();
  auto* stack = new QVBoxLayout(this);
  stack->setSpacing(12);
  stack->setContentsMargins(20, 20, 20, 20);

  auto* title = new QLabel(localized(editing ? QStringLiteral("marker_edit") : QStringLiteral("marker_add")), this);
  title->setFont(pointFont(13, QFont::DemiBold));
  stack->addWidget(title);

  auto* timeRow = new QHBoxLayout;
  timeRow->setSpacing(8);
  auto* timeLabel = new QLabel(localized(QStringLiteral("marker_time")), this);
  timeLabel->setFont(pointFont(11));
  setTextColour(timeLabel, themeColor(QStringLiteral("textDim")));
  timeField_ = new IsoTimeField(editing ? model_.editMarkerTime : edit.markerTime(), edit.fps(), 68,
                                [this](double seconds) {
                                  model_.editMarkerTime = seconds;
                                  // The accepted value is written back so that the field shows the
                                  // time the model now holds.
                                  timeField_->setSeconds(seconds);
                                });
  timeRow->addWidget(timeLabel);
  timeRow->addWidget(timeField_);
  timeRow->addStretch(1);
  stack->addLayout(timeRow);

  nameField_ = new QLineEdit(QString::fromStdString(model_.newMarkerName), this);
  nameField_->setPlaceholderText(localized(QStringLiteral("marker_name")));
  nameField_->setFixedWidth(220);
  // Connected after the initial text is set, so opening the sheet writes nothing back to the
  // model.
  connect(nameField_, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.newMarkerName = text.toStdString(); });
  stack->addWidget(nameField_);

  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(localized(QStringLiteral("cancel")), this);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &TimelineMarkerSheet::closeSheet);
  buttons->addWidget(cancel_);
  if (editing) {
    delete_ = new QPushButton(localized(QStringLiteral("marker_delete")), this);
    // Cancel and delete give up auto-default so that Return goes to OK, even when one of them has
    // the focus.
    delete_->setAutoDefault(false);
    setTextColour(delete_, themeColor(QStringLiteral("danger")));
    connect(delete_, &QPushButton::clicked, this, &TimelineMarkerSheet::deleteMarker);
    buttons->addWidget(delete_);
  }
  buttons->addStretch(1);
  ok_ = new QPushButton(localized(QStringLiteral("OK")), this);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &TimelineMarkerSheet::confirm);
  buttons->addWidget(ok_);
  stack->addLayout(buttons);
  nameField_->setFocus();
}

void TimelineMarkerSheet::confirm() {
  // An empty name leaves the sheet open and the project untouched.
  if (model_.newMarkerName.empty()) return;
  EditProject& edit = model_.edit();
  if (model_.editMarkerID) {
    // The edited marker is put back as a new one at its (possibly new) time;
    // the marker time returns to where it was, both through the snap.
    edit.removeMarker(*model_.editMarkerID);
    const double before = edit.markerTime();
    // addMarker() takes only a name and places the marker at the marker time, so that time is
    // moved there first. With the marker time at 4 s and the edited marker set to 9 s, it goes to
    // 9, the marker is added, and it goes back to 4.
    edit.moveMarkerTime(model_.editMarkerTime);
    edit.addMarker(model_.newMarkerName);
    edit.moveMarkerTime(before);
  } else {
    edit.addMarker(model_.newMarkerName);
  }
  closeSheet();
}

void TimelineMarkerSheet::deleteMarker() {
  if (model_.editMarkerID) model_.edit().removeMarker(*model_.editMarkerID);
  closeSheet();
}

void TimelineMarkerSheet::closeSheet() {
  model_.newMarkerName.clear();
  // This must come after confirm() or deleteMarker() has used the id; left set, it would make the
  // next sheet open in editing mode.
  model_.editMarkerID.reset();
  model_.setShowMarkerSheet(false);
  // done() does not call reject(), so the override that leads here is not entered again.
  done(QDialog::Rejected);
}
