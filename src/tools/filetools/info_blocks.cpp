/*
 * Builds the blocks of an information page: header, section title, card, footnote, flow step and
 * the arrow between steps. Most constructors lay out empty labels and then hand keepStyled a
 * function that fills in texts, colours and symbols from localisation keys and theme roles; the
 * header leaves its content to hubHeader. Symbol labels carry their symbol's name in a property,
 * which the drawing helper reads back at each restyling. The plates behind cards, footnotes and
 * steps are painted in paintEvent with the theme's colours of that moment.
 */
#include "tools/filetools/info_blocks.h"

#include "app/hub_card.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/tool_symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The label starts without text; the caller's styling function sets it. Across, it takes the width
// it can get; in height its size hint is the least it accepts, so wrapped lines are not squeezed
// by the layout.
QLabel* wrappingLabel(QWidget* parent, const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  return label;
}

// A symbol in a fixed frame, drawn at its font size.
QLabel* infoSymbolLabel(QWidget* parent, const QString& symbol, int width, int height) {
  auto* label = new QLabel(parent);
  label->setProperty("symbol", symbol);
  label->setFixedSize(width, height);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The label must already carry the "symbol" property. The pixmap is made for the label's current
// device pixel ratio and with the colour baked in, so a change of theme needs a new call.
void drawSymbol(QLabel& label, int points, const QString& role, qreal opacity = 1.0) {
  label.setPixmap(toolSymbol(label.property("symbol").toString(), points, withOpacity(themeColor(role), opacity),
                             label.devicePixelRatioF()));
}

// The rounded shape every block lies on: filled, then outlined 1 wide inside its edge.
void paintInfoPlate(QWidget& widget, qreal radius, const QColor& fill, const QColor& outline) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // A pen 1 wide reaches half a unit to each side of its path. The inset of 0.5 puts the outline
  // of a 30 wide tile between 0 and 1 and between 29 and 30, where it is not clipped.
  shape.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(shape, fill);
  // A fully transparent outline, as the icon tile passes, skips the stroke.
  if (outline.alpha() > 0) {
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
  }
}

// The icon tile of a card: the icon at 19 in "accent" on "accent" at 0.13, 30 × 30.
class IconTile : public QLabel {
 public:
  IconTile(const QString& symbol, QWidget* parent) : QLabel(parent) {
    setProperty("symbol", symbol);
    setFixedSize(30, 30);
    setAlignment(Qt::AlignCenter);
  }

 protected:
  // The plate goes first, because the base class then draws the icon's pixmap over it.
  void paintEvent(QPaintEvent* event) override {
    paintInfoPlate(*this, 7, withOpacity(themeColor(QStringLiteral("accent")), 0.13), Qt::transparent);
    QLabel::paintEvent(event);
  }
};

}  // namespace

TLVInfoHeader::TLVInfoHeader(const QString& titleKey, const QString& subKey, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(hubHeader(titleKey, subKey, QStringLiteral("textPrimary"), 2, this));
}

// Keeps the title label as a member, since both the styling function and text() need it.
TLVInfoSection::TLVInfoSection(const QString& titleKey, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  layout->addWidget(title_);
  // The key is captured by value: the constructor's reference may be dead when the function runs
  // again. Upper case is applied after the lookup, so it affects the localised text and not the
  // key.
  keepStyled(*this, [this, titleKey] {
    title_->setText(talvenLocalized(titleKey).toUpper());
    setTextColour(title_, themeColor(QStringLiteral("textDim")));
  });
}

// Gives the title as displayed, in upper case.
QString TLVInfoSection::text() const { return title_->text(); }

// Lays out the icon tile on the left and a column on the right: the name with its optional badge,
// the description, and a line led by a sparkle. The name key doubles as the card's object name, so
// a card can be found whatever the language.
TLVInfoCard::TLVInfoCard(const QString& icon, const QString& nameKey, const QString& whatKey, const QString& edgeKey,
                         bool soon, QWidget* parent)
    : QWidget(parent) {
  setObjectName(nameKey);
  setProperty("symbol", icon);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* tile = new IconTile(icon, this);
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(5);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("cardName"));
  name_->setFont(pointFont(13, QFont::DemiBold));
  nameRow->addWidget(name_, 0, Qt::AlignVCenter);
  // The badge exists only for a card marked as soon, which is why the styling function and
  // badgeText() test the pointer first.
  if (soon) {
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("soonBadge"));
    badge_->setFont(letterSpaced(monospacedFont(8, QFont::Bold), 0.5));
    nameRow->addWidget(badge_, 0, Qt::AlignVCenter);
  }
  // The stretch takes the spare width, keeping the name and badge together on the left.
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  auto* what = wrappingLabel(this, pointFont(11));
  what->setObjectName(QStringLiteral("cardWhat"));
  column->addWidget(what);
  auto* edgeRow = new QHBoxLayout;
  edgeRow->setSpacing(5);
  auto* sparkle = infoSymbolLabel(this, QStringLiteral("sparkle"), 9, 10);
  // The top margin lowers the symbol a little against the first line of text: of the frame's
  // height of 10, it leaves 9 for a symbol drawn at 9.
  sparkle->setContentsMargins(0, 1, 0, 0);
  edgeRow->addWidget(sparkle, 0, Qt::AlignTop);
  auto* edge = wrappingLabel(this, pointFont(11));
  edge->setObjectName(QStringLiteral("cardEdge"));
  edgeRow->addWidget(edge, 1);
  column->addLayout(edgeRow);
  row->addLayout(column, 1);
  // The captured labels are children of this card and live as long as it does, so the function may
  // use them only while the card exists.
  keepStyled(*this, [=, this] {
    drawSymbol(*tile, 19, QStringLiteral("accent"));
    name_->setText(talvenLocalized(nameKey));
    setTextColour(name_, themeColor(QStringLiteral("textPrimary")));
    what->setText(talvenLocalized(whatKey));
    setTextColour(what, withOpacity(themeColor(QStringLiteral("textPrimary")), 0.85));
    drawSymbol(*sparkle, 9, QStringLiteral("glow"));
    edge->setText(talvenLocalized(edgeKey));
    setTextColour(edge, themeColor(QStringLiteral("glow")));
    if (badge_) {
      badge_->setText(talvenLocalized(QStringLiteral("tools_soon")).toUpper());
      const QColor glow = themeColor(QStringLiteral("glow"));
      // The names include the alpha value; without it the background at 0.22 would turn opaque and
      // hide the text, which has the same colour.
      badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; padding: 1px 4px; }")
                                .arg(withOpacity(glow, 0.22).name(QColor::HexArgb), glow.name(QColor::HexArgb)));
    }
    // The labels repaint themselves when changed, but the plate is drawn by the card's own
    // paintEvent and needs this to take on new colours.
    update();
  });
}

QString TLVInfoCard::nameText() const { return name_->text(); }
QString TLVInfoCard::badgeText() const { return badge_ ? badge_->text() : QString(); }

void TLVInfoCard::paintEvent(QPaintEvent*) {
  paintInfoPlate(*this, 8, themeColor(QStringLiteral("surface")), themeColor(QStringLiteral("line")));
}

// A symbol beside one wrapping text, top-aligned so that it stays at the first line when the text
// runs over several.
TLVInfoFootnote::TLVInfoFootnote(const QString& textKey, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  auto* shield = infoSymbolLabel(this, QStringLiteral("lock.shield"), 14, 14);
  row->addWidget(shield, 0, Qt::AlignTop);
  auto* text = wrappingLabel(this, pointFont(11));
  text->setObjectName(QStringLiteral("footnoteText"));
  row->addWidget(text, 1);
  keepStyled(*this, [=, this] {
    drawSymbol(*shield, 13, QStringLiteral("ok"));
    text->setText(talvenLocalized(textKey));
    setTextColour(text, themeColor(QStringLiteral("textDim")));
    update();
  });
}

// Fill and outline are the same "ok" colour at two strengths, so the plate follows the symbol's
// colour in every theme.
void TLVInfoFootnote::paintEvent(QPaintEvent*) {
  const QColor ok = themeColor(QStringLiteral("ok"));
  paintInfoPlate(*this, 8, withOpacity(ok, 0.08), withOpacity(ok, 0.25));
}

// Stacks symbol, title and subtitle, all centred. A dimmed step differs in colour only: symbol and
// title take "textDim", and the outline changes in paintEvent; the layout stays the same.
TLVFlowStep::TLVFlowStep(const QString& icon, const QString& titleKey, const QString& subKey, bool dimmed,
                         QWidget* parent)
    : QWidget(parent), dimmed_(dimmed) {
  setObjectName(titleKey);
  setProperty("symbol", icon);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 12, 6, 12);
  column->setSpacing(5);
  auto* symbol = infoSymbolLabel(this, icon, 22, 22);
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* title = wrappingLabel(this, pointFont(11, QFont::DemiBold), Qt::AlignHCenter | Qt::AlignTop);
  title->setObjectName(QStringLiteral("stepTitle"));
  column->addWidget(title);
  auto* sub = wrappingLabel(this, pointFont(9), Qt::AlignHCenter | Qt::AlignTop);
  sub->setObjectName(QStringLiteral("stepSub"));
  column->addWidget(sub);
  // Spare height goes below the texts, so steps of equal height in a row keep their symbols level
  // even when their texts wrap differently.
  column->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  keepStyled(*this, [=, this] {
    const QString dim = QStringLiteral("textDim");
    drawSymbol(*symbol, 17, dimmed_ ? dim : QStringLiteral("accent"));
    title->setText(talvenLocalized(titleKey));
    setTextColour(title, themeColor(dimmed_ ? dim : QStringLiteral("textPrimary")));
    sub->setText(talvenLocalized(subKey));
    setTextColour(sub, themeColor(dim));
    update();
  });
}

// An active step gets an accent outline at 0.35, a dimmed one the plain line colour.
void TLVFlowStep::paintEvent(QPaintEvent*) {
  paintInfoPlate(
      *this, 8, themeColor(QStringLiteral("surface")),
      dimmed_ ? themeColor(QStringLiteral("line")) : withOpacity(themeColor(QStringLiteral("accent")), 0.35));
}

// Only the width is fixed; the chevron stays centred in whatever height the arrow is given.
TLVFlowArrow::TLVFlowArrow(QWidget* parent) : QWidget(parent) {
  setFixedWidth(14);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* chevron = infoSymbolLabel(this, QStringLiteral("chevron.right"), 14, 14);
  layout->addWidget(chevron, 0, Qt::AlignCenter);
  setProperty("symbol", QStringLiteral("chevron.right"));
  // No update() is needed here: the arrow paints nothing itself, and the label repaints when its
  // pixmap is set.
  keepStyled(*this, [chevron] { drawSymbol(*chevron, 11, QStringLiteral("textDim")); });
}
