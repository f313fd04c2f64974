#pragma once
// The state of the stem split tools window: the chosen loudness targets, the
// last measurement of the mix on the active rig (with the mixer gain, so it is
// what the user hears), and a running export of delivery masters. Applying a
// vibe places the stems and drops the measurement. An export asks for a
// folder, takes everything it needs of the project and the mixer now, writes
// on a background thread and ends with a line naming what failed (or the
// count written) and the folder shown when any master was written. Main thread.
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/spatial_loudness_scan.h"
#include "lift/lift_master_export.h"
#include "project/dist_preset.h"

class EditProject;
class ToolJobs;

struct StemSplitToolsServices {
  // The scan of the rows on the active rig; reports on the main thread.
  std::function<void(std::vector<TALVENSpatialScanTrack>, TALVENSpatialScanProgress, TALVENSpatialScanCompletion)>
      scan;
  // 20·log10 of the mixer volume, -120 at or below 0.0001.
  std::function<float()> mixerGainDB;
  // The ADM writer and the read-back of what it wrote (any thread).
  decltype(TLVLiftExportWriters::adm) adm;
  decltype(TLVLiftExportWriters::admChannels) admChannels;
  // A package of the project with every volume times the factor (main thread).
  std::function<bool(const EditProject& project, const QString& path, float factor)> package;
};

class StemSplitToolsModel : public QObject {
  Q_OBJECT
 public:
  // Missing services are the program's own.
  explicit StemSplitToolsModel(EditProject& edit, StemSplitToolsServices services = {}, QObject* parent = nullptr);
  ~StemSplitToolsModel() override;

  const QSet<QString>& loudTargets() const { return loudTargets_; }
  void setLoudTargets(const QSet<QString>& ids);
  std::optional<float> measured() const { return measured_; }
  float measuredTP() const { return measuredTP_; }
  double measureProgress() const { return measureProgress_; }
  std::optional<double> exportProgress() const { return exportProgress_; }
  const QString& exportFile() const { return exportFile_; }
  // The last export's end line; empty before one ended.
  const QString& exportEnd() const { return exportEnd_; }

  void applyVibe(const TALVENDistPreset& preset);
  void measureMix();
  // Asks for the folder, then exports; nothing while an export runs.
  void startExport(const QSet<QString>& targets, const QSet<QString>& formats, float measured);

 Q_SIGNALS:
  void changed();

 private:
  void finishExport(const TLVLiftExportEnd& end);

  EditProject& edit_;
  StemSplitToolsServices services_;
  ToolJobs* jobs_;  // the export
  QSet<QString> loudTargets_{QStringLiteral("atmos")};
  std::optional<float> measured_;
  float measuredTP_ = -120;
  double measureProgress_ = 0;
  std::optional<double> exportProgress_;
  QString exportFile_;
  QString exportEnd_;
  // The current measurement; reports of an older one (or of one a vibe
  // overtook) are dropped.
  uint64_t measureRun_ = 0;
};
