#pragma once
// The loudness check window's state: the batch of files in the order added
// (each once), the chosen delivery target, and the measuring chain's status
// line and progress. Every added file starts a chain at its row, and
// "remeasure" one at the first row; a chain measures the rows not yet measured
// one file at a time on the background pool, from its row to the end of the
// list. Chains are not coordinated: a result is taken only while its row still
// holds the same file at the same place, and a chain that outlives the model
// ends unseen. The verdicts follow the chosen target at once, without
// measuring again. The JSON report of the measured rows goes where the save
// panel says. Every change is published through `changed`. Main thread only,
// except the measuring function.
#include "analysis/file_loudness.h"
#include "core/audio_convert.h"
#include "tools/checks/loudness_check_rules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one file measures: the probe, the loudness and the true peak.
struct LoudnessMeasurement {
  std::optional<AudioFileInfo> probe;
  TALVENLoudnessResult loudness;
  float truePeak = -144;
};
// The program's measurement: audioFileInfo, measureFileLoudness, fileTruePeak. Any thread.
LoudnessMeasurement measureCheckFile(const std::string& path);
using LoudnessMeasurer = std::function<LoudnessMeasurement(const std::string& path)>;

class LoudnessCheckModel : public QObject {
  Q_OBJECT
 public:
  explicit LoudnessCheckModel(QObject* parent = nullptr, LoudnessMeasurer measure = measureCheckFile);

  const std::vector<TALVENCheckRow>& rows() const { return rows_; }
  const std::string& target() const { return target_; }
  TALVENLoudnessTarget chosenTarget() const { return chosenLoudnessTarget(target_); }
  const QString& busy() const { return busy_; }  // empty: idle
  double prog() const { return prog_; }
  // "tool_report_failed" as text after a report that could not be written; else empty.
  const QString& warning() const { return warning_; }

  // A file not listed yet with one of the extensions becomes a row and is
  // measured; another extension is refused with a log line.
  void addFile(const std::string& path);
  void setTarget(const std::string& id);
  // Every row pending again (its old values kept until overwritten), then a chain from the first row.
  void remeasureAll();
  // No rows; a running chain's status stays until the chain ends.
  void clearRows();
  void removeRow(const QUuid& id);
  // The save panel, then the report of the measured rows, logged once written.
  void exportJSON();

 Q_SIGNALS:
  void changed();

 private:
  void measureNext(int index);
  void applyMeasurement(const std::string& path, const LoudnessMeasurement& measured);

  LoudnessMeasurer measure_;
  std::vector<TALVENCheckRow> rows_;
  std::string target_ = "youtube";
  // Non-empty while the one measuring run walks the rows, one file after
  // another; files added meanwhile join it instead of starting a second run.
  QString busy_;
  double prog_ = 0;
  QString warning_;
};
