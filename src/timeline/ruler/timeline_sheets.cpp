/*
 * Keeps the sheets on screen in step with two flags of the panel's model: each change signal runs
 * a slot that reads its flag afresh and shows a new sheet or closes the present one, so a repeated
 * signal changes nothing.
 */
#include "timeline/ruler/timeline_sheets.h"

#include "timeline/panel/timeline_panel_model.h"
#include "timeline/ruler/colour_sheet.h"
#include "timeline/ruler/marker_sheet.h"

#include <QWidget>

TimelineSheets::TimelineSheets(TimelinePanelModel& model, QWidget* panel)
    : QObject(panel), model_(model), panel_(panel) {
  connect(&model_, &TimelinePanelModel::showMarkerSheetChanged, this, &TimelineSheets::presentMarkerSheet);
  connect(&model_, &TimelinePanelModel::showColorChanged, this, &TimelineSheets::presentColourSheet);
}

TimelineMarkerSheet* TimelineSheets::markerSheet() const { return markerSheet_; }

TimelineColorSheet* TimelineSheets::colourSheet() const { return colourSheet_; }

void TimelineSheets::presentMarkerSheet() {
  if (!model_.showMarkerSheet()) {
    // A closing sheet lingers until deleted; the next request gets a new one.
    if (TimelineMarkerSheet* sheet = markerSheet_.data()) {
      // The pointer is let go before close(), so the getter reports null at once and a request
      // arriving while the old sheet closes is not mistaken for one already served.
      markerSheet_ = nullptr;
      sheet->close();
    }
    return;
  }
  if (markerSheet_) return;
  markerSheet_ = new TimelineMarkerSheet(model_, panel_);
  markerSheet_->setAttribute(Qt::WA_DeleteOnClose);
  markerSheet_->show();
}

void TimelineSheets::presentColourSheet() {
  if (!model_.showColor()) {
    if (TimelineColorSheet* sheet = colourSheet_.data()) {
      colourSheet_ = nullptr;
      sheet->close();
    }
    return;
  }
  if (colourSheet_) return;
  colourSheet_ = new TimelineColorSheet(model_, panel_);
  colourSheet_->setAttribute(Qt::WA_DeleteOnClose);
  colourSheet_->show();
}
