/*
 * Builds the widgets that show a club check result: metric cards, band rows with a correlation
 * bar, and finding rows. A severity string picks the icon and colour of each, taken from the rule
 * functions for cards and bands and from the finding itself for finding rows. A card is built
 * empty and refilled through showResult, while a row is built for one band or finding and takes
 * its label colours at that moment. The bar looks up its theme colours at each paint.
 */
#include "tools/checks/club_check_rows.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kClubBarHeight = 14;
// Fixed widths line up the columns of rows that are laid out separately. The four columns take 248
// pixels and the four gaps of 8 another 32, so the bar gets what is left beyond 280.
constexpr int kClubBandNameWidth = 90;
constexpr int kClubBandRangeWidth = 62;
constexpr int kClubBandCorrWidth = 56;
constexpr int kClubBandShareWidth = 40;
constexpr int kClubSeverityLabelWidth = 42;
constexpr int kClubFindingMarkWidth = 16;

// The parent owns the label. The object name is what tells the labels of a row apart from outside.
QLabel* clubLabel(const QString& text, const QString& name, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  setTextColour(label, colour);
  return label;
}

void fillClubPlate(QPainter& painter, const QRectF& area, const QColor& colour) {
  QPainterPath plate;
  plate.addRoundedRect(area, 2, 2);
  painter.fillPath(plate, colour);
}

}  // namespace

// The value label stays empty until showResult is called. The title key doubles as the card's
// object name, so each kind of card can be found by it.
ClubMetricCard::ClubMetricCard(ClubCard card, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), {}, parent), card_(card) {
  setObjectName(QLatin1String(clubCardTitleKey(card)));
  setRadius(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 7, 10, 7);
  column->setSpacing(2);
  column->addWidget(toolLabel(QLatin1String(clubCardTitleKey(card)), this));
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  // The colour is passed as a function that reads severity_ when called, so it follows the card's
  // current severity.
  mark_ = new ToolSymbolLabel(severityIcon(severity_), 9, [this] { return markColour(); }, this);
  mark_->setObjectName(QStringLiteral("mark"));
  row->addWidget(mark_);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setFont(monospacedFont(14, QFont::Medium));
  row->addWidget(value_, 1);
  column->addLayout(row);
  // Comes after value_ is created, because colour() uses that label.
  keepStyled(*this, [this] { colour(); });
}

QColor ClubMetricCard::markColour() const {
  // An "ok" card is drawn in the plain text colour, so a severity colour on a card means something
  // other than "ok".
  return severity_ == QLatin1String("ok") ? themeColor(QStringLiteral("textPrimary")) : severityColor(severity_);
}

void ClubMetricCard::showResult(const TLVClubResult& result) {
  // The severity is stored first: both the mark's colour function and colour() below read it
  // through markColour.
  severity_ = qs(clubCardSeverity(card_, result));
  value_->setText(qs(clubCardValue(card_, result)));
  mark_->setSymbol(severityIcon(severity_), [this] { return markColour(); });
  colour();
}

QString ClubMetricCard::value() const { return value_->text(); }

void ClubMetricCard::colour() { setTextColour(value_, markColour()); }

// Takes the severity from the caller and does not work it out from the correlation, so the bar
// agrees with the mark and number in the same row.
ClubCorrelationBar::ClubCorrelationBar(float corr, const QString& severity, QWidget* parent)
    : QWidget(parent), corr_(corr), severity_(severity) {
  setObjectName(QStringLiteral("bar"));
  setFixedHeight(kClubBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ClubCorrelationBar::sizeHint() const { return {120, kClubBarHeight}; }

QRectF ClubCorrelationBar::barRect() const {
  // Worked out from the current width on each call, so a resized bar needs no stored geometry.
  const ClubBar bar = clubCorrelationBar(width(), corr_);
  return {bar.x, 0, bar.width, double(height())};
}

void ClubCorrelationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The order matters: background plate, then centre line, then the bar on top. The bar is
  // translucent, so the line still shows where the two overlap.
  fillClubPlate(painter, rect(), themeColor(QStringLiteral("surface")));
  painter.fillRect(QRectF(width() / 2.0, 0, 1, height()), themeColor(QStringLiteral("line")));
  const QColor fill = severity_ == QLatin1String("ok") ? withOpacity(themeColor(QStringLiteral("ok")), 0.7)
                                                       : withOpacity(severityColor(severity_), 0.8);
  fillClubPlate(painter, barRect(), fill);
}

QWidget* clubBandRow(const TLVClubBand& band, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("bandRow"));
  const QString severity = qs(clubBandSeverity(band));
  // The severity is also kept as a property, so it can be read from the row itself without parsing
  // its labels.
  row->setProperty("severity", severity);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  QLabel* name = clubLabel(talvenLocalized(qs(band.nameKey)), QStringLiteral("bandName"), pointFont(10),
                           themeColor(QStringLiteral("textPrimary")), row);
  name->setFixedWidth(kClubBandNameWidth);
  line->addWidget(name);
  const QColor dim = themeColor(QStringLiteral("textDim"));
  QLabel* range = clubLabel(qs(clubBandRange(band)), QStringLiteral("bandRange"), monospacedFont(9), dim, row);
  range->setFixedWidth(kClubBandRangeWidth);
  range->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(range);
  // The one item with a stretch factor, so it takes up the width that the fixed columns leave.
  line->addWidget(new ClubCorrelationBar(band.corr, severity, row), 1);

  // An "ok" band shows its mark and number in the dim colour of the side columns, which leaves the
  // severity colours to the other bands.
  const QColor shown = severity == QLatin1String("ok") ? dim : severityColor(severity);
  auto* corr = new QWidget(row);
  corr->setFixedWidth(kClubBandCorrWidth);
  auto* corrLine = new QHBoxLayout(corr);
  corrLine->setContentsMargins(0, 0, 0, 0);
  corrLine->setSpacing(3);
  // The leading stretch pushes mark and number to the right edge, so numbers of different length
  // end at the same place.
  corrLine->addStretch(1);
  // The colour is captured by copy, as the function may be called after this one has returned.
  auto* mark = new ToolSymbolLabel(severityIcon(severity), 8, [shown] { return shown; }, corr);
  mark->setObjectName(QStringLiteral("bandMark"));
  corrLine->addWidget(mark);
  corrLine->addWidget(clubLabel(qs(clubBandCorrelation(band)), QStringLiteral("bandCorr"), monospacedFont(10), shown, corr));
  line->addWidget(corr);
  QLabel* share = clubLabel(qs(clubBandShare(band)), QStringLiteral("bandShare"), monospacedFont(9), dim, row);
  share->setFixedWidth(kClubBandShareWidth);
  share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(share);
  return row;
}

QWidget* clubFindingRow(const TLVDocFinding& finding, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  const QString severity = qs(finding.severity);
  const QColor colour = severityColor(severity);
  // The fixed box centres the icon, so icons of different widths do not shift the text beside
  // them.
  auto* markBox = new QWidget(row);
  markBox->setFixedWidth(kClubFindingMarkWidth);
  auto* markLine = new QHBoxLayout(markBox);
  markLine->setContentsMargins(0, 0, 0, 0);
  auto* mark = new ToolSymbolLabel(severityIcon(severity), 10, [colour] { return colour; }, markBox);
  mark->setObjectName(QStringLiteral("findingMark"));
  markLine->addWidget(mark, 0, Qt::AlignCenter);
  // Aligned to the top, like the severity label, so both stay beside the first line when a long
  // text wraps.
  line->addWidget(markBox, 0, Qt::AlignTop);
  QLabel* label = clubLabel(talvenLocalized(QLatin1String(clubSeverityLabelKey(finding.severity))),
                            QStringLiteral("findingSeverity"), monospacedFont(9, QFont::Bold), colour, row);
  label->setFixedWidth(kClubSeverityLabelWidth);
  line->addWidget(label, 0, Qt::AlignTop);
  // The finding's text was localised when the check ran and is shown as it stands, whereas the
  // severity label is looked up here.
  QLabel* text = clubLabel(qs(finding.text), QStringLiteral("findingText"), pointFont(11),
                           themeColor(QStringLiteral("textPrimary")), row);
  text->setWordWrap(true);
  line->addWidget(text, 1);
  return row;
}
