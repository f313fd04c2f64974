#pragma once
// The routines of the ZM-1 import: a Zylia ZM-1 or ZM-1S recording is a folder
// of 19 mono files, one per capsule; the file at position i of the window's
// list is capsule i + 1. The capsule table is the built-in array "zylia_zm1";
// listing, snapping and turning are the general array's. The rows, their names,
// the log lines and the preview slot are the ZM-1 import's own. Main thread.
#include "arrays/mic_array.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TALVENPreviewSlot;

struct TALVENZylia {
  static constexpr int capsuleCount = 19;

  // The 19 capsule directions in capsule order.
  static const std::vector<TALVENCapsule>& capsules();
  static int channelCount(const QString& file) { return TALVENMicArray::channelCount(file); }
  static double snapAngle(double angle) { return TALVENMicArray::snapAngle(angle); }
  static double sphereRadius(const QString& worldShape, double worldRadiusM, double sizePct) {
    return TALVENMicArray::sphereRadius(worldShape, worldRadiusM, sizePct);
  }
  // The 19 capsule positions after yaw, pitch and roll (degrees) at the radius (metres).
  static std::vector<TALVENPosition> positions(double yaw, double pitch, double roll, double radius);
  // One row per file of the first 19, named by the capsule's table direction;
  // the rows carry no peaks.
  static std::vector<TLVADMClass> placementRows(const QStringList& files, double yaw, double pitch, double roll,
                                                double radius);
  static void preview(const std::optional<QString>& file);
  static TALVENPreviewSlot& previewPlayer();
};
