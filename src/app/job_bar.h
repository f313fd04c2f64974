#pragma once
// The status strip of a running background job: its status text, percentage
// and remaining time, a progress bar and a cancel button that stops the job
// through the shared cancel flag. The caller owns the job and hands its state
// in; with an empty status text the bar is hidden and takes no space. Main
// thread only.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QShortcut;
class QToolButton;

class TALVENJobBar : public QWidget {
  Q_OBJECT
 public:
  explicit TALVENJobBar(QWidget* parent = nullptr);

  // busy: the job's status text (empty: no job); prog: progress fraction;
  // eta: ready-made remaining-time text (may be empty). A new status text
  // takes the button's state from the shared cancel flag.
  void setJob(const QString& busy, double prog, const QString& eta);

  // The cancel action (the button and Escape while the button is enabled).
  void requestCancel();

  // "37%", "37% · 0:42": the percentage is the fraction × 100 cut toward zero,
  // not clamped; a fraction that is not finite shows "0%".
  static QString progressText(double prog, const QString& eta);

 private:
  void applyPressed();
  void applyTheme();

  QString busy_;
  bool pressed_ = false;
  QLabel* status_;
  QLabel* progress_;
  QToolButton* cancel_;
  QShortcut* escape_;
  QProgressBar* bar_;
};
