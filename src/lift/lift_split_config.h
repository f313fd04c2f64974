#pragma once
// The split mode the lift split window works in: "lr" (left/right), "ms"
// (mid/side) or "lrms" (both). One instance for the process, so the last mode
// chosen in the window or set by the lift hub holds across openings; whoever
// opens the window sets the mode first. Main thread only.
#include <QObject>
#include <QString>

class LiftSplitConfig : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)

 public:
  static LiftSplitConfig& shared();

  const QString& mode() const { return mode_; }
  void setMode(const QString& mode);

 Q_SIGNALS:
  void modeChanged();

 private:
  QString mode_ = QStringLiteral("lr");
};
