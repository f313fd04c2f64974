/*
 * Builds and paints the morph controls of one deck. Input goes out to the model: a shape button
 * calls setMorph, and the slider runs morphAmountChanged, which also applies the morph through the
 * mixer. Display comes back by showDeck, which sets the shape name, button looks, slider and
 * readout from a DJDeck. applyStyle ends with it, so themed colours and translated texts are
 * renewed together.
 */
#include "dj/morph_card.h"

#include "app/iso_slider.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/deck_panel_rules.h"
#include "dj/deck_viz.h"
#include "dj/dj_chip.h"
#include "dj/dj_model.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kColumns = 8;
constexpr double kMorphCardRadius = 8;
constexpr qreal kChosenOpacity = 0.55;
constexpr qreal kMorphIdleOpacity = 0.07;
}  // namespace

DJMorphCard::DJMorphCard(DJModel& model, DJSlot slot, const QColor& tint, TALVENVoiceMixer& mixer,
                         QWidget* parent)
    : QWidget(parent), model_(model), slot_(slot), tint_(tint), mixer_(mixer) {
  setObjectName(QStringLiteral("dj_morph_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(5);

  auto* header = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setFont(pointFont(10, QFont::DemiBold));
  shape_ = new QLabel(this);
  shape_->setObjectName(QStringLiteral("dj_morph_shape"));
  shape_->setFont(pointFont(10, QFont::DemiBold));
  setTextColour(shape_, tint_);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(shape_);
  column->addLayout(header);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(4);
  // buttons_ has 16 places and applyStyle dereferences all of them, so djMorphShapes must hold
  // exactly 16 shapes.
  for (size_t i = 0; i < djMorphShapes.size(); ++i) {
    const DJMorphShape& shape = djMorphShapes[i];
    auto* button = new DJChip(this);
    button->setObjectName(QString::fromStdString("morph_" + shape.id));
    button->setMinimumWidth(10);
    // Ignoring the width hint lets the equally stretched columns share the card's width, whatever
    // the symbols measure.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The click only informs the model; the buttons' look changes when showDeck runs. The id is
    // copied into the closure.
    connect(button, &QAbstractButton::clicked, this, [this, id = shape.id] { model_.setMorph(slot_, id); });
    // Index 9 lands in row 1, column 1.
    grid->addWidget(button, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    buttons_[i] = button;
  }
  for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);

  auto* amountRow = new QHBoxLayout;
  amountRow->setSpacing(6);
  amountLabel_ = new QLabel(this);
  amountLabel_->setFont(pointFont(9));
  amount_ = new IsoSlider(0, {0, 1}, tint_, [this](float v) { morphAmountChanged(v); }, Qt::Horizontal, this);
  amount_->setObjectName(QStringLiteral("dj_morph_amount"));
  percent_ = new QLabel(this);
  percent_->setObjectName(QStringLiteral("dj_morph_percent"));
  percent_->setFont(monospacedFont(9));
  // A fixed width keeps the slider's length steady while the readout's text changes.
  percent_->setFixedWidth(34);
  // The label stands above the slider and its readout, not before them: the
  // card shares its deck's width with the channel strip, and the slider keeps
  // a length a pointer can set to a few percent.
  column->addWidget(amountLabel_);
  amountRow->addWidget(amount_, 1);
  amountRow->addWidget(percent_);
  column->addLayout(amountRow);
  // Registered last, because applyStyle touches the labels, buttons and slider made above.
  keepStyled(*this, [this] { applyStyle(); });
}

// Stores the amount before reading the deck. The shape comes from the model, while the amount
// handed to applyDeckMorph and onMorph is the slider's own value, not one read back.
void DJMorphCard::morphAmountChanged(float amount) {
  model_.setParam(slot_, "morphAmt", amount);
  const DJDeck& deck = model_.deck(slot_);
  applyDeckMorph(slot_, deck.morph, amount, mixer_);
  if (model_.onMorph) model_.onMorph(slot_, deck.morph, amount);
}

void DJMorphCard::applyStyle() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  title_->setText(localized(QStringLiteral("dj_morph")));
  setTextColour(title_, dim);
  amountLabel_->setText(localized(QStringLiteral("dj_amount")));
  setTextColour(amountLabel_, dim);
  setTextColour(percent_, dim);
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setToolTip(localized(QString::fromStdString(djMorphShapes[i].key)));
  // The shape name is translated and the button looks hold theme colours, so both have to be set
  // again here.
  showDeck(model_.deck(slot_));
}

void DJMorphCard::showDeck(const DJDeck& deck) {
  // "none" leaves the name blank; other shapes use the text key "morph_" plus the id.
  shape_->setText(deck.morph == "none" ? QString() : localized(QString::fromStdString("morph_" + deck.morph)));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // A morph id that is not in the table leaves all buttons with the idle look.
    const bool chosen = deck.morph == djMorphShapes[i].id;
    buttons_[i]->setLook({withOpacity(chosen ? tint_ : QColor(Qt::white), chosen ? kChosenOpacity : kMorphIdleOpacity),
                          chosen ? tint_ : QColor(), primary, pointFont(12), 5, {},
                          QString::fromStdString(djMorphShapes[i].symbol), 12, QSize()});
    buttons_[i]->setFixedHeight(26);
  }
  amount_->setValue(deck.morphAmt);
  percent_->setText(QString::fromStdString(djPercentText(deck.morphAmt)));
}

void DJMorphCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), kMorphCardRadius, kMorphCardRadius);
  painter.fillPath(card, themeColor(QStringLiteral("surface2")));
}
