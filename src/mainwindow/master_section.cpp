/*
 * Shows the current output levels as a row of meters and keeps that row matched to the output mode
 * and the rig. Nothing notifies it of changes: while visible, a timer calls refresh, which
 * compares the mode and the speakers with those the strips were built from. A difference rebuilds
 * the strips, and then each meter takes the level of its speaker's channel. Hiding the section
 * stops the timer.
 */
#include "mainwindow/master_section.h"

#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/meter_scale.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "engine/speaker_rig.h"
#include "mixer/speaker_gains.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QColor masterWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

QFont nameFont(QFont::Weight weight) {
  // Half a point below what pixel sizes can say: 6.5 device-independent pixels at 96 dpi.
  QFont font = monospacedFont(7, weight);
  // Gives 4.875 points, replacing the size of 7 asked for above, since pixel sizes are whole
  // numbers.
  font.setPointSizeF(6.5 * 72.0 / 96.0);
  return font;
}

// A column centred on the meter above its one-line label.
QWidget* column(QWidget* meter, const QString& label, QFont::Weight weight) {
  // Made without a parent; adding it to the section's row later gives it one, and the meter and
  // label belong to it.
  auto* strip = new QWidget;
  auto* lines = new QVBoxLayout(strip);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  meter->setFixedHeight(MasterSection::kMeterHeight);
  lines->addWidget(meter, 0, Qt::AlignHCenter);
  auto* name = new QLabel(label, strip);
  name->setFont(nameFont(weight));
  name->setAlignment(Qt::AlignHCenter);
  lines->addWidget(name, 0, Qt::AlignHCenter);
  return strip;
}

}  // namespace

std::vector<TALVENRigSpeaker> masterSpeakers(const std::string& outputMode,
                                             std::span<const TALVENRigSpeaker> rigSpeakers) {
  // A rig without speakers falls through to the stereo pair, so there is always something to
  // meter.
  if (outputMode == "rig" && !rigSpeakers.empty()) {
    std::vector<TALVENRigSpeaker> sorted(rigSpeakers.begin(), rigSpeakers.end());
    sortRigSpeakersByChannel(sorted);
    return sorted;
  }
  return {{.name = "L", .channel = 1}, {.name = "R", .channel = 2}};
}

float speakerChannelLevel(std::span<const float> levels, int64_t channel) {
  // Channels count from 1: with three levels, channel 3 reads index 2, while 0 and 4 give silence.
  // The check comes before the cast, which would turn a negative channel into a huge index.
  if (channel < 1 || channel > static_cast<int64_t>(levels.size())) return 0.0f;
  return levels[static_cast<size_t>(channel - 1)];
}

MasterSection::MasterSection(SpeakerRig& rig, QWidget* parent) : QWidget(parent), rig_(rig) {
  setObjectName(QStringLiteral("masterSection"));
  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(18, 0, 18, 16);
  lines->setSpacing(6);
  caption_ = new QLabel(this);
  caption_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  lines->addWidget(caption_, 0, Qt::AlignLeft);
  row_ = new QHBoxLayout;
  row_->setSpacing(3);
  row_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  lines->addLayout(row_);
  // 1000 / 30 in whole numbers is 33 milliseconds.
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &MasterSection::refresh);
  keepStyled(*this, [this] { applyTexts(); });
  rebuildStrips();
}

void MasterSection::applyTexts() {
  caption_->setText(localized(QStringLiteral("master")).toUpper());
  setTextColour(caption_, themeColor(QStringLiteral("glow")));
  for (QWidget* strip : strips_)
    for (QLabel* name : strip->findChildren<QLabel*>()) setTextColour(name, themeColor(QStringLiteral("textDim")));
}

// Deleting a strip deletes its meter and takes it out of the row, so both pointer lists are
// emptied before anything new is built.
void MasterSection::rebuildStrips() {
  for (QWidget* strip : strips_) delete strip;
  strips_.clear();
  meters_.clear();
  // Remembers the inputs as copies, against which refresh detects the next change.
  builtMode_ = rigOutputMode;
  builtFrom_ = rig_.speakers();
  speakers_ = masterSpeakers(builtMode_, builtFrom_);
  // One blank under each scale keeps it level with the strips' names.
  strips_.push_back(column(new MeterScale(ScaleSide::left, true, masterWhite(0.35f)), QStringLiteral(" "), QFont::Normal));
  for (const TALVENRigSpeaker& speaker : speakers_) {
    auto* meter = new MeterBar(0.0f, 0.0f, false, 6, 0.9f);
    meters_.push_back(meter);
    strips_.push_back(column(meter, QString::fromStdString(speaker.name), QFont::Medium));
  }
  strips_.push_back(column(new MeterScale(ScaleSide::right, true, masterWhite(0.35f)), QStringLiteral(" "), QFont::Normal));
  for (QWidget* strip : strips_) row_->addWidget(strip, 0, Qt::AlignBottom);
  // New labels have no theme colour yet.
  applyTexts();
}

void MasterSection::refresh() {
  // Must come before the levels: the loop pairs meters_[i] with speakers_[i], which only a rebuild
  // brings into line.
  if (builtMode_ != rigOutputMode || builtFrom_ != rig_.speakers()) rebuildStrips();
  for (size_t i = 0; i < meters_.size(); ++i)
    meters_[i]->setLevel(speakerChannelLevel(lastSpeakerLevels, speakers_[i].channel));
}

void MasterSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshing at once avoids showing old strips or levels until the first tick.
  refresh();
  timer_.start();
}

void MasterSection::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}
