#pragma once
// A warning about the output, shown in the main window and the floating
// transport: no audio server answers (nothing is heard), or the rig has more
// speakers than the output device has channels (a binaural fold is heard). An
// orange capsule like the error chip, hidden while the output needs no
// warning. It reads the output's condition once a second and at every change
// of language. Main thread only.
#include "mixer/output_engine.h"

#include <QTimer>
#include <QWidget>
#include <functional>

// The warning for the condition in the language of the moment; empty for none.
QString outputWarningText(const TALVENOutputCondition& condition);

class TALVENWarningChip : public QWidget {
  Q_OBJECT
 public:
  // An empty `read` leaves the chip hidden.
  explicit TALVENWarningChip(std::function<TALVENOutputCondition()> read, QWidget* parent = nullptr);

  // Reads the condition again and shows, hides or retexts the chip.
  void refresh();
  QString text() const { return text_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  // Shown, hidden or a new text: the holder may make room for it.
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<TALVENOutputCondition()> read_;
  QString text_;
  QTimer timer_;
};
