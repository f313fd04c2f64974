#pragma once
// What covers the main window while the editing project opens: black at 60 %
// over everything, and a card with the phase of the open, a progress bar and
// the percentage. It shows exactly while the project is loading and lies above
// every other part of the window, whose full size it takes. Main thread.
#include <QWidget>

class EditProject;
class QLabel;
class QProgressBar;

// The integer part of progress × 100, a space and "%": 0.426 gives "42 %".
QString loadPercentText(double progress);

class LoadingOverlay : public QWidget {
  Q_OBJECT
 public:
  // parent: the window's root view, which the overlay covers.
  LoadingOverlay(EditProject& edit, QWidget* parent);

  // The card's texts and bar, and whether the overlay shows.
  void showProgress(bool loading, const QString& phaseKey, double progress);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  EditProject& edit_;
  QWidget* card_;
  QLabel* phase_;
  QProgressBar* bar_;
  QLabel* percent_;
};
