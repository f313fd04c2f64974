/*
 * Lays out the opening page as one column of labels and runs a hover transition on the claim. The
 * claim's Enter and Leave reach eventFilter, which picks the next angle and calls setShowAngle;
 * that starts reveal_, and each of its values passes through setReveal to fade, show and move the
 * card and tint the claim. revealed_ holds the state the transition has reached, so a change of
 * theme or language in the middle of it redraws card and claim at the same stage.
 */
#include "app/welcome_view.h"

#include "app/lang.h"
#include "app/logo_image.h"
#include "app/maker_addresses.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "app/welcome_angle_card.h"
#include "app/year_range.h"
#include "core/localized_text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kWelcomeLogoSize = 112;
constexpr int kSublineMaxWidth = 420;
constexpr int kTrademarkMaxWidth = 460;
// The card hangs from the claim's top edge, this far down, over the subline.
constexpr int kCardDrop = 52;

QLabel* welcomeLabel(QWidget* parent, const QFont& font, bool wrapped = false) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(wrapped);
  return label;
}

// A text that wraps within a width: as wide as its longest line up to that
// width, so it stays centred, and as high as its lines (a column layout would
// otherwise give the label the height of one line).
void setWrappedText(QLabel* label, const QString& text, int maxWidth) {
  label->setText(text);
  // A text 300 pixels long gets a label 301 wide and stays on one line; one 900 long gets
  // maxWidth, and heightForWidth then returns the height of its wrapped lines.
  const int width = std::min(maxWidth, label->fontMetrics().horizontalAdvance(text) + 1);
  label->setFixedSize(width, label->heightForWidth(width));
}

// Mixes each channel linearly, alpha included: red 0.2 towards 1.0 at t = 0.25 gives 0.2 + 0.25 *
// 0.8 = 0.4. A t at or beyond either end returns that end's colour unchanged, which also keeps the
// channels within the range fromRgbF accepts.
QColor blend(const QColor& from, const QColor& to, qreal t) {
  if (t <= 0) return from;
  if (t >= 1) return to;
  const auto mix = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

}  // namespace

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent) {
  greeting_ = welcomeLabel(this, letterSpaced(monospacedFont(12, QFont::Medium), 4));
  logo_ = new QLabel(this);
  logo_->setFixedSize(kWelcomeLogoSize, kWelcomeLogoSize);
  logo_->setPixmap(talvenLogoPixmap(kWelcomeLogoSize, qApp->devicePixelRatio()));
  name_ = welcomeLabel(this, pointFont(22, QFont::DemiBold));
  name_->setText(QStringLiteral("talven Studio"));
  description_ = welcomeLabel(this, letterSpaced(monospacedFont(12, QFont::Medium), 2));
  claim_ = welcomeLabel(this, pointFont(34, QFont::DemiBold));
  // The claim is a plain QLabel, so its hover and geometry events are caught here instead of in a
  // subclass.
  claim_->installEventFilter(this);
  subline_ = welcomeLabel(this, pointFont(14), true);
  rights_ = welcomeLabel(this, pointFont(11));
  trademark_ = welcomeLabel(this, pointFont(9), true);
  homeLabel_ = welcomeLabel(this, pointFont(11));
  homeLink_ = welcomeLabel(this, pointFont(11, QFont::DemiBold));
  homeLink_->setOpenExternalLinks(true);
  homeLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 22);
  column->setSpacing(0);
  // This stretch and the equal one after the claim block share the spare height, which centres the
  // group above the footer and keeps the footer at the bottom.
  column->addStretch(1);
  column->addWidget(greeting_, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(logo_, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(name_, 0, Qt::AlignHCenter);
  column->addSpacing(6);
  column->addWidget(description_, 0, Qt::AlignHCenter);
  column->addSpacing(34);
  auto* claimBlock = new QVBoxLayout;
  claimBlock->setSpacing(8);
  claimBlock->addWidget(claim_, 0, Qt::AlignHCenter);
  claimBlock->addWidget(subline_, 0, Qt::AlignHCenter);
  column->addLayout(claimBlock);
  column->addStretch(1);
  auto* footer = new QVBoxLayout;
  footer->setSpacing(8);
  footer->addWidget(rights_, 0, Qt::AlignHCenter);
  footer->addWidget(trademark_, 0, Qt::AlignHCenter);
  auto* webRow = new QHBoxLayout;
  webRow->setSpacing(5);
  webRow->addStretch(1);
  webRow->addWidget(homeLabel_);
  webRow->addWidget(homeLink_);
  webRow->addStretch(1);
  footer->addLayout(webRow);
  column->addLayout(footer);

  // Created last and raised: the card floats above the subline it covers.
  card_ = new WelcomeAngleCard(this);
  // The card belongs to no layout: placeCard alone positions it, and setReveal shows it once the
  // reveal rises above 0.
  card_->hide();
  card_->raise();

  reveal_.setDuration(kRevealMs);
  // Ease-out as the cubic Bézier (0, 0) (0.58, 1) (1, 1).
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  reveal_.setEasingCurve(easeOut);
  connect(&reveal_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setReveal(v.toReal()); });

  // Comes after the labels, the layout and the card are made, because the callback uses them.
  keepStyled(*this, [this] { applyTextsAndColours(); });
}

// Sets texts and colours together. Besides changes of theme and language, setShowAngle runs it on
// each visit of the claim, so it must stay repeatable and must not touch the transition's state.
void WelcomeView::applyTextsAndColours() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  greeting_->setText(localized(QStringLiteral("welcome_hi")));
  description_->setText(localized(QStringLiteral("welcome_expansion")));
  claim_->setText(localized(QStringLiteral("welcome_claim")));
  setWrappedText(subline_, localized(QStringLiteral("welcome_sub")), kSublineMaxWidth);
  rights_->setText(talvenFormat(localized(QStringLiteral("welcome_copyright")), {yearRangeText()}));
  setWrappedText(trademark_, localized(QStringLiteral("welcome_trademark")), kTrademarkMaxWidth);
  homeLabel_->setText(localized(QStringLiteral("welcome_home")));
  // The link's colour is part of its HTML, so a new theme needs the text built again. The label is
  // escaped because it lands in rich text.
  homeLink_->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                         .arg(maker::kWebURL, accent.name(QColor::HexArgb), maker::kWebLabel.toHtmlEscaped()));
  for (QLabel* label : {greeting_, description_, subline_, rights_, homeLabel_}) setTextColour(label, dim);
  setTextColour(trademark_, withOpacity(dim, 0.7));
  setTextColour(name_, primary);
  colourClaim();
  // New texts take their room now, not on the next turn of the event loop, so
  // the page is never drawn with the sizes of the texts before.
  layout()->activate();
  // Before the first visit the index is -1 and there is no angle to show. The placing needs the
  // claim's new geometry, so it follows the layout's activation.
  if (angleIdx_ >= 0) {
    const auto& [heading, text] = kAngles[static_cast<size_t>(angleIdx_)];
    card_->setTexts(localized(QString::fromLatin1(heading)), localized(QString::fromLatin1(text)));
    placeCard();
  }
}

void WelcomeView::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base")));
}

bool WelcomeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == claim_) {
    switch (event->type()) {
      case QEvent::Enter:
        // Starting from -1, the first visit gives (-1 + 1) % 3 = 0; after 2 comes (2 + 1) % 3 = 0
        // again.
        angleIdx_ = (angleIdx_ + 1) % static_cast<int>(kAngles.size());
        setShowAngle(true);
        break;
      case QEvent::Leave:
        setShowAngle(false);
        break;
      // The layout moves or resizes the claim but knows nothing of the card, which has to be moved
      // after it.
      case QEvent::Move:
      case QEvent::Resize:
        placeCard();
        break;
      default:
        break;
    }
  }
  // The event is only observed: it goes on to the label as usual.
  return QWidget::eventFilter(watched, event);
}

// showAngle_ changes at once, while the card follows over kRevealMs. On leaving, the texts are
// left alone, so the card fades out with the angle it showed.
void WelcomeView::setShowAngle(bool show) {
  showAngle_ = show;
  if (show) applyTextsAndColours();  // the chosen angle's texts
  // From wherever the last transition stands, so a quick leave reverses smoothly.
  reveal_.stop();
  // A leave at 0.4 runs from 0.4 to 0, not from 1, and still takes the full 150 ms.
  reveal_.setStartValue(revealed_);
  reveal_.setEndValue(show ? 1.0 : 0.0);
  reveal_.start();
}

// revealed_ is set first because placeCard and colourClaim read it. At exactly 0 the card is
// hidden, not just painted with no opacity.
void WelcomeView::setReveal(qreal reveal) {
  revealed_ = reveal;
  card_->setReveal(reveal);
  card_->setVisible(reveal > 0 && angleIdx_ >= 0);
  placeCard();
  colourClaim();
}

void WelcomeView::placeCard() {
  // A claim 500 wide at x = 100 puts the card at 100 + (500 - 300) / 2 = 200; for a claim narrower
  // than the card the offset turns negative and the card still sits centred. Halfway through the
  // transition it hangs 26 pixels below the claim's top.
  const QRect claim = claim_->geometry();
  // It slides in from the claim's top edge down to its place, and back.
  card_->move(claim.x() + (claim.width() - WelcomeAngleCard::kWidth) / 2,
              claim.top() + static_cast<int>(std::lround(kCardDrop * revealed_)));
}

// Reads the theme afresh at each call, so a theme change during the transition blends the new
// colours at the stage already reached.
void WelcomeView::colourClaim() {
  setTextColour(claim_,
                blend(themeColor(QStringLiteral("textPrimary")), themeColor(QStringLiteral("accent")), revealed_));
}
