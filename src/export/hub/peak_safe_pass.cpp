#include "export/hub/peak_safe_pass.h"

#include "analysis/peak_safe.h"
#include "core/folders.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr qint64 kADMProbeBytes = 65536;
// The 24-bit writers put every sample at or past full scale here: a file that
// holds one was clipped.
constexpr float kFullScale24 = 8388607.0f / 8388608.0f;
// The measuring render goes this much lower each time until nothing it writes
// reaches full scale: a mix up to 72 dB over full scale is measured.
constexpr float kMeasureStepDB = -24;
constexpr int kMeasureSteps = 3;

bool reachesFullScale(const std::string& path) { return fileSamplePeak(path) >= kFullScale24; }

}  // namespace

bool holdsADMChunks(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(kADMProbeBytes);
  return head.contains("axml") || head.contains("chna");
}

bool takesPeakSafePass(const QString& path, const QString& nameDetail) {
  return QFileInfo(path).suffix().toLower() == QLatin1String("wav") && nameDetail != QLatin1String("ADM");
}

bool renderWithoutClipping(const std::string& destination, const TALVENGainedRender& render, float ceilingDB) {
  if (!render(destination, 0)) return false;
  if (!reachesFullScale(destination)) return true;
  const std::string probe = talvenTempFolder().toStdString() + "talven_ps_" +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".wav";
  std::optional<float> mixTruePeakDB;
  for (int step = 1; step <= kMeasureSteps && !mixTruePeakDB; ++step) {
    const float gainDB = kMeasureStepDB * static_cast<float>(step);
    if (!render(probe, gainDB)) break;
    if (!reachesFullScale(probe)) mixTruePeakDB = fileTruePeak(probe) - gainDB;
  }
  std::remove(probe.c_str());
  if (!mixTruePeakDB) return true;
  return render(destination, std::min(0.0f, ceilingDB - *mixTruePeakDB));
}
