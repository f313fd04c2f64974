/*
 * Turns movement of the bar into negative offsets for one callback, and queued requests into bar
 * positions acknowledged through the other.
 */
#include "timeline/panel/scroll_reader.h"

#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

TLScrollReader::TLScrollReader(QScrollBar* bar, std::function<void()> onScrolled, std::function<void(double)> onScroll,
                               QObject* parent)
    : QObject(parent), bar_(bar), onScrolled_(std::move(onScrolled)), onScroll_(std::move(onScroll)) {
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) { onScroll_(-static_cast<double>(value)); });
}

void TLScrollReader::update(std::optional<double> scrollToX) {
  // Queued ahead of the check, so that the check reads the position the request left.
  if (scrollToX) QTimer::singleShot(0, this, [this, x = *scrollToX] { scrollTo(x); });
  QTimer::singleShot(0, this, [this] { reportOffset(); });
}

void TLScrollReader::scrollTo(double x) {
  if (!bar_) return;
  // Below 0 (or not a number) scrolls to the start, past the end as far as the bar goes.
  const double wanted = std::isnan(x) ? 0 : std::max(x, 0.0);
  // With a maximum of 500, 730.4 gives 500 and 120.6 gives 121.
  bar_->setValue(static_cast<int>(std::lround(std::min(wanted, static_cast<double>(bar_->maximum())))));
  onScrolled_();
}

void TLScrollReader::reportOffset() {
  if (!bar_) return;
  const double offset = -static_cast<double>(bar_->value());
  // last_ moves only here, so an offset already sent by valueChanged can be sent again.
  if (std::abs(offset - last_) > 0.5) {
    last_ = offset;
    onScroll_(offset);
  }
}
