/*
 * Shows a frame while files are dragged over a content widget and takes a dropped package through
 * to the deck. The target is an overlay that watches the content's events through a filter;
 * setOver starts the fade that paintEvent draws. A drop runs from eventFilter through
 * collectDroppedPackages and drop to handleDeckDrop, which asks and finds the crate on the main
 * thread, copies on the pool and returns to the main thread to load. The target may be gone or
 * hold a newer drop by then, so the callbacks check a QPointer and a run token.
 */
#include "dj/deck_drop_target.h"

#include "app/lang.h"
#include "core/dialogs.h"
#include "dj/crate_copy.h"
#include "dj/dj_engine.h"
#include "dj/dj_prefs.h"
#include "dj/setlists.h"
#include "platform/dispatch.h"
#include "platform/thread_checks.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVariantAnimation>

#include <optional>
#include <utility>

namespace {

constexpr double kFrameRadius = 8;
constexpr double kFrameStroke = 2.5;
constexpr double kFrameFillOpacity = 0.1;
constexpr int kFadeMs = 120;

// Any local file counts, not just packages, so dropping a wrong file type is still taken and ends
// in djErrNotTLV instead of being ignored.
bool hasLocalFile(const QMimeData& data) {
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) return true;
  return false;
}

// The load after the copy: the setlist entry, then the engine; only the
// engine's errors sound.
void loadCopy(const QString& copy, const DJDropDone& onDone, DJSlot slot, DJDropServices services) {
  // The active setlist is looked up after the copy, so the entry joins the list active at that
  // moment. It is added before the load and is not taken back here if the load fails.
  if (const std::optional<TLVSetlist> active = services.setlists.active()) services.setlists.addItem(copy, active->id);
  services.engine.load(copy, slot, [onDone](const std::string& errorKey) {
    if (!errorKey.empty()) djDropBeep();
    if (onDone) onDone(errorKey);
  });
}

}  // namespace

// Dropping "a.TLV" with "b.wav" hands on just the first; "b.wav" alone still returns true and
// hands on an empty list.
bool collectDroppedPackages(const QMimeData& data, std::function<void(const QStringList& packages)> completion) {
  if (!hasLocalFile(data)) return false;
  QStringList packages;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix().toLower() == QStringLiteral("tlv"))
      packages << url.toLocalFile();
  // Queued: the question and the load come after the drop has returned to the window system.
  dispatchMain([packages, done = std::move(completion)] { done(packages); });
  return true;
}

// Each ending reports through onDone, if set, except one: a drop that is no longer current stops
// silently.
void handleDeckDrop(const QStringList& packages, DJDropDone onDone, DJSlot slot, DJDropServices services,
                    std::function<bool()> current) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (packages.isEmpty()) {
    if (onDone) onDone(djErrNotTLV);
    return;
  }
  const QString package = packages.front();
  // The question comes last in the condition, so the user sees it only when the guard is on and
  // the deck is playing.
  if (djLoadGuard && services.engine.isPlaying(slot) &&
      !confirmAlert(localized(QStringLiteral("dj_deck_busy")), localized(QStringLiteral("dj_deck_busy_info")),
                    localized(QStringLiteral("dj_load_anyway")))) {
    if (onDone) onDone("");
    return;
  }
  // Settled before leaving the main thread, where this lookup belongs; crateCopyInto may run on
  // any thread.
  const std::optional<QString> crate = crateFolderForCopy();
  if (!crate) {
    if (onDone) onDone(djErrCopy);
    return;
  }
  // A large package takes seconds to copy: the window keeps drawing meanwhile.
  dispatchGlobal([package, folder = *crate, done = std::move(onDone), slot, services,
                  isCurrent = std::move(current)]() mutable {
    // The captured services hold references, so the engine and the setlist store must outlive a
    // copy in progress.
    std::optional<QString> copy = crateCopyInto(package, folder);
    dispatchMain([copy = std::move(copy), done = std::move(done), slot, services, isCurrent = std::move(isCurrent)] {
      // Tested before the copy's result, so an outdated drop neither loads nor reports an error. A
      // finished copy stays in the crate.
      if (isCurrent && !isCurrent()) return;
      if (!copy) {
        if (done) done(djErrCopy);
        return;
      }
      loadCopy(*copy, done, slot, services);
    });
  });
}

DJDropTarget::DJDropTarget(QWidget* content, DJSlot slot, QColor tint, DJDropDone onDone,
                           DJDropServices services)
    : QWidget(content),
      content_(content),
      slot_(slot),
      tint_(tint),
      onDone_(std::move(onDone)),
      services_(services),
      fade_(new QVariantAnimation(this)) {
  // The overlay covers the content, so mouse events must pass through it to the controls below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(content->rect());
  content->setAcceptDrops(true);
  content->installEventFilter(this);
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  // QEasingCurve needs the last point to be (1, 1), the end of the animation.
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  fade_->setEasingCurve(easeOut);
  fade_->setDuration(kFadeMs);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.toDouble();
    update();
  });
  raise();
}

QColor DJDropTarget::frameTint() const { return services_.engine.isPlaying(slot_) ? QColor(Qt::red) : tint_; }

// Starts from the opacity now shown: leaving at 0.4 fades from 0.4 to 0 without a jump. An
// unchanged state returns early, so the fade does not restart.
void DJDropTarget::setOver(bool over) {
  if (over_ == over) return;
  over_ = over;
  fade_->stop();
  fade_->setStartValue(shown_);
  fade_->setEndValue(over ? 1.0 : 0.0);
  fade_->start();
  Q_EMIT overChanged();
}

// A first drop takes token 1, a second token 2; when the first one's copy returns, 1 no longer
// matches and it stops.
void DJDropTarget::drop(const QStringList& packages) {
  const uint64_t token = ++runToken_;
  const QPointer<DJDropTarget> self(this);
  handleDeckDrop(
      packages,
      [self, done = onDone_](const std::string& errorKey) {
        if (self && done) done(errorKey);
      },
      slot_, services_, [self, token] { return self && self->runToken_ == token; });
}

// Returning true keeps the event from the content; a resize returns false so that the content
// still handles it.
bool DJDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != content_) return false;
  switch (event->type()) {
    case QEvent::Resize:
      setGeometry(content_->rect());
      raise();
      return false;
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      if (!enter->mimeData() || !hasLocalFile(*enter->mimeData())) return false;
      enter->acceptProposedAction();
      setOver(true);
      return true;
    }
    case QEvent::DragMove:
      // Only a drag accepted on entry is followed; others are left to the content.
      if (!over_) return false;
      static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
      return true;
    case QEvent::DragLeave:
      setOver(false);
      return true;
    case QEvent::Drop: {
      auto* dropped = static_cast<QDropEvent*>(event);
      setOver(false);
      // The completion runs after this handler has returned, when the target may already be
      // destroyed.
      const QPointer<DJDropTarget> self(this);
      const bool accepted =
          dropped->mimeData() && collectDroppedPackages(*dropped->mimeData(), [self](const QStringList& packages) {
            if (self) self->drop(packages);
          });
      if (accepted)
        dropped->acceptProposedAction();
      else
        dropped->ignore();
      return true;
    }
    default:
      return false;
  }
}

void DJDropTarget::paintEvent(QPaintEvent*) {
  // Qt draws a pen of width 0 as a thin line, so a fully faded frame has to be skipped.
  if (shown_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tint = frameTint();
  const double stroke = kFrameStroke * shown_;
  // The pen is centred on the path, so the inset is half its width: 1.25 for the full 2.5. This
  // keeps the outer edge within the widget.
  const QRectF frame = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  QPainterPath path;
  path.addRoundedRect(frame, kFrameRadius, kFrameRadius);
  QColor fill = tint;
  fill.setAlphaF(static_cast<float>(kFrameFillOpacity * shown_));
  painter.fillPath(path, fill);
  painter.setPen(QPen(tint, stroke));
  painter.drawPath(path);
}
