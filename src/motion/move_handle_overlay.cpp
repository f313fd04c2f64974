/*
 * Draws the hint bubble and the live coordinates of a running pick and keeps the two buttons
 * beside the handle. The pick object holds all the state: its four change signals and a resize of
 * the host lead to follow(), which places everything anew and asks for a repaint, and paintEvent()
 * reads the pick again. Clicks and keys go straight back to the pick as cancel or accept. The
 * buttons are placed in the host's coordinates, which match the overlay's own because it covers
 * the host from its origin.
 */
#include "motion/move_handle_overlay.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/number_text.h"
#include "motion/move_target.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace {

constexpr int kButton = 22, kHandleSpacing = 6;
// From the handle's screen point to the top-left corner of the cancel button: 22 to the right and
// 30 up, so the buttons do not cover the handle.
constexpr QPoint kGroupOffset{22, -30};

enum class Glyph { xmark, checkmark };

// A round 22 × 22 button with a drawn glyph; its colours are theme roles.
class RoundGlyphButton : public QAbstractButton {
 public:
  RoundGlyphButton(Glyph glyph, QString fill, QString outline, QString foreground, QWidget* parent)
      : QAbstractButton(parent), glyph_(glyph), fill_(std::move(fill)), outline_(std::move(outline)),
        foreground_(std::move(foreground)) {
    setFixedSize(kButton, kButton);
    setCursor(Qt::PointingHandCursor);
    // Clicking a button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-wide outline, which is centred on the circle's edge,
    // inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(themeColor(fill_));
    // An empty outline role means no border; the accept button is made that way.
    p.setPen(outline_.isEmpty() ? QPen(Qt::NoPen) : QPen(themeColor(outline_), 1));
    p.drawEllipse(circle);
    // The glyph of an 11-point bold symbol: a stroke of about two points.
    p.setPen(QPen(themeColor(foreground_), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = circle.center();
    if (glyph_ == Glyph::xmark) {
      p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
      p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
    } else {
      const QPointF tick[] = {c + QPointF(-4, 0.5), c + QPointF(-1.2, 3.3), c + QPointF(4, -3)};
      p.drawPolyline(tick, 3);
    }
  }

 private:
  Glyph glyph_;
  QString fill_, outline_, foreground_;
};

// The crosshair "scope" symbol at 11 points, centred in `box`.
void drawScope(QPainter& p, const QRectF& box) {
  const QPointF c = box.center();
  p.drawEllipse(c, 4.5, 4.5);
  p.drawLine(c + QPointF(0, -6.5), c + QPointF(0, -2.5));
  p.drawLine(c + QPointF(0, 2.5), c + QPointF(0, 6.5));
  p.drawLine(c + QPointF(-6.5, 0), c + QPointF(-2.5, 0));
  p.drawLine(c + QPointF(2.5, 0), c + QPointF(6.5, 0));
}

}  // namespace

QString moveTargetCoordinatesText(float x, float y, float z) {
  return QString::fromStdString(formatC("%.2f  %.2f  %.2f", double(x), double(y), double(z)));
}

TALVENMoveHandleOverlay::TALVENMoveHandleOverlay(TALVENMoveTarget& target, QWidget* host)
    : QWidget(host), target_(target),
      cancel_(new RoundGlyphButton(Glyph::xmark, QStringLiteral("surface2"), QStringLiteral("line"),
                                   QStringLiteral("textPrimary"), host)),
      accept_(new RoundGlyphButton(Glyph::checkmark, QStringLiteral("ok"), {}, QStringLiteral("base"), host)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The keys act at once (a button's own shortcut would first animate a click),
  // and only while their button shows.
  connect(new QShortcut(Qt::Key_Escape, cancel_), &QShortcut::activated, &target_, &TALVENMoveTarget::cancel);
  connect(new QShortcut(Qt::Key_Return, accept_), &QShortcut::activated, &target_, &TALVENMoveTarget::accept);
  connect(cancel_, &QAbstractButton::clicked, &target_, &TALVENMoveTarget::cancel);
  connect(accept_, &QAbstractButton::clicked, &target_, &TALVENMoveTarget::accept);
  // One loop can connect all four because the signals share a signature without arguments. A
  // signal with a parameter would need its own connect.
  for (auto signal : {&TALVENMoveTarget::activeChanged, &TALVENMoveTarget::posChanged,
                      &TALVENMoveTarget::titleChanged, &TALVENMoveTarget::screenChanged})
    connect(&target_, signal, this, &TALVENMoveHandleOverlay::follow);
  // The overlay sits in no layout here, so it has to watch the host to learn of a new size.
  host->installEventFilter(this);
  keepStyled(*this, [this] {
    cancel_->setToolTip(localized(QStringLiteral("move_cancel")));
    accept_->setToolTip(localized(QStringLiteral("move_accept")));
    cancel_->update();
    accept_->update();
  });
  // A pick may already be running when the overlay is built, so the first state is read here and
  // not awaited from a signal.
  follow();
}

// Measures the text with the font that paintEvent() draws it in; the two must stay the same or the
// box no longer fits. The padding is 5 left and right and 2 above and below. With the handle at
// (100, 100) the button group starts at (122, 70) and this box at (122, 98), which is 22 + 6
// lower.
QRect TALVENMoveHandleOverlay::coordinatesRect() const {
  const TALVENPosition pos = target_.pos();
  const QFontMetrics metrics(monospacedFont(11));
  const QSize text = metrics.size(Qt::TextSingleLine, moveTargetCoordinatesText(pos.x, pos.y, pos.z));
  const QPoint group = target_.screen().toPoint() + kGroupOffset;
  return {group + QPoint(0, kButton + kHandleSpacing), text + QSize(2 * 5, 2 * 2)};
}

bool TALVENMoveHandleOverlay::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class returns false, so the host still handles its own
  // resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) follow();
  return QWidget::eventFilter(watched, event);
}

void TALVENMoveHandleOverlay::follow() {
  setGeometry(parentWidget()->rect());
  const bool shown = target_.active();
  const QPoint group = target_.screen().toPoint() + kGroupOffset;
  cancel_->move(group);
  accept_->move(group + QPoint(kButton + kHandleSpacing, 0));
  cancel_->setVisible(shown);
  accept_->setVisible(shown);
  // The order matters: the overlay goes above the 3D view first, then the buttons above the
  // overlay. Raised last, the overlay would paint over them.
  raise();
  cancel_->raise();
  accept_->raise();
  update();
}

void TALVENMoveHandleOverlay::paintEvent(QPaintEvent*) {
  if (!target_.active()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // The hint bubble, 10 from the top-left corner.
  const QFont titleFont = pointFont(12, QFont::Medium), hintFont = pointFont(11);
  const QString hint = localized(QStringLiteral("move_hint"));
  const int icon = 13;
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(target_.title());
  const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(hint);
  const int rowHeight = std::max(QFontMetrics(titleFont).height(), icon);
  // The width adds up the same pieces, in the same order, that x steps through below, so a changed
  // gap must be changed in both. A title 60 wide and a hint 100 wide give 10 + 13 + 6 + 60 + 6 +
  // 100 + 10 = 205.
  const QRect bubble(10, 10, 10 + icon + kHandleSpacing + titleWidth + kHandleSpacing + hintWidth + 10, 6 + rowHeight + 6);
  QPainterPath bubblePath;
  bubblePath.addRoundedRect(bubble, 5, 5);
  p.fillPath(bubblePath, withOpacity(themeColor(QStringLiteral("surface")), 0.9));
  const QColor accent = themeColor(QStringLiteral("accent"));
  int x = bubble.left() + 10;
  const int top = bubble.top() + 6;
  p.setPen(QPen(accent, 1.3));
  drawScope(p, QRectF(x, top + (rowHeight - icon) / 2.0, icon, icon));
  x += icon + kHandleSpacing;
  p.setFont(titleFont);
  p.drawText(QRect(x, top, titleWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, target_.title());
  x += titleWidth + kHandleSpacing;
  p.setFont(hintFont);
  p.setPen(themeColor(QStringLiteral("textDim")));
  p.drawText(QRect(x, top, hintWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, hint);

  // The live coordinates under the buttons.
  const QRect coordinates = coordinatesRect();
  QPainterPath coordinatesPath;
  coordinatesPath.addRoundedRect(coordinates, 3, 3);
  p.fillPath(coordinatesPath, withOpacity(themeColor(QStringLiteral("surface")), 0.85));
  p.setFont(monospacedFont(11));
  p.setPen(themeColor(QStringLiteral("textPrimary")));
  const TALVENPosition pos = target_.pos();
  p.drawText(coordinates, Qt::AlignCenter, moveTargetCoordinatesText(pos.x, pos.y, pos.z));
}
