/*
 * Builds the fold card and fills it from a fold record judged against a profile. The constructor
 * lays out empty tiles and bars once; showFold then turns the record into display values and hands
 * them on by position, without creating widgets. Each tile and bar remembers its label key, and
 * its severity or role, because the styling callbacks have to produce texts and colours again from
 * them later. Setters therefore store the new state before they ask for a colour.
 */
#include "tools/reference/refplus_fold_card.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/severity.h"
#include "tools/reference/refplus_display.h"
#include "tools/reference/refplus_title.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kBarHeight = 5;
constexpr qreal kBarRadius = 2;

// A verbatim label is shown as it stands; any other is a key to localize.
QString labelText(const std::string& label, bool verbatim) {
  const QString text = QString::fromStdString(label);
  return verbatim ? text : talvenLocalized(text);
}

}  // namespace

RefPlusFoldTile::RefPlusFoldTile(QWidget* parent) : QWidget(parent) {
  // Equal shares of the row, whatever the texts.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("label"));
  label_->setFont(letterSpaced(monospacedFont(8, QFont::DemiBold), 1));
  column->addWidget(label_);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  // The symbol gets its colour as a callback, so that it follows severity_, which starts as "ok",
  // and matches the value's text.
  symbol_ = new ToolSymbolLabel(severityIcon(QStringLiteral("ok")), 8, [this] { return valueColour(); }, this);
  row->addWidget(symbol_, 0, Qt::AlignVCenter);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setFont(monospacedFont(12, QFont::Medium));
  row->addWidget(value_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  column->addLayout(row);
  // Comes after the labels are made because the callback uses both. It sets the label text again
  // as well as the colours, from the stored key rather than the upper-case text on screen, which
  // could not be localized again.
  keepStyled(*this, [this] {
    label_->setText(labelText(labelKey_, verbatim_).toUpper());
    setTextColour(label_, themeColor(QStringLiteral("textDim")));
    setTextColour(value_, valueColour());
  });
}

QColor RefPlusFoldTile::valueColour() const {
  return severity_ == "ok" ? themeColor(QStringLiteral("textPrimary")) : severityColor(QString::fromStdString(severity_));
}

void RefPlusFoldTile::showTile(const RefPlusTile& tile) {
  labelKey_ = tile.label;
  verbatim_ = tile.verbatim;
  // Must be set before the colour and symbol calls below, as valueColour reads it.
  severity_ = tile.severity;
  setObjectName(QString::fromStdString(tile.label) + QStringLiteral("_tile"));
  label_->setText(labelText(labelKey_, verbatim_).toUpper());
  value_->setText(QString::fromStdString(tile.value));
  setTextColour(value_, valueColour());
  symbol_->setSymbol(severityIcon(QString::fromStdString(severity_)), [this] { return valueColour(); });
}

RefPlusShareTrack::RefPlusShareTrack(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  keepStyled(*this, [this] { update(); });
}

// role is a theme colour name, looked up at each paint, so a theme change needs no new call here.
void RefPlusShareTrack::showFill(double fill, const QString& role) {
  fill_ = fill;
  role_ = role;
  update();
}

// fill_ is a fraction, not a percentage: 0.25 on a track 120 wide gives 30. It is not limited
// here, so callers must pass 0 to 1.
QRectF RefPlusShareTrack::filled() const { return QRectF(0, 0, width() * fill_, height()); }

void RefPlusShareTrack::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath track;
  track.addRoundedRect(QRectF(rect()), kBarRadius, kBarRadius);
  painter.fillPath(track, themeColor(QStringLiteral("base")));
  // Painted over the full-width track, which stays visible to the right of the fill.
  QPainterPath fill;
  fill.addRoundedRect(filled(), kBarRadius, kBarRadius);
  painter.fillPath(fill, themeColor(role_));
}

RefPlusShareBar::RefPlusShareBar(QWidget* parent) : QWidget(parent) {
  // Ignoring the width hint lets the card's equal stretch factors decide, so a long label cannot
  // widen one bar at the others' cost.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("label"));
  label_->setFont(pointFont(9));
  header->addWidget(label_);
  header->addStretch(1);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setFont(monospacedFont(9));
  header->addWidget(value_);
  column->addLayout(header);
  track_ = new RefPlusShareTrack(this);
  column->addWidget(track_);
  // The callback also reads track_->role(), so it may only be installed once the track exists.
  keepStyled(*this, [this] {
    label_->setText(labelText(labelKey_, verbatim_));
    setTextColour(label_, themeColor(QStringLiteral("textDim")));
    setTextColour(value_, themeColor(track_->role()));
  });
}

void RefPlusShareBar::showShare(const RefPlusShare& share) {
  labelKey_ = share.label;
  verbatim_ = share.verbatim;
  setObjectName(QString::fromStdString(share.label) + QStringLiteral("_bar"));
  label_->setText(labelText(labelKey_, verbatim_));
  value_->setText(QString::fromStdString(share.value));
  // Goes before the value's colour, which is taken from the role the track stores here; the other
  // way round the text would keep the previous share's colour.
  track_->showFill(share.fill, QLatin1String(share.role));
  setTextColour(value_, themeColor(track_->role()));
}

RefPlusFoldCard::RefPlusFoldCard(QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), parent) {
  setObjectName(QStringLiteral("foldCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(7);
  column->addWidget(refPlusSectionTitle(QStringLiteral("rp_fold"), this));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  // The loop variable is a reference to the array's pointer, so the assignment fills tiles_
  // itself. The card owns the tiles as their Qt parent.
  for (RefPlusFoldTile*& tile : tiles_) {
    tile = new RefPlusFoldTile(this);
    tiles->addWidget(tile, 1);
  }
  column->addLayout(tiles);
  auto* bars = new QHBoxLayout;
  bars->setSpacing(8);
  for (RefPlusShareBar*& bar : bars_) {
    bar = new RefPlusShareBar(this);
    bars->addWidget(bar, 1);
  }
  column->addLayout(bars);
}

void RefPlusFoldCard::showFold(const TLVRefFold& fold, const TLVRefProfile& profile) {
  const std::array<RefPlusTile, 5> tiles = refPlusFoldTiles(fold, profile);
  // Tiles are matched by index alone: the order in which refPlusFoldTiles returns them is the
  // order on screen, and its array must stay as long as tiles_. The same holds for the bars below.
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->showTile(tiles[i]);
  const std::array<RefPlusShare, 3> shares = refPlusFoldShares(fold, profile);
  for (size_t i = 0; i < bars_.size(); ++i) bars_[i]->showShare(shares[i]);
}
