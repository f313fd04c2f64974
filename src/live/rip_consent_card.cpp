/*
 * Builds and paints a consent card that holds no consent itself: it asks given_ whenever it
 * refreshes or paints, and ticking the box calls give. refresh() brings symbol, texts and checkbox
 * in line with the answer, while paintEvent() draws the tinted frame behind them in the same state
 * colour.
 */
#include "live/rip_consent_card.h"

#include "app/fail_color.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "live/live_symbols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

// given is kept and give lives on in the checkbox's connection, so whatever both refer to must
// outlive the card.
RipConsentCard::RipConsentCard(Kind kind, std::function<bool()> given, std::function<void()> give, QWidget* parent)
    : QWidget(parent), kind_(kind), given_(std::move(given)) {
  setObjectName(kind == Kind::recorder ? QStringLiteral("ripConsent") : QStringLiteral("duoConsent"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(9);
  row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  shield_ = new QLabel;
  shield_->setObjectName(QStringLiteral("shield"));
  row->addWidget(shield_, 0, Qt::AlignTop);
  auto* block = new QVBoxLayout;
  block->setSpacing(7);
  text_ = new QLabel;
  text_->setWordWrap(true);
  text_->setFont(pointFont(11));
  agree_ = new QCheckBox;
  agree_->setObjectName(QStringLiteral("agree"));
  agree_->setFont(pointFont(11, QFont::Medium));
  // Only ticking counts; the card has no way to take a consent back. The texts and the box follow
  // at the next refresh().
  connect(agree_, &QCheckBox::toggled, this, [give = std::move(give)](bool on) {
    if (on) give();
  });
  block->addWidget(text_);
  block->addWidget(agree_, 0, Qt::AlignLeft);
  row->addLayout(block, 1);
  keepStyled(*this, [this] { refresh(); });
}

// The one source of the colour for shield, fill and border, so they agree as long as the consent
// does not change between refresh and paint.
QColor RipConsentCard::stateColor() const {
  if (given_()) return themeColor(QStringLiteral("ok"));
  return kind_ == Kind::recorder ? themeColor(QStringLiteral("warn")) : failColor();
}

void RipConsentCard::refresh() {
  const bool given = given_();
  const bool recorder = kind_ == Kind::recorder;
  shield_->setPixmap(liveSymbol(given ? QStringLiteral("checkmark.shield") : QStringLiteral("exclamationmark.shield"),
                               13, stateColor(), devicePixelRatioF()));
  // A pixmap does not tell which symbol it shows; the property keeps the name readable.
  shield_->setProperty("symbol", given ? "checkmark.shield" : "exclamationmark.shield");
  text_->setText(talvenLocalized(recorder ? QStringLiteral("rip_legal") : QStringLiteral("duo_legal")));
  setTextColour(text_, themeColor(QStringLiteral("textDim")));
  agree_->setText(talvenLocalized(recorder ? QStringLiteral("rip_legal_agree") : QStringLiteral("duo_legal_agree")));
  setTextColour(agree_, themeColor(QStringLiteral("textPrimary")));
  // Without the blocker, setChecked(true) would emit toggled and call give again from inside a
  // refresh.
  const QSignalBlocker quiet(agree_);
  agree_->setChecked(given);
  agree_->setVisible(!given);
  update();
}

void RipConsentCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor state = stateColor();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, withOpacity(state, 0.09));
  painter.setPen(QPen(withOpacity(state, kind_ == Kind::recorder ? 0.3 : 0.35), 1));
  painter.drawPath(shape);
}
