#pragma once
// The target panel: measure the mix, see how far it is from each delivery target,
// choose targets and export formats, start the export. The host owns the
// selection, the measurement and the two actions; the panel owns the format
// switches. Main thread.
#include <QColor>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class TALVENLoudnessTargetView : public QWidget {
  Q_OBJECT

 public:
  using MeasureAction = std::function<void()>;
  // (selected target ids, measured loudness in LUFS, format keys "adm" and/or "tlv")
  using ExportAction = std::function<void(const QSet<QString>&, float, const QSet<QString>&)>;

  // Without an export action the panel has no export section.
  explicit TALVENLoudnessTargetView(MeasureAction onMeasure = {}, ExportAction onExport = {},
                                    QWidget* parent = nullptr);

  // The host's selection; a click on a target row toggles it and reports the new set.
  QSet<QString> selected() const { return selected_; }
  void setSelected(const QSet<QString>& ids);
  // The measured loudness, none until measured.
  std::optional<float> measured() const { return measured_; }
  void setMeasured(std::optional<float> lufs);
  // Progress of a running measurement, 0 to 1; above 0 counts as running.
  double measureProgress() const { return measureProgress_; }
  void setMeasureProgress(double progress);

  bool admFormatOn() const;
  bool tlvFormatOn() const;

  // Colour of a row's distance to its target (target − measured, dB): green within
  // 0.1 dB, orange when the mix must get louder, cyan when it must get quieter.
  static QColor differenceColor(float differenceDB);

 Q_SIGNALS:
  void selectedChanged(const QSet<QString>& ids);

 private:
  struct Row {
    QPushButton* button = nullptr;
    QLabel* check = nullptr;
    QLabel* difference = nullptr;
  };

  void toggle(const QString& id);
  void refresh();
  void runExport();

  MeasureAction onMeasure_;
  ExportAction onExport_;
  QSet<QString> selected_;
  std::optional<float> measured_;
  double measureProgress_ = 0;

  QPushButton* measureButton_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QLabel* notMeasuredLabel_ = nullptr;
  QLabel* measuredLabel_ = nullptr;
  QLabel* measuredCheck_ = nullptr;
  std::vector<Row> rows_;
  QCheckBox* admCheck_ = nullptr;
  QCheckBox* tlvCheck_ = nullptr;
  QLabel* measureFirstLabel_ = nullptr;
  QPushButton* exportButton_ = nullptr;
};
