#pragma once
// The floating transport window's content: a title strip with its close
// button, the transport row (six buttons, the time display that moves the
// window, the peak meter), the scrub bar and the status row. It keeps no state
// of its own: a 1/30 s timer reads the mixer and the process-wide values again.
// The buttons call the mixer and the engine directly. Main thread only.
#include "transport/transport_services.h"

#include <QTimer>
#include <QWidget>
#include <array>

class QLabel;
class TALVENPrefs;
class TALVENWarningChip;
class ThemeManager;
class TransportButton;
class TransportPeakMeter;
class TransportScrubBar;
class TransportStatusControls;
class TransportTimeDisplay;

class TransportWindow : public QWidget {
  Q_OBJECT
 public:
  TransportWindow(ThemeManager& themes, TALVENPrefs& prefs, TransportServices services, QWidget* parent = nullptr);

  // One redraw step: reads the mixer and the shared values and shows them.
  void refresh();

  enum Button { load, toStart, playPause, stop, loop, motion };
  TransportButton* button(Button which) const { return buttons_[which]; }
  TransportTimeDisplay* timeDisplay() const { return time_; }
  TransportPeakMeter* peakMeter() const { return meter_; }
  TransportScrubBar* scrubBar() const { return scrub_; }
  TransportStatusControls& status() const { return *status_; }
  QLabel* currentTimeText() const { return current_; }
  QLabel* endTimeText() const { return end_; }
  QWidget* closeButton() const { return close_; }
  TALVENWarningChip* outputWarningChip() const { return warning_; }

 protected:
  // The window is not moved by its background; only the time display moves it.
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildTitleStrip();
  QWidget* buildTransportRow();
  void playPauseClicked();
  void fitWarning();
  void applyTheme();

  ThemeManager& themes_;
  TransportServices services_;
  std::array<TransportButton*, 6> buttons_{};
  TransportTimeDisplay* time_ = nullptr;
  TransportPeakMeter* meter_ = nullptr;
  TransportScrubBar* scrub_ = nullptr;
  TransportStatusControls* status_ = nullptr;
  QLabel* current_ = nullptr;
  QLabel* end_ = nullptr;
  QWidget* close_ = nullptr;
  TALVENWarningChip* warning_ = nullptr;
  QWidget* strip_ = nullptr;
  bool shownPlaying_ = false;  // the playing flag read at the last redraw
  QTimer timer_;
};
