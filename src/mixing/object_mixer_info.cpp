#include "mixing/object_mixer_info.h"

#include "app/lang.h"
#include "core/shared_routines.h"
#include "project/edit_track.h"

#include <cmath>

QString objectMixerInfo(const EditTrack& track) {
  const QString dot = QStringLiteral(" \u00B7 ");
  QString text;
  if (track.number >= 1) text = QStringLiteral("#%1 ").arg(track.number);
  text += QString::fromStdString(track.name) + dot;
  text += localized(track.type == "stage" ? QStringLiteral("stage") : QStringLiteral("object")) + dot;
  text += std::isfinite(track.duration) ? QString::fromStdString(formatPaddedMinutesSeconds(track.duration))
                                        : QStringLiteral("--:--");
  // asprintf formats in the C locale whatever the desktop's language.
  text += dot + QString::asprintf("x %.2f  y %.2f  z %.2f", double(track.x), double(track.y), double(track.z));
  text += dot + QString::asprintf("vol %.2f", double(track.volume)) + dot +
          QString::asprintf("spread %.2f", double(track.spread));
  return text;
}
