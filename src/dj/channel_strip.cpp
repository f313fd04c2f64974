/*
 * Builds one deck's tempo, EQ, filter and gain controls and keeps them in step with the model's
 * record of that deck. The three column builders create the widgets, whose callbacks write the
 * user's changes to the model under this strip's slot. showDeck carries values the other way, from
 * a deck record into the widgets. The strip does not watch the model itself, so its owner has to
 * pass a changed deck to showDeck. applyStyle sets texts and colours and ends in showDeck, and it
 * needs all the columns to exist.
 */
#include "dj/channel_strip.h"

#include "app/fader_vertical.h"
#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/deck_panel.h"
#include "dj/deck_panel_rules.h"
#include "dj/dj_chip.h"
#include "dj/dj_model.h"
#include "dj/iso_slider_detent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each text serves as the deck's stored tempoRange, the end of the object name and the chip's
// label: "8" gives "dj_range_8" and "±8". showDeck finds the chosen chip by comparing the same
// text.
constexpr std::array<const char*, 3> kRanges = {"8", "16", "50"};
// High, mid, low: kBandKeys and the values array in showDeck follow this order too. Reordering one
// alone would put a slider under the wrong label or show it another band's value.
constexpr std::array<const char*, 3> kBandParams = {"eqHi", "eqMid", "eqLo"};
constexpr std::array<const char*, 3> kBandKeys = {"dj_hi", "dj_mid", "dj_lo"};
constexpr int kTempoHeight = 120;
constexpr int kGainHeight = 140;
constexpr double kStripFaderWidth = 28;
constexpr qreal kStripIdleOpacity = 0.07;

// Leaves text and colour unset; applyStyle fills both in, so they can follow the language and the
// theme.
QLabel* dimLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(9));
  return label;
}

}  // namespace

DJChannelStrip::DJChannelStrip(DJModel& model, DJSlot slot, const QColor& tint, QWidget* parent)
    : QWidget(parent), model_(model), slot_(slot), tint_(tint) {
  setObjectName(QStringLiteral("dj_channel_strip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Narrower than the deck's other rows' 14: the strip shares its row with the
  // morph card, and both fit a deck of the main window at its smallest size.
  row->setSpacing(6);
  row->addWidget(tempoColumn(), 0, Qt::AlignTop);
  row->addWidget(eqColumn(), 0, Qt::AlignTop);
  row->addWidget(gainColumn(), 0, Qt::AlignTop);
  row->addStretch(1);
  // Comes last because applyStyle uses widgets from all three columns, and those pointers are null
  // until the builders have run.
  keepStyled(*this, [this] { applyStyle(); });
}

// Also builds the two lock chips, but in a widget of their own that joins no layout here. The
// returned column holds only the label, the fader and the range chips.
QWidget* DJChannelStrip::tempoColumn() {
  auto* column = new QWidget(this);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(5);
  labels_[0] = dimLabel(column);
  stack->addWidget(labels_[0], 0, Qt::AlignHCenter);
  // The fader moves between -1 and 1 whichever range is chosen; the range is kept beside it in the
  // deck, as text.
  tempo_ = new FaderVertical(0, {-1, 1}, tint_, std::nullopt, true, kTempoHeight, kStripFaderWidth,
                             [this](float v) { model_.setParam(slot_, "tempo", v); }, column);
  tempo_->setObjectName(QStringLiteral("dj_tempo_fader"));
  stack->addWidget(tempo_, 0, Qt::AlignHCenter);
  auto* ranges = new QHBoxLayout;
  ranges->setSpacing(2);
  for (size_t i = 0; i < kRanges.size(); ++i) {
    auto* button = new DJChip(column);
    // A copy for each chip, captured by value, since the click comes long after this loop has
    // ended.
    const std::string range = kRanges[i];
    button->setObjectName(QString::fromStdString("dj_range_" + range));
    button->setText(QStringLiteral("\u00B1") + QString::fromStdString(range));
    connect(button, &QAbstractButton::clicked, this,
            [this, range] { model_.editDeck(slot_, [&range](DJDeck& deck) { deck.tempoRange = range; }); });
    ranges->addWidget(button);
    ranges_[i] = button;
  }
  stack->addLayout(ranges);
  locks_ = new QWidget(this);
  auto* locks = new QVBoxLayout(locks_);
  locks->setContentsMargins(0, 0, 0, 0);
  locks->setSpacing(5);
  pitchLock_ = new DJChip(locks_);
  pitchLock_->setObjectName(QStringLiteral("dj_pitchlock"));
  connect(pitchLock_, &QAbstractButton::clicked, this,
          [this] { model_.editDeck(slot_, [](DJDeck& deck) { deck.pitchLock = !deck.pitchLock; }); });
  motionSync_ = new DJChip(locks_);
  motionSync_->setObjectName(QStringLiteral("dj_motionsync"));
  // The edit comes first and the state is read back from the model, so the hook gets the new
  // value: switching from off to on sends 1.0. The hook may be unset, hence the test.
  connect(motionSync_, &QAbstractButton::clicked, this, [this] {
    model_.editDeck(slot_, [](DJDeck& deck) { deck.motionSync = !deck.motionSync; });
    if (model_.onParam) model_.onParam(slot_, "motionSync", model_.deck(slot_).motionSync ? 1.0f : 0.0f);
  });
  locks->addWidget(pitchLock_, 0, Qt::AlignLeft);
  locks->addWidget(motionSync_, 0, Qt::AlignLeft);
  return column;
}

// A band's row takes 22 for the label, 5 of spacing and 68 for the slider, 95 in all, which fits
// the column's fixed 100.
QWidget* DJChannelStrip::eqColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(100);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  // 3 rather than 6 apart: this column sets the strip's height, and the strip
  // fits a deck of the main window at its smallest.
  stack->setSpacing(3);
  for (size_t i = 0; i < bands_.size(); ++i) {
    auto* band = new QHBoxLayout;
    band->setSpacing(5);
    labels_[1 + i] = dimLabel(column);
    labels_[1 + i]->setFixedWidth(22);
    band->addWidget(labels_[1 + i]);
    const std::string param = kBandParams[i];
    bands_[i] = new IsoSliderDetent(0.5f, {0, 1}, tint_, 0.5f, QString(),
                                    [this, param](float v) { model_.setParam(slot_, param, v); }, nullptr, column);
    bands_[i]->setObjectName(QString::fromStdString("dj_" + param));
    bands_[i]->setFixedWidth(68);
    band->addWidget(bands_[i]);
    stack->addLayout(band);
  }
  labels_[4] = dimLabel(column);
  stack->addWidget(labels_[4], 0, Qt::AlignHCenter);
  // The value goes through djFilterSnap before it is stored, so the slider and the readout later
  // show the snapped value from the deck, not the raw position of the drag.
  filter_ = new IsoSliderDetent(0, {-1, 1}, tint_, 0, localized(QStringLiteral("detent_bypass")),
                                [this](float v) { model_.setParam(slot_, "filter", djFilterSnap(v)); }, nullptr,
                                column);
  filter_->setObjectName(QStringLiteral("dj_filter"));
  filter_->setFixedWidth(92);
  stack->addWidget(filter_, 0, Qt::AlignHCenter);
  filterText_ = new QLabel(column);
  filterText_->setObjectName(QStringLiteral("dj_filter_text"));
  filterText_->setFont(monospacedFont(9));
  stack->addWidget(filterText_, 0, Qt::AlignHCenter);
  return column;
}

// Fader and meter share one height so that they line up side by side. The meter only displays:
// showDeck feeds it the deck's level.
QWidget* DJChannelStrip::gainColumn() {
  auto* column = new QWidget(this);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(5);
  labels_[5] = dimLabel(column);
  stack->addWidget(labels_[5], 0, Qt::AlignHCenter);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(5);
  gain_ = new FaderVertical(0.8f, {0, 1}, tint_, std::nullopt, true, kGainHeight, kStripFaderWidth,
                            [this](float v) { model_.setParam(slot_, "gain", v); }, column);
  gain_->setObjectName(QStringLiteral("dj_gain_fader"));
  meter_ = new MeterBar(0, 0, true, 8, 0.9f, column);
  meter_->setObjectName(QStringLiteral("dj_level_meter"));
  meter_->setFixedHeight(kGainHeight);
  pair->addWidget(gain_);
  pair->addWidget(meter_);
  stack->addLayout(pair);
  return column;
}

void DJChannelStrip::applyStyle() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  // Must match the places the builders use in labels_: 0 for tempo, 1 to 3 for the bands, 4 for
  // the filter, 5 for gain.
  const std::array<const char*, 6> keys = {"dj_tempo", kBandKeys[0], kBandKeys[1], kBandKeys[2], "dj_filter", "dj_gain"};
  for (size_t i = 0; i < labels_.size(); ++i) {
    labels_[i]->setText(localized(QLatin1String(keys[i])));
    setTextColour(labels_[i], dim);
  }
  setTextColour(filterText_, dim);
  filter_->setLabel(localized(QStringLiteral("detent_bypass")));
  pitchLock_->setText(localized(QStringLiteral("dj_pitchlock")));
  motionSync_->setText(localized(QStringLiteral("dj_motionsync")));
  // The chips' looks contain theme colours, so they have to be rebuilt after a theme change, not
  // just the labels.
  showDeck(model_.deck(slot_));
}

void DJChannelStrip::showDeck(const DJDeck& deck) {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  tempo_->setValue(deck.tempo);
  for (size_t i = 0; i < ranges_.size(); ++i) {
    // Compares the text itself: with "16" only the middle chip gets the tint at half opacity, and
    // a range outside the list leaves all three unlit.
    const bool chosen = deck.tempoRange == kRanges[i];
    ranges_[i]->setLook({withOpacity(chosen ? tint_ : QColor(Qt::white), chosen ? 0.5 : kStripIdleOpacity), QColor(),
                         themeColor(QStringLiteral("textPrimary")), pointFont(9, QFont::DemiBold), 4, {}, {}, 0,
                         QSize(26, 18)});
  }
  // A lit chip has the full tint behind bold black text; an unlit one has faint white behind dim
  // text.
  const auto toggle = [&](DJChip* chip, bool on) {
    chip->setLook({on ? tint_ : withOpacity(Qt::white, kStripIdleOpacity), QColor(), on ? QColor(Qt::black) : dim,
                   pointFont(9, on ? QFont::Bold : QFont::Normal), 4, QMargins(6, 3, 6, 3), {}, 0, QSize()});
  };
  toggle(pitchLock_, deck.pitchLock);
  toggle(motionSync_, deck.motionSync);
  const std::array<float, 3> bands = {deck.eqHi, deck.eqMid, deck.eqLo};
  for (size_t i = 0; i < bands_.size(); ++i) bands_[i]->setValue(bands[i]);
  filter_->setValue(deck.filter);
  filterText_->setText(DJDeckPanel::filterText(deck.filter));
  gain_->setValue(deck.gain);
  meter_->setLevel(deck.level);
}
