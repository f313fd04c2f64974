/*
 * Shows the output meters, the master fader and three loudness readouts, polled by a timer that
 * runs while the section is shown. Each tick copies the shared atomic levels into levels_, keeps
 * the highest as peak_, and then writes meters and texts from those copies. The fader works
 * through the model: a move calls setMaster, and masterChanged brings the value back. When the
 * speakers change, the meters are built anew from the levels already stored.
 */
#include "dj/master_section.h"

#include "analysis/loudness.h"
#include "app/fader_vertical.h"
#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/settings_mirrors.h"
#include "dj/dj_model.h"
#include "dj/master_rules.h"
#include "engine/speaker_rig.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPollMs = 33;  // 1/30 s
constexpr int kMasterMeterHeight = 96;
constexpr double kMasterFaderWidth = 28;
constexpr float kMeterClip = 0.9f;
constexpr double kBoxRadius = 5;
constexpr qreal kBoxOpacity = 0.05;
const QColor kFaderTint = QColor::fromRgbF(0.49f, 0.36f, 1.0f);
const QColor kMasterRed(255, 59, 48);
const QColor kOrange(255, 149, 0);
const QColor kBlue(0, 122, 255);
const QColor kGreen(52, 199, 89);
const QColor kGrey(142, 142, 147);

QLabel* makeLabel(QWidget* parent, const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(alignment);
  return label;
}

// There is no default case, so a compiler that checks enum switches can point out a band added
// later. No reading ends at the grey below.
QColor bandColor(DJLoudnessBand band) {
  switch (band) {
    case DJLoudnessBand::red: return kMasterRed;
    case DJLoudnessBand::orange: return kOrange;
    case DJLoudnessBand::blue: return kBlue;
    case DJLoudnessBand::green: return kGreen;
    case DJLoudnessBand::none: break;
  }
  return kGrey;
}

// The loudness box: three readouts sharing its width on a faint rounded fill.
class LoudnessBox final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
    painter.fillPath(box, withOpacity(Qt::white, kBoxOpacity));
  }
};

}  // namespace

DJMasterSection::DJMasterSection(DJModel& model, DJMasterSources sources, QWidget* parent)
    : QWidget(parent), model_(model), sources_(sources), timer_(new QTimer(this)) {
  // Only the interval is set here; showEvent starts the timer, so a section that is never shown
  // never polls.
  timer_->setInterval(kPollMs);
  connect(timer_, &QTimer::timeout, this, &DJMasterSection::poll);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->setSpacing(0);
  title_ = makeLabel(this, pointFont(10, QFont::DemiBold));
  peakText_ = makeLabel(this, monospacedFont(10), Qt::AlignRight | Qt::AlignVCenter);
  peakText_->setObjectName(QStringLiteral("dj_master_peak"));
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(peakText_);
  column->addLayout(header);

  auto* levelRow = new QHBoxLayout;
  levelRow->setSpacing(5);
  levelRow->addStretch(1);
  // The meters have a host widget of fixed height, so rebuildMeters can change their number
  // without touching the fader beside them.
  auto* meters = new QWidget(this);
  meters->setFixedHeight(kMasterMeterHeight);
  meterRow_ = new QHBoxLayout(meters);
  meterRow_->setContentsMargins(0, 0, 0, 0);
  meterRow_->setSpacing(1);
  levelRow->addWidget(meters, 0, Qt::AlignBottom);
  // The fader is as high as the meter host, and both are aligned to the bottom, so their ends line
  // up.
  fader_ = new FaderVertical(model_.master(), {0, 1}, kFaderTint, std::nullopt, true, kMasterMeterHeight, kMasterFaderWidth,
                             [this](float v) { model_.setMaster(v); }, this);
  fader_->setObjectName(QStringLiteral("dj_master_fader"));
  levelRow->addWidget(fader_, 0, Qt::AlignBottom);
  levelRow->addStretch(1);
  column->addLayout(levelRow);

  channels_ = makeLabel(this, pointFont(8), Qt::AlignCenter);
  channels_->setObjectName(QStringLiteral("dj_master_channels"));
  column->addWidget(channels_, 0, Qt::AlignHCenter);

  loudnessBox_ = new LoudnessBox(this);
  auto* readouts = new QHBoxLayout(loudnessBox_);
  readouts->setContentsMargins(0, 3, 0, 3);
  readouts->setSpacing(0);
  // The order here must match the order of the values in showLoudness, since the index alone ties
  // a name to its reading.
  const std::array<QString, 3> names = {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("I")};
  for (size_t i = 0; i < names.size(); ++i) {
    auto* readout = new QVBoxLayout;
    readout->setSpacing(0);
    loudnessNames_[i] = makeLabel(loudnessBox_, pointFont(7, QFont::Bold), Qt::AlignCenter);
    loudnessNames_[i]->setText(names[i]);
    loudnessValues_[i] = makeLabel(loudnessBox_, monospacedFont(10), Qt::AlignCenter);
    loudnessValues_[i]->setObjectName(QStringLiteral("dj_loudness_") + names[i]);
    loudnessValues_[i]->setMinimumWidth(0);
    readout->addWidget(loudnessNames_[i]);
    readout->addWidget(loudnessValues_[i]);
    // Equal stretch gives each readout a third of the box, so a longer number does not push its
    // neighbours aside.
    readouts->addLayout(readout, 1);
  }
  column->addWidget(loudnessBox_);

  // This also moves the fader when the master level is changed by something other than the fader.
  connect(&model_, &DJModel::masterChanged, this, [this] { fader_->setValue(model_.master()); });
  connect(&sources_.rig, &SpeakerRig::speakersChanged, this, &DJMasterSection::rebuildMeters);
  // The signal reports later changes only, so the first set of meters is built by hand.
  rebuildMeters();
  // Comes last because applyStyle writes to the labels made above.
  keepStyled(*this, [this] { applyStyle(); });
}

void DJMasterSection::applyStyle() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  title_->setText(localized(QStringLiteral("dj_master")));
  setTextColour(title_, dim);
  setTextColour(channels_, dim);
  for (QLabel* name : loudnessNames_) setTextColour(name, dim);
  // The colours of these readouts depend on their values as well as on the theme, so both are
  // written again from here.
  showLevels();
  showLoudness();
}

// The channel text gives the number of meters, not of speakers: none gives 2 meters, 12 give 12
// narrow ones, and 24 stop at 16 and read "16 ch". levels_ must have an entry for each meter that
// djMeterCount can ask for.
void DJMasterSection::rebuildMeters() {
  const size_t speakers = sources_.rig.speakers().size();
  const int count = djMeterCount(speakers);
  // Deleting a meter also takes it out of the row's layout. The list is cleared straight after, as
  // its pointers are no longer valid.
  for (MeterBar* meter : meters_) delete meter;
  meters_.clear();
  for (int i = 0; i < count; ++i) {
    // The meter starts at the last polled level, so a rebuild does not drop the bars to zero until
    // the next tick. It gets its parent when the row adds it.
    auto* meter = new MeterBar(levels_[static_cast<size_t>(i)], 0, true, djMeterWidth(speakers), kMeterClip);
    meterRow_->addWidget(meter);
    meters_.push_back(meter);
  }
  channels_->setText(QString::number(count) + QStringLiteral(" ch"));
}

void DJMasterSection::showEvent(QShowEvent* event) {
  // The restart puts the first tick a full interval after the show; until then the last values
  // stay on screen.
  timer_->stop();
  timer_->start();
  QWidget::showEvent(event);
}

void DJMasterSection::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

// The peak is taken over all of levels_, not only the channels that have a meter. With two meters
// and 0.7 on the fifth channel, the readout still gives about -3.1 dB.
void DJMasterSection::poll() {
  float peak = 0;
  for (size_t i = 0; i < levels_.size(); ++i) {
    // Relaxed loads are enough, because each level is shown on its own and no other data depends
    // on its order. The source must have at least as many entries as levels_.
    levels_[i] = sources_.levels[i].load(std::memory_order_relaxed);
    peak = std::max(peak, levels_[i]);
  }
  peak_ = peak;
  showLevels();
  showLoudness();
}

// Works from the stored levels alone, so a change of style can call it between ticks without
// reading the sources.
void DJMasterSection::showLevels() {
  for (size_t i = 0; i < meters_.size(); ++i) meters_[i]->setLevel(levels_[i]);
  peakText_->setText(QString::fromStdString(djPeakText(peak_)));
  // The comparison is strict: exactly 0.99 keeps the dim colour, while 1.0, shown as 0.0 dB, is
  // red.
  setTextColour(peakText_, peak_ > kDJPeakRed ? kMasterRed : themeColor(QStringLiteral("textDim")));
}

void DJMasterSection::showLoudness() {
  // The target is read on every call, so a changed setting recolours the readouts at the next
  // tick.
  const float target = lufsTargetLUFS.load(std::memory_order_relaxed);
  // The three values are loaded one by one and may come from slightly different moments, which
  // does no harm as each is shown and coloured by itself.
  const std::array<float, 3> values = {liveMomentaryLUFS.load(std::memory_order_relaxed),
                                       liveShortTermLUFS.load(std::memory_order_relaxed),
                                       liveIntegratedLUFS.load(std::memory_order_relaxed)};
  for (size_t i = 0; i < values.size(); ++i) {
    loudnessValues_[i]->setText(QString::fromStdString(djLoudnessText(values[i])));
    setTextColour(loudnessValues_[i], bandColor(djLoudnessBand(values[i], target)));
  }
}
