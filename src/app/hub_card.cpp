/*
 * Builds a card from labels laid out inside a button and paints the surface, border and ring
 * itself. The constructor sets up the structure once, while texts and colours come from
 * applyStyle, which can run again for a new theme or language. Focus changes are only announced:
 * the ring appears when a listener calls setRingShown. The header at the end splits structure from
 * styling in the same way.
 */
#include "app/hub_card.h"

#include "app/control_symbol.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardInset = 12;
constexpr int kMinimumHeight = 84;
// The frame is wider than the 15-point symbol centred in it, so titles start at the same place
// whatever the symbol's shape.
constexpr int kSymbolFrame = 22;
constexpr int kCardSymbolSize = 15;

}  // namespace

// The argument has been moved from by the time the body runs, so the body reads content_ alone.
HubCard::HubCard(HubCardContent content, QWidget* parent) : QAbstractButton(parent), content_(std::move(content)) {
  setObjectName(content_.titleKey);
  setEnabled(content_.available);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumHeight(kMinimumHeight);
  setCursor(content_.available ? Qt::PointingHandCursor : Qt::ArrowCursor);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
  column->setSpacing(6);
  column->setAlignment(Qt::AlignTop);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  symbol_ = new QLabel(this);
  symbol_->setFixedSize(kSymbolFrame, kSymbolFrame);
  symbol_->setAlignment(Qt::AlignCenter);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("cardTitle"));
  title_->setFont(pointFont(13, QFont::DemiBold));
  row->addWidget(symbol_, 0, Qt::AlignVCenter);
  row->addWidget(title_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // An available card, or one without a badge key, keeps badge_ null, and the methods that use the
  // badge test for that.
  if (!content_.available && !content_.badgeKey.isEmpty()) {
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("cardBadge"));
    badge_->setFont(monospacedFont(8, QFont::Bold));
    badge_->setContentsMargins(5, 1, 5, 1);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
  }
  column->addLayout(row);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("cardDescription"));
  description_->setFont(pointFont(10));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(description_);
  // Clicks anywhere on the card press it.
  for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Comes last because applyStyle uses the labels made above.
  keepStyled(*this, [this] { applyStyle(); });
}

// Sets every text and colour anew from the keys in content_, so it can be repeated without piling
// up state.
void HubCard::applyStyle() {
  const bool on = content_.available;
  symbol_->setPixmap(controlSymbol(content_.symbol, kCardSymbolSize, themeColor(on ? QStringLiteral("glow") : QStringLiteral("textDim")),
                                   devicePixelRatioF()));
  title_->setText(talvenLocalized(content_.titleKey));
  setTextColour(title_, themeColor(on ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
  description_->setText(talvenLocalized(content_.descriptionKey));
  setTextColour(description_, themeColor(QStringLiteral("textDim")));
  if (badge_) {
    // The text goes in before the style sheet is built, because the corner radius is half the
    // label's size hint, which depends on the text. A hint 14 high gives a radius of 7.
    badge_->setText(talvenLocalized(content_.badgeKey));
    const QColor fill = themeColor(QStringLiteral("textDim"));
    const QColor text = themeColor(QStringLiteral("base"));
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 1px 5px; }")
                              .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb))
                              .arg(badge_->sizeHint().height() / 2));
  }
  // An available card gets an empty tooltip, which clears it.
  setToolTip(on || content_.hintKey.isEmpty() ? QString() : talvenLocalized(content_.hintKey));
  // The title sits in a child label and the button's own text is empty, so assistive tools need
  // the name set here.
  setAccessibleName(title_->text());
  // New texts can change the wrapped height, so the parent layout has to ask for the size again.
  updateGeometry();
}

void HubCard::setRingShown(bool shown) {
  // Spares a repaint when nothing changes.
  if (ring_ == shown) return;
  ring_ = shown;
  update();
}

QString HubCard::titleText() const { return title_->text(); }
QString HubCard::descriptionText() const { return description_->text(); }
QString HubCard::badgeText() const { return badge_ ? badge_->text() : QString(); }
// Asks isHidden rather than isVisible, so the answer holds even before the card's window is shown.
bool HubCard::badgeShown() const { return badge_ && !badge_->isHidden(); }

// The description wraps, so a narrower card needs more height; short texts still get the least
// height.
int HubCard::heightForWidth(int width) const { return std::max(kMinimumHeight, layout()->heightForWidth(width)); }

// The height is worked out for the width returned with it. A layout that asks for 180 is given 240
// and the height its text needs at 240.
QSize HubCard::sizeHint() const {
  const int width = std::max(240, layout()->sizeHint().width());
  return {width, heightForWidth(width)};
}

// Leaves wrapping out of the height; heightForWidth tells the layout the real need for a given
// width.
QSize HubCard::minimumSizeHint() const { return {layout()->minimumSize().width(), kMinimumHeight}; }

void HubCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = content_.available;
  // Inset by the ring's half width, so the ring is drawn whole inside the card.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  painter.fillPath(shape, themeColor(on ? QStringLiteral("surface") : QStringLiteral("base")));
  painter.setPen(QPen(on ? withOpacity(themeColor(QStringLiteral("accent")), 0.45) : themeColor(QStringLiteral("line")), 1));
  painter.drawPath(shape);
  // Drawn after the border on the same outline, so the 2-wide ring covers the 1-wide line.
  if (ring_) {
    painter.setPen(QPen(themeColor(QStringLiteral("glow")), 2));
    painter.drawPath(shape);
  }
}

void HubCard::focusInEvent(QFocusEvent* event) {
  // The base class handles the event first, so listeners hear of the change after the button has
  // dealt with it.
  QAbstractButton::focusInEvent(event);
  Q_EMIT focusChanged(true);
}

void HubCard::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  Q_EMIT focusChanged(false);
}

void HubCard::keyPressEvent(QKeyEvent* event) {
  // Return and Enter press the card as Space does (a disabled card gets no keys).
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  // The keypad's Enter carries KeypadModifier, which is therefore masked out. With Ctrl, Shift or
  // Alt held, the key goes on to the base class.
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Emits clicked just as a mouse press does, so one connection serves both.
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// The header is owned by parent, or by the caller if parent is null.
QWidget* hubHeader(const QString& titleKey, const QString& subtitleKey, const QString& titleRole, int spacing,
                   QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  auto* title = new QLabel(header);
  title->setObjectName(QStringLiteral("hubTitle"));
  title->setFont(letterSpaced(monospacedFont(12, QFont::Medium), 2));
  auto* subtitle = new QLabel(header);
  subtitle->setObjectName(QStringLiteral("hubSubtitle"));
  subtitle->setFont(pointFont(11));
  subtitle->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(subtitle);
  // Captures by copy, since the styling function outlives this call and its reference parameters.
  keepStyled(*header, [=] {
    title->setText(talvenLocalized(titleKey).toUpper());
    setTextColour(title, themeColor(titleRole));
    subtitle->setText(talvenLocalized(subtitleKey));
    setTextColour(subtitle, themeColor(QStringLiteral("textDim")));
  });
  return header;
}
