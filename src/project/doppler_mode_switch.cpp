/*
 * Builds a row of chips, one per mode, and keeps their colours in step with one track of the
 * project. A click only asks the project to set the mode; the chips are recoloured when the
 * project reports tracksChanged, so the track stays the one source of what is lit. The string made
 * by chipName serves both as the key of the localized label and as the object name by which a chip
 * is found again.
 */
#include "project/doppler_mode_switch.h"

#include "core/localized_text.h"
#include "project/edit_project.h"
#include "project/row_chip.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>

namespace {

QColor switchWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

QFont modeFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(9);
  font.setWeight(QFont::DemiBold);
  return font;
}

QString chipName(const std::string& mode) { return QStringLiteral("doppler_") + QString::fromStdString(mode); }

}  // namespace

// The alpha matters beyond the look: showTrack picks a white label for a fill that is not fully
// opaque, so a new translucent mode colour gets white text too.
QColor DopplerModeSwitch::modeColor(const std::string& mode) {
  if (mode == "real") return QColor::fromRgbF(0.49f, 0.36f, 1.0f);
  if (mode == "free") return QColor::fromRgbF(0.78f, 0.43f, 0.84f);
  return switchWhite(0.25f);
}

DopplerModeSwitch::DopplerModeSwitch(EditProject& edit, std::string trackId, std::vector<std::string> modes,
                                     QWidget* parent)
    : QWidget(parent), edit_(edit), trackId_(std::move(trackId)), modes_(std::move(modes)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  const QFont font = modeFont();
  // Measured with the same font the chips draw with, so a label 30 pixels wide gives a chip 44
  // wide.
  const QFontMetrics metrics(font);
  for (const std::string& mode : modes_) {
    const QString text = talvenLocalized(chipName(mode));
    // The label padded by 7 left and right, 3 above and below.
    auto* chip = new TALVENRowChip(QSize(metrics.horizontalAdvance(text) + 14, metrics.height() + 6), 4, this);
    chip->setObjectName(chipName(mode));
    chip->setLabelText(text, font);
    // The mode is captured by copy, because the loop's reference is gone by the time a click
    // arrives.
    connect(chip, &QAbstractButton::clicked, this, [this, mode] { edit_.setTrackDopplerMode(trackId_, mode); });
    row->addWidget(chip, 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  connect(&edit_, &EditProject::tracksChanged, this, &DopplerModeSwitch::showTrack);
  // The signal reports later changes only, so the first colours are set here.
  showTrack();
}

void DopplerModeSwitch::showTrack() {
  // A track that no longer exists gives no index, and then no chip is lit.
  const std::optional<size_t> index = edit_.trackIndex(trackId_);
  const std::string current = index ? edit_.tracks()[*index].dopplerMode : std::string();
  for (const std::string& mode : modes_) {
    auto* chip = findChild<TALVENRowChip*>(chipName(mode), Qt::FindDirectChildrenOnly);
    const bool lit = index && current == mode;
    // Black reads on the coloured fills; the grey of "off" is a veil of white
    // over the dark panel, on which white reads.
    const QColor litLabel = modeColor(mode).alphaF() < 1 ? QColor(Qt::white) : QColor(Qt::black);
    chip->setColors(lit ? modeColor(mode) : switchWhite(0.06f), lit ? litLabel : switchWhite(0.5f));
  }
}
