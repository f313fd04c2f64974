/*
 * Picks the strip's colour by track type; for an object track it comes from the id and number.
 */
#include "timeline/headers/header_paint.h"

#include "app/colors.h"
#include "app/view_styling.h"
#include "project/edit_track.h"

QColor headerStripColour(const EditTrack& track) {
  if (track.type != "spatial_object") return withOpacity(Qt::white, 0.25);
  return objectColor(QString::fromStdString(track.id), static_cast<int>(track.number));
}
