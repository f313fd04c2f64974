#include "mixing/main_mixer_view.h"

#include "app/db_fader.h"
#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/meter_scale.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "scene3d/space_monitor_hub.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMeterHeight = 225;
constexpr int kFaderHeight = 185;
constexpr float kDbMin = -60.0f, kDbMax = 6.0f;
const std::vector<float> kTicks{6, 0, -6, -12, -24, -48};
const QColor kDimOn = QColor::fromRgbF(0.95f, 0.7f, 0.2f);

std::set<int64_t> mutedChannels() {
  std::set<int64_t> channels;
  for (int64_t ch = 1; ch <= 64; ++ch)
    if (isSpeakerMuted(ch)) channels.insert(ch);
  return channels;
}

// Fonts are sized in whole pixels: the names' 6.5 pt round up to 7.
constexpr int kNamePoints = 7;

QLabel* monoLabel(const QString& text, int points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(monospacedFont(points, weight));
  setTextColour(label, colour);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A small letter button over a rounded rectangle: the on colour at `fill`
// opacity when lit, else white at 8 %.
void styleLetter(QAbstractButton* button, bool lit, const QColor& on, qreal fill, const QColor& litText,
                 const QColor& unlitText) {
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 3px; }")
                            .arg(withOpacity(lit ? on : Qt::white, lit ? fill : 0.08).name(QColor::HexArgb),
                                 (lit ? litText : unlitText).name(QColor::HexArgb)));
}

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 180);
  line->setAutoFillBackground(true);
  QPalette colours = line->palette();
  colours.setColor(QPalette::Window, withOpacity(Qt::white, 0.08));
  line->setPalette(colours);
  return line;
}

QWidget* scaleColumn(ScaleSide side, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(2);
  auto* scale = new MeterScale(side, true, withOpacity(Qt::white, 0.35), column);
  scale->setFixedHeight(kMeterHeight);
  stack->addWidget(scale, 0, Qt::AlignHCenter);
  // As high as a strip's name, so that the scale stands level with the meters.
  stack->addWidget(monoLabel(QStringLiteral(" "), kNamePoints, QFont::Normal, Qt::transparent, column));
  stack->addSpacing(2 + 14);
  return column;
}
}  // namespace

MainMixerView::MainMixerView(SpaceMonitorHub& hub, SpeakerRig& rig, std::span<const std::atomic<float>> liveMeters,
                             QWidget* parent)
    : QWidget(parent), hub_(hub), rig_(rig), liveMeters_(liveMeters) {
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->setSizeConstraint(QLayout::SetFixedSize);

  heading_ = new QLabel(this);
  heading_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  heading_->setContentsMargins(18, 12, 18, 12);
  root->addWidget(heading_);

  auto* row = new QWidget(this);
  stripRow_ = new QHBoxLayout(row);
  stripRow_->setContentsMargins(18, 0, 18, 16);
  stripRow_->setSpacing(4);
  stripRow_->setAlignment(Qt::AlignBottom);
  stripRow_->addWidget(scaleColumn(ScaleSide::left, row), 0, Qt::AlignBottom);
  stripRow_->addWidget(scaleColumn(ScaleSide::right, row), 0, Qt::AlignBottom);
  stripRow_->addSpacing(16);
  stripRow_->addWidget(divider(row), 0, Qt::AlignBottom);
  stripRow_->addSpacing(16);

  mixerReadout_ = monoLabel({}, 8, QFont::Normal, withOpacity(Qt::white, 0.55), row);
  mixerLabel_ = monoLabel({}, 9, QFont::Medium, withOpacity(Qt::white, 0.6), row);
  mixerFader_ = new TALVENDBFader(mixerVolume.load(std::memory_order_relaxed), themeColor(QStringLiteral("accent2")),
                                  kFaderHeight, [this](float g) {
                                    talvenSetMixerVolume(g);
                                    refreshLevels();
                                  },
                                  kDbMin, kDbMax, kTicks, row);
  auto* spacer = new QWidget(row);
  spacer->setFixedSize(22, 16);
  stripRow_->addWidget(faderColumn(mixerFader_, mixerReadout_, mixerLabel_, spacer), 0, Qt::AlignBottom);
  stripRow_->addSpacing(16);
  stripRow_->addWidget(divider(row), 0, Qt::AlignBottom);
  stripRow_->addSpacing(16);

  masterReadout_ = monoLabel({}, 8, QFont::Normal, withOpacity(Qt::white, 0.55), row);
  masterLabel_ = monoLabel({}, 9, QFont::Medium, withOpacity(Qt::white, 0.6), row);
  masterFader_ = new TALVENDBFader(masterVolume.load(std::memory_order_relaxed), themeColor(QStringLiteral("glow")),
                                   kFaderHeight, [this](float g) {
                                     talvenSetOutputVolume(g);
                                     refreshLevels();
                                   },
                                   kDbMin, kDbMax, kTicks, row);
  auto* toggles = new QWidget(row);
  auto* toggleRow = new QHBoxLayout(toggles);
  toggleRow->setContentsMargins(0, 0, 0, 0);
  toggleRow->setSpacing(4);
  auto toggle = [&](const QString& letter) {
    auto* b = new QPushButton(letter, toggles);
    b->setFont(monospacedFont(9, QFont::Bold));
    b->setFixedSize(22, 16);
    toggleRow->addWidget(b);
    return b;
  };
  masterMute_ = toggle(QStringLiteral("M"));
  masterDim_ = toggle(QStringLiteral("D"));
  connect(masterMute_, &QAbstractButton::clicked, this, [this] {
    toggleOutputMute();
    mirrorToHub();
    refreshLevels();
  });
  connect(masterDim_, &QAbstractButton::clicked, this, [this] {
    toggleOutputDim();
    mirrorToHub();
  });
  stripRow_->addWidget(faderColumn(masterFader_, masterReadout_, masterLabel_, toggles), 0, Qt::AlignBottom);
  root->addWidget(row);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(18, 0, 18, 8);
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto plain = [&](auto action) {
    auto* b = new QPushButton(this);
    b->setFlat(true);
    b->setFont(monospacedFont(9, QFont::Medium));
    setTextColour(b, withOpacity(Qt::white, 0.7));
    connect(b, &QAbstractButton::clicked, this, [this, action] {
      action();
      mirrorToHub();
    });
    buttons->addWidget(b);
    return b;
  };
  muteAll_ = plain(talvenMuteAllSpeakers);
  unmuteAll_ = plain(talvenUnmuteAllSpeakers);
  buttons->addStretch(1);
  root->addLayout(buttons);

  connect(&hub_, &SpaceMonitorHub::speakerMutedChanged, this, &MainMixerView::restyleMutes);
  connect(&hub_, &SpaceMonitorHub::masterMutedChanged, this, &MainMixerView::restyleMasterToggles);
  connect(&hub_, &SpaceMonitorHub::masterDimmedChanged, this, &MainMixerView::restyleMasterToggles);
  // The desk shows the rig that plays: edits of the rig's properties wait
  // until the rig is applied (the sheet's Done, the filter editor, save-as).
  connect(&rig_, &SpeakerRig::applied, this, &MainMixerView::rebuildStrips);

  refresh_ = new QTimer(this);
  refresh_->setInterval(1000 / 30);
  connect(refresh_, &QTimer::timeout, this, &MainMixerView::refreshLevels);

  rebuildStrips();
  keepStyled(*this, [this] { applyTexts(); });
}

QWidget* MainMixerView::faderColumn(TALVENDBFader* fader, QLabel* readout, QLabel* label, QWidget* below) {
  auto* column = new QWidget(fader->parentWidget());
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  auto* levels = new QVBoxLayout;
  levels->setSpacing(3);
  levels->addWidget(fader, 0, Qt::AlignHCenter);
  levels->addWidget(readout);
  stack->addLayout(levels);
  stack->addWidget(label);
  stack->addWidget(below, 0, Qt::AlignHCenter);
  return column;
}

void MainMixerView::applyTexts() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  setPalette(colours);
  heading_->setText(localized(QStringLiteral("main_mixer")).toUpper());
  setTextColour(heading_, themeColor(QStringLiteral("glow")));
  mixerLabel_->setText(localized(QStringLiteral("mixer")));
  masterLabel_->setText(localized(QStringLiteral("master")));
  muteAll_->setText(localized(QStringLiteral("mute_all")));
  unmuteAll_->setText(localized(QStringLiteral("unmute_all")));
  for (const StripWidgets& s : strips_) s.mute->setToolTip(localized(QStringLiteral("mute_speaker")));
  restyleMasterToggles();
  restyleMutes();
  refreshLevels();
}

void MainMixerView::rebuildStrips() {
  for (StripWidgets& s : strips_) delete s.meter->parentWidget();
  strips_.clear();
  int index = firstStripIndex_;
  for (const MainMixerStrip& strip : mainMixerStrips(rigOutputMode, TALVEN_RIG_SPEAKERS)) {
    auto* box = new QWidget(stripRow_->parentWidget());
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* meter = new MeterBar(0.0f, 0.0f, false, 18, 0.9f, box);
    meter->setFixedSize(20, kMeterHeight);
    stack->addWidget(meter, 0, Qt::AlignHCenter);
    QLabel* name = monoLabel(strip.name, kNamePoints, QFont::Medium, themeColor(QStringLiteral("textDim")), box);
    stack->addWidget(name);
    auto* mute = new QPushButton(QStringLiteral("M"), box);
    mute->setFont(monospacedFont(8, QFont::Bold));
    mute->setFixedSize(18, 14);
    mute->setToolTip(localized(QStringLiteral("mute_speaker")));
    const int64_t ch = strip.ch;
    connect(mute, &QAbstractButton::clicked, this, [this, ch] {
      talvenToggleSpeakerMute(ch);
      mirrorToHub();
    });
    stack->addWidget(mute, 0, Qt::AlignHCenter);
    stripRow_->insertWidget(index++, box, 0, Qt::AlignBottom);
    strips_.push_back({strip, meter, name, mute});
  }
  restyleMutes();
  refreshLevels();
}

void MainMixerView::restyleMutes() {
  const std::set<int64_t>& muted = hub_.speakerMuted();
  const QColor dim = themeColor(QStringLiteral("textDim"));
  for (const StripWidgets& s : strips_) {
    setTextColour(s.name, dim);
    styleLetter(s.mute, muted.count(s.strip.ch) > 0, Qt::red, 0.85, Qt::white, dim);
  }
}

void MainMixerView::restyleMasterToggles() {
  const QColor off = themeColor(QStringLiteral("textDim"));
  styleLetter(masterMute_, hub_.masterMuted(), Qt::red, 0.9, Qt::white, off);
  styleLetter(masterDim_, hub_.masterDimmed(), kDimOn, 0.9, Qt::black, off);
}

void MainMixerView::refreshLevels() {
  for (const StripWidgets& s : strips_) s.meter->setLevel(mainMixerLevel(s.strip.ch, hub_.levels(), liveMeters_));
  const float mixer = mixerVolume.load(std::memory_order_relaxed);
  const float master = masterVolume.load(std::memory_order_relaxed);
  mixerFader_->setValue(mixer);
  masterFader_->setValue(master);
  mixerReadout_->setText(faderReadout(mixer));
  if (outputMuted.load(std::memory_order_relaxed)) {
    masterReadout_->setText(QStringLiteral("MUTE"));
    setTextColour(masterReadout_, Qt::red);
  } else {
    masterReadout_->setText(faderReadout(master));
    setTextColour(masterReadout_, withOpacity(Qt::white, 0.55));
  }
}

void MainMixerView::mirrorToHub() {
  hub_.setSpeakerMuted(mutedChannels());
  hub_.setMasterMuted(outputMuted.load(std::memory_order_relaxed));
  hub_.setMasterDimmed(outputDimmed.load(std::memory_order_relaxed));
}

void MainMixerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  mirrorToHub();
  refresh_->start();
}

void MainMixerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refresh_->stop();
}
