#pragma once
// Follows the horizontal scroll position of a scroll bar and applies scroll
// requests to it. Every change of the bar's value is reported at once as an
// offset (the negative of the position); a request is clamped to the bar's
// range, applied and acknowledged on the next event-loop turn, followed by a
// check that reports the offset when it moved by more than half a point since
// the last check (the first check always reports). Main thread only.
#include <QObject>
#include <QPointer>
#include <functional>
#include <limits>
#include <optional>

class QScrollBar;

class TLScrollReader : public QObject {
  Q_OBJECT
 public:
  // onScrolled: a request was applied. onScroll: the new offset.
  TLScrollReader(QScrollBar* bar, std::function<void()> onScrolled, std::function<void(double)> onScroll,
                 QObject* parent = nullptr);

  // Queues the request, when there is one, and the offset check.
  void update(std::optional<double> scrollToX);

 private:
  void scrollTo(double x);
  void reportOffset();

  QPointer<QScrollBar> bar_;
  std::function<void()> onScrolled_;
  std::function<void(double)> onScroll_;
  double last_ = std::numeric_limits<double>::max();
};
