/*
 * Polls the output condition and shows a chip while there is something to warn about. The timer
 * and a change of language both lead to refresh, the one place that changes text_; size, painting,
 * tooltip and visibility all follow from that text.
 */
#include "app/warning_chip.h"

#include "app/chip_painting.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"

#include <QPainter>

namespace {
// Often enough to follow a device or rig change, rarely enough to cost nothing.
constexpr int kReadIntervalMs = 1000;
}  // namespace

QString outputWarningText(const TALVENOutputCondition& condition) {
  // A missing server comes first: when both conditions hold, the channel counts are not mentioned.
  if (condition.noAudioServer) return talvenLocalized(QStringLiteral("output_warn_no_server"));
  if (condition.rigWiderThanDevice())
    return talvenLocalizedFormat(QStringLiteral("output_warn_rig_wider"),
                                 {qlonglong(condition.rigSpeakers), qlonglong(condition.deviceChannels)});
  return {};
}

TALVENWarningChip::TALVENWarningChip(std::function<TALVENOutputCondition()> read, QWidget* parent)
    : QWidget(parent), read_(std::move(read)) {
  setObjectName(QStringLiteral("outputWarningChip"));
  setFont(pointFont(12));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Hidden by hand, because refresh returns early while the text stays empty and would not hide
  // it.
  setVisible(false);
  timer_.setInterval(kReadIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TALVENWarningChip::refresh);
  if (read_) timer_.start();
  // This also runs refresh at once, so the first reading does not wait for the timer.
  followLanguage(*this, [this] { refresh(); });
}

void TALVENWarningChip::refresh() {
  const QString text = read_ ? outputWarningText(read_()) : QString();
  // Most readings bring no change; stopping here spares a new layout and a signal every second.
  if (text == text_) return;
  text_ = text;
  setToolTip(text_);
  updateGeometry();
  update();
  setVisible(!text_.isEmpty());
  // Emitted last, so that a listener finds the new text, size hint and visibility in place.
  Q_EMIT changed();
}

QSize TALVENWarningChip::sizeHint() const { return chipSize(font(), text_); }

void TALVENWarningChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintChip(painter, rect(), text_);
}
