/*
 * Builds one deck's column of widgets once, in the constructor, and afterwards only refills and
 * restyles it. The block methods create the widgets and store their pointers; showDeck reads the
 * model's deck of slot_ and writes texts, looks and visibility into them. Input goes the other
 * way, to the model's transport or setViz, and comes back on screen through the model's changed
 * signal. Buttons and their tables are walked by the same index, so order and length must agree.
 */
#include "dj/deck_panel.h"

#include "app/color_hex.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/number_text.h"
#include "dj/channel_strip.h"
#include "dj/deck_panel_rules.h"
#include "dj/dj_chip.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/dj_symbols.h"
#include "dj/dj_waveform.h"
#include "dj/morph_card.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr qreal kDeckIdleOpacity = 0.07;
constexpr int kDetailMinHeight = 10;
constexpr int kDeckGap = 4;
constexpr double kRedBelowSeconds = 30;
const QColor kDeckRed(255, 59, 48);
// The order matters: transportRow and the texts in showDeck use the same index, and entries 1 and
// 2 stand on either side of play. Each name is the transport action and, after "dj_", the object
// name.
constexpr std::array<const char*, 4> kTextActions = {"cue", "nudge_back", "nudge_fwd", "sync"};
// Each number is the button's text, the end of its action (4 gives "loop4") and the value
// deck.loopBars must equal to light it.
constexpr std::array<int, 4> kLoopBars = {1, 2, 4, 8};
// The mode also builds the object name and the text keys: "level" gives "viz_level" and
// "viz_level_help". A deck in a mode not listed here lights none of the chips.
constexpr std::array<const char*, 3> kVizModes = {"deck", "level", "palette"};

// A card on the theme's "surface2": the colour row.
class DJSurface final : public QWidget {
 public:
  // The callback is empty because paintEvent looks the colour up at each paint, so nothing is
  // stored that a new theme would make stale.
  DJSurface(double radius, QWidget* parent) : QWidget(parent), radius_(radius) { keepStyled(*this, [] {}); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(card, themeColor(QStringLiteral("surface2")));
  }

 private:
  double radius_;
};

QWidget* verticalDivider(int height, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, height);
  line->setAutoFillBackground(true);
  // The palette holds a copy of the colour, so the callback has to fetch it again for a new theme.
  // The fill shows only because autoFillBackground is on.
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

QLabel* label(QWidget* parent, const QFont& font, const char* name = nullptr) {
  auto* text = new QLabel(parent);
  text->setFont(font);
  if (name) text->setObjectName(QLatin1String(name));
  return text;
}

}  // namespace

// The blocks must exist before the signal is connected and keepStyled gets its callback, since
// showDeck uses the stored pointers without a null check. headerBlock gets its own copy of
// services, because the mixer is still taken from this one further down.
DJDeckPanel::DJDeckPanel(DJModel& model, DJSlot slot, const QColor& tint, bool mirrored,
                         DJDropServices services, QWidget* parent)
    : QWidget(parent), model_(model), slot_(slot), tint_(tint), mirrored_(mirrored) {
  auto* column = new QVBoxLayout(this);
  // 8 above and below and 4 between the sections rather than 12 and 8: with
  // the setlist bar below, all of a deck fits a main window at its smallest.
  column->setContentsMargins(12, kDeckGap * 2, 12, kDeckGap * 2);
  column->setSpacing(kDeckGap);
  column->addWidget(headerBlock(services));
  detail_ = new DJWaveform(tint_, true, this);
  detail_->setObjectName(QStringLiteral("dj_detail_wave"));
  // It takes the spare height, 90 and more when the deck has it; in a main
  // window at its smallest the controls below keep their place and it shrinks.
  detail_->setMinimumHeight(kDetailMinHeight);
  column->addWidget(detail_, 1);
  column->addWidget(transportRow());
  column->addWidget(cueLoopRow());
  // The channel strip and, beside it, the morph card over the strip's lock
  // chips: the card stands in the width the strip leaves, not below it.
  auto* controls = new QHBoxLayout;
  controls->setSpacing(6);
  strip_ = new DJChannelStrip(model_, slot_, tint_, this);
  controls->addWidget(strip_, 0, Qt::AlignTop);
  auto* side = new QVBoxLayout;
  side->setSpacing(8);
  morph_ = new DJMorphCard(model_, slot_, tint_, services.engine.mixer(), this);
  side->addWidget(morph_);
  // The chips come out of the strip, so strip_ has to be built before this line.
  side->addWidget(strip_->lockChips());
  side->addStretch(1);
  controls->addLayout(side, 1);
  column->addLayout(controls);
  column->addWidget(vizRow());

  // The panel listens to its own deck only; a slot other than a counts as b.
  connect(&model_, slot_ == DJSlot::a ? &DJModel::aChanged : &DJModel::bChanged, this, &DJDeckPanel::showDeck);
  keepStyled(*this, [this] { showDeck(); });
}

QWidget* DJDeckPanel::headerBlock(DJDropServices services) {
  auto* block = new QWidget(this);
  block->setObjectName(QStringLiteral("dj_deck_header"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kDeckGap);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  badge_ = new DJChip(block);
  badge_->setObjectName(QStringLiteral("dj_badge"));
  // A chip used as a plain label: mouse events pass it by, so it cannot be pressed.
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_->setText(QString::fromStdString(djSlotText(slot_)).toUpper());
  badge_->setLook({tint_, QColor(), Qt::black, pointFont(15, QFont::Black), 12, {}, {}, 0, QSize(24, 24)});
  row->addWidget(badge_);
  auto* names = new QVBoxLayout;
  names->setSpacing(1);
  title_ = label(block, pointFont(13, QFont::DemiBold), "dj_title");
  artist_ = label(block, pointFont(11), "dj_artist");
  refusal_ = label(block, pointFont(11), "dj_refusal");
  refusal_->setWordWrap(true);
  names->addWidget(title_);
  names->addWidget(artist_);
  names->addWidget(refusal_);
  // The names take the spare width, which holds format, count and remaining time at the right
  // edge.
  row->addLayout(names, 1);
  format_ = new DJChip(block);
  format_->setObjectName(QStringLiteral("dj_format"));
  format_->setAttribute(Qt::WA_TransparentForMouseEvents);
  format_->setLook({withOpacity(tint_, 0.25), withOpacity(tint_, 0.6), themeColor(QStringLiteral("textPrimary")),
                    pointFont(10, QFont::Bold), 4, QMargins(6, 2, 6, 2), {}, 0, QSize()});
  row->addWidget(format_);
  count_ = label(block, pointFont(10), "dj_count");
  row->addWidget(count_);
  remaining_ = label(block, monospacedFont(13, QFont::Medium), "dj_remaining");
  row->addWidget(remaining_);
  column->addLayout(row);
  overview_ = new DJWaveform(tint_, false, block);
  overview_->setObjectName(QStringLiteral("dj_overview_wave"));
  overview_->setFixedHeight(46);
  column->addWidget(overview_);
  new DJDropTarget(
      block, slot_, tint_,
      [this](const std::string& errorKey) {
        if (errorKey.empty())
          model_.refreshDeck(slot_);
        else
          model_.refuseLoad(slot_, errorKey);
      },
      services);
  return block;
}

QWidget* DJDeckPanel::transportRow() {
  auto* holder = new QWidget(this);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // It captures the locals by reference and so may run only inside this method. The click handler
  // outlives the method and therefore keeps its own copy of action.
  const auto textButton = [&](size_t i, int width) {
    auto* button = new DJChip(holder);
    const std::string action = kTextActions[i];
    button->setObjectName(QString::fromStdString("dj_" + action));
    button->setFixedSize(width, 30);
    connect(button, &QAbstractButton::clicked, this, [this, action] { model_.transport(slot_, action); });
    textButtons_[i] = button;
    row->addWidget(button);
  };
  textButton(0, 46);
  textButton(1, 32);
  play_ = new DJChip(holder);
  play_->setObjectName(QStringLiteral("dj_play"));
  connect(play_, &QAbstractButton::clicked, this, [this] { model_.transport(slot_, "play"); });
  row->addWidget(play_);
  textButton(2, 32);
  textButton(3, 46);
  row->addStretch(1);
  tempo_ = label(holder, monospacedFont(17, QFont::DemiBold), "dj_tempo_readout");
  setTextColour(tempo_, djDeckTextColor(tint_));
  bpm_ = label(holder, pointFont(9));
  row->addWidget(tempo_);
  row->addWidget(bpm_);
  return holder;
}

QWidget* DJDeckPanel::cueLoopRow() {
  auto* holder = new QWidget(this);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  // 4 rather than 6 between its eleven pieces: the row fits a deck of the main window at its smallest.
  row->setSpacing(4);
  // The row labels stay without text here; showDeck fills them by index from its rowKeys, so 0 is
  // the hot cue label, 1 the loop label and 2 the bars after the loop buttons.
  rowLabels_[0] = label(holder, pointFont(9));
  row->addWidget(rowLabels_[0]);
  for (size_t i = 0; i < hotCues_.size(); ++i) {
    auto* button = new DJChip(holder);
    // Counted from 1 in the action but from 0 in deck.cues: hotCues_[2] sends "cue3" and shows
    // deck.cues[2].
    const std::string action = "cue" + std::to_string(i + 1);
    button->setObjectName(QString::fromStdString("dj_" + action));
    button->setText(QString::number(i + 1));
    connect(button, &QAbstractButton::clicked, this, [this, action] { model_.transport(slot_, action); });
    hotCues_[i] = button;
    row->addWidget(button);
  }
  row->addWidget(verticalDivider(20, holder));
  rowLabels_[1] = label(holder, pointFont(9));
  row->addWidget(rowLabels_[1]);
  for (size_t i = 0; i < loops_.size(); ++i) {
    auto* button = new DJChip(holder);
    const std::string action = "loop" + std::to_string(kLoopBars[i]);
    button->setObjectName(QString::fromStdString("dj_" + action));
    button->setText(QString::number(kLoopBars[i]));
    connect(button, &QAbstractButton::clicked, this, [this, action] { model_.transport(slot_, action); });
    loops_[i] = button;
    row->addWidget(button);
  }
  rowLabels_[2] = label(holder, pointFont(9));
  row->addWidget(rowLabels_[2]);
  row->addStretch(1);
  return holder;
}

QWidget* DJDeckPanel::vizRow() {
  auto* card = new DJSurface(6, this);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(8, 5, 8, 5);
  row->setSpacing(6);
  vizIcon_ = new QLabel(card);
  row->addWidget(vizIcon_);
  for (size_t i = 0; i < vizModes_.size(); ++i) {
    auto* chip = new DJChip(card);
    const std::string mode = kVizModes[i];
    chip->setObjectName(QString::fromStdString("viz_" + mode));
    // The model's setViz takes mode, pump, hex, while setDeckViz takes mode, hex, pump. Each
    // control fills in its own field and passes nullopt for the others.
    connect(chip, &QAbstractButton::clicked, this,
            [this, mode] { model_.setViz(slot_, mode, std::nullopt, std::nullopt); });
    vizModes_[i] = chip;
    row->addWidget(chip);
  }
  row->addWidget(verticalDivider(16, card));
  pump_ = new DJChip(card);
  pump_->setObjectName(QStringLiteral("viz_pump"));
  // The switch is read at the moment of the click, so this flips the model's present value and not
  // one remembered from building.
  connect(pump_, &QAbstractButton::clicked, this,
          [this] { model_.setViz(slot_, std::nullopt, !model_.deck(slot_).vizPump, std::nullopt); });
  row->addWidget(pump_);
  row->addStretch(1);
  colourWell_ = new DJChip(card);
  colourWell_->setObjectName(QStringLiteral("viz_color"));
  connect(colourWell_, &QAbstractButton::clicked, this, &DJDeckPanel::chooseColour);
  row->addWidget(colourWell_);
  return card;
}

// open() returns at once, so the choice arrives later through colorSelected, which is sent only
// when the dialog is accepted; cancelling changes nothing. The dialog deletes itself on closing,
// so its pointer must not be kept.
void DJDeckPanel::chooseColour() {
  auto* dialog = new QColorDialog(nsColorFromHex(QString::fromStdString(model_.deck(slot_).vizHex)), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  dialog->setOption(QColorDialog::DontUseNativeDialog);
  connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& colour) {
    model_.setViz(slot_, std::nullopt, std::nullopt, hexFromColor(colour).toStdString());
  });
  dialog->open();
}

// An invalid colour gives "FFFFFF". Other colour models such as HSV are converted to RGB first. A
// component of one half is 32768 of 65535, which makes 127.5 and is cut to 7F.
QString DJDeckPanel::hexFromColor(const QColor& colour) {
  const QColor rgb = colour.isValid() ? colour.toRgb() : QColor(Qt::white);
  // From the 16-bit components in double: c / 255 of an 8-bit pick comes back
  // as c (float arithmetic may land just below it and truncate to c − 1).
  const auto byte = [](int component16) { return static_cast<int>(component16 / 65535.0 * 255.0 + 1e-6); };
  const QRgba64 wide = rgb.rgba64();
  return QString::fromStdString(formatC("%02X%02X%02X", byte(wide.red()), byte(wide.green()), byte(wide.blue())));
}

// djFilterSide reports off as an empty text, which becomes the translated word here: 0.05 reads as
// off, -0.25 as "HP 25%".
QString DJDeckPanel::filterText(float value) {
  const std::string side = djFilterSide(value);
  return side.empty() ? localized(QStringLiteral("dj_filter_off")) : QString::fromStdString(side);
}

// Writes the whole display from the model's deck on every call and compares nothing with the last
// one. It is also the style callback, which is why it sets theme colours and translated texts that
// do not depend on the deck.
void DJDeckPanel::showDeck() {
  const DJDeck& deck = model_.deck(slot_);
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor idle = withOpacity(Qt::white, kDeckIdleOpacity);

  title_->setText(deck.title.empty() ? localized(QStringLiteral("dj_empty")) : QString::fromStdString(deck.title));
  setTextColour(title_, primary);
  artist_->setText(QString::fromStdString(deck.artist));
  setTextColour(artist_, dim);
  refusal_->setText(deck.refusal.empty() ? QString() : localized(QString::fromStdString(deck.refusal)));
  // deck.refusal is a text key, not a sentence. Hiding the empty label gives its line back to the
  // header.
  refusal_->setVisible(!deck.refusal.empty());
  setTextColour(refusal_, kDeckRed);
  format_->setText(QString::fromStdString(deck.format));
  format_->setVisible(!deck.format.empty());
  count_->setText(localized(QStringLiteral("dj_objects")).arg(deck.objects));
  count_->setVisible(deck.objects >= 1);
  setTextColour(count_, dim);
  const double left = deck.dur - deck.pos;
  remaining_->setText(QString::fromStdString(formatMinutesSeconds(left)));
  // The duration test keeps a deck without a length dim, however little is left. With 200 seconds,
  // position 170 leaves 30 and stays dim; 171 leaves 29 and turns red.
  setTextColour(remaining_, deck.dur > 0 && left < kRedBelowSeconds ? kDeckRed : dim);
  overview_->setValues({deck.peaks, deck.pos, deck.dur, deck.cues});
  detail_->setValues({deck.peaks, deck.pos, deck.dur, deck.cues});

  const std::array<QString, 4> texts = {localized(QStringLiteral("dj_cue")), QStringLiteral("\u25C0\u25C0"),
                                        QStringLiteral("\u25B6\u25B6"), localized(QStringLiteral("dj_sync"))};
  for (size_t i = 0; i < textButtons_.size(); ++i) {
    textButtons_[i]->setText(texts[i]);
    // size() is the fixed size given in transportRow, 46 or 32 by 30, so the widths are written
    // down in one place.
    textButtons_[i]->setLook({idle, withOpacity(tint_, 0.35), primary, pointFont(11, QFont::DemiBold), 6, {}, {},
                              0, textButtons_[i]->size()});
  }
  play_->setLook({tint_, QColor(), Qt::black, pointFont(15, QFont::Black), 6, {},
                  deck.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 15, QSize(46, 30)});
  // A deck at 120 with tempo 0.5 and range "16" is multiplied by 1.08 and reads 129.6.
  const float tempo = djEffectiveTempo(deck.bpm, deck.tempo, deck.tempoRange);
  tempo_->setText(QString::fromStdString(formatC("%.1f", static_cast<double>(tempo))));
  bpm_->setText(localized(QStringLiteral("dj_bpm")));
  setTextColour(bpm_, dim);

  const std::array<const char*, 3> rowKeys = {"dj_hotcue", "dj_loop", "dj_bars"};
  for (size_t i = 0; i < rowLabels_.size(); ++i) {
    rowLabels_[i]->setText(localized(QLatin1String(rowKeys[i])));
    setTextColour(rowLabels_[i], dim);
  }
  for (size_t i = 0; i < hotCues_.size(); ++i) {
    // The list may be shorter than the row of buttons, so its length is tested before the entry is
    // read. A value of 0 or less shows as not set.
    const bool set = i < deck.cues.size() && deck.cues[i] > 0;
    hotCues_[i]->setLook({set ? withOpacity(tint_, 0.5) : idle, QColor(), primary, pointFont(11, QFont::Bold), 5, {},
                          {}, 0, QSize(30, 26)});
  }
  for (size_t i = 0; i < loops_.size(); ++i) {
    const bool on = deck.loopBars == kLoopBars[i];
    loops_[i]->setLook({on ? withOpacity(tint_, 0.6) : idle, QColor(), primary, pointFont(11, QFont::DemiBold), 5,
                        {}, {}, 0, QSize(28, 26)});
  }

  // The colour is drawn into the pixmap, so the icon has to be made again for a new theme; the
  // pixel ratio keeps it sharp on dense screens.
  vizIcon_->setPixmap(djSymbol(QStringLiteral("circle.hexagongrid.fill"), 11, dim, devicePixelRatioF()));
  for (size_t i = 0; i < vizModes_.size(); ++i) {
    const std::string mode = kVizModes[i];
    const bool on = deck.vizMode == mode;
    vizModes_[i]->setText(localized(QString::fromStdString("viz_" + mode)));
    vizModes_[i]->setToolTip(localized(QString::fromStdString("viz_" + mode + "_help")));
    vizModes_[i]->setLook({on ? withOpacity(tint_, 0.4) : idle, QColor(), primary, pointFont(9, QFont::DemiBold), 4,
                           QMargins(7, 4, 7, 4), {}, 0, QSize()});
  }
  pump_->setText(localized(QStringLiteral("viz_pump")));
  pump_->setLook({deck.vizPump ? tint_ : idle, QColor(), deck.vizPump ? QColor(Qt::black) : dim,
                  pointFont(9, deck.vizPump ? QFont::Bold : QFont::Normal), 4, QMargins(7, 4, 7, 4),
                  deck.vizPump ? QStringLiteral("waveform.circle.fill") : QStringLiteral("waveform.circle"), 11,
                  QSize()});
  colourWell_->setToolTip(localized(QStringLiteral("viz_color_help")));
  colourWell_->setLook({nsColorFromHex(QString::fromStdString(deck.vizHex)), withOpacity(Qt::white, 0.3), primary,
                        pointFont(9), 4, {}, {}, 0, QSize(38, 20)});

  // Both children get the same deck that filled the labels above, so the panel shows one state
  // throughout.
  strip_->showDeck(deck);
  morph_->showDeck(deck);
}
