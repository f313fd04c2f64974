/*
 * Builds the row of chips and keeps it in step with the project. The row stores no flag itself: a
 * press only calls the project's toggle, and the chips change once tracksChanged leads showTrack
 * to read the track again. The project is held by reference and must outlive the row.
 */
#include "project/mute_solo_buttons.h"

#include "core/localized_text.h"
#include "project/edit_project.h"
#include "project/row_chip.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int chipHeight = 22;
constexpr int wideChip = 34;
constexpr int narrowChip = 26;
constexpr int headerWidth = 14;
constexpr int symbolSize = 11;

// Fills of the lit chips.
const QColor enabledColor = QColor::fromRgbF(0.36f, 0.88f, 0.88f);
const QColor ballHiddenColor = QColor::fromRgbF(0.55f, 0.45f, 1.0f);
const QColor ballSoloColor = QColor::fromRgbF(0.45f, 1.0f, 0.6f);
const QColor muteColor = QColor::fromRgbF(0.95f, 0.25f, 0.25f);
const QColor soloColor = QColor::fromRgbF(1.0f, 0.82f, 0.2f);

QColor buttonWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

// A lit chip has black lettering on its colour; an unlit one has a white fill at 8% opacity with
// lettering at 60%.
void light(TALVENRowChip* chip, bool lit, const QColor& litColor) {
  chip->setColors(lit ? litColor : buttonWhite(0.08f), lit ? QColor(Qt::black) : buttonWhite(0.6f));
}

QFont chipFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  font.setBold(true);
  return font;
}

}  // namespace

MuteSoloButtons::MuteSoloButtons(EditProject& edit, std::string trackId, QWidget* parent)
    : QWidget(parent), edit_(edit), trackId_(std::move(trackId)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  const auto header = [&](const char* symbol) {
    auto* label = new QLabel(this);
    label->setFixedWidth(headerWidth);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(rowSymbol(QLatin1String(symbol), symbolSize, buttonWhite(0.7f), devicePixelRatioF()));
    row->addWidget(label, 0, Qt::AlignVCenter);
  };
  // Makes a chip, wires its press to one of the project's toggles and appends it to the row, so
  // the order of the calls below is the order on screen.
  const auto chip = [&](const char* name, int width, const char* tipKey, void (EditProject::*toggle)(const std::string&)) {
    auto* button = new TALVENRowChip(QSize(width, chipHeight), 5, this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(talvenLocalized(QLatin1String(tipKey)));
    // The toggle is captured by value because this lambda outlives the constructor. The id is read
    // from the member at each press, so after setTrackId the same connection acts on the new
    // track.
    connect(button, &QAbstractButton::clicked, this, [this, toggle] { (edit_.*toggle)(trackId_); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
  };

  header("power");
  // Gets no label here: showTrack writes ON or OFF, while the other four chips keep the symbol or
  // letter set once below.
  enabled_ = chip("enabled", wideChip, "tip_enabled", &EditProject::toggleTrackEnabled);
  header("circle.dotted");
  ballMuted_ = chip("ballMuted", narrowChip, "tip_ball_hide", &EditProject::toggleTrackBallMuted);
  ballMuted_->setLabelSymbol(QStringLiteral("eye.slash"));
  ballSolo_ = chip("ballSolo", narrowChip, "tip_ball_solo", &EditProject::toggleTrackBallSolo);
  ballSolo_->setLabelSymbol(QStringLiteral("eye"));
  header("speaker.wave.2.fill");
  muted_ = chip("muted", narrowChip, "tip_mute", &EditProject::toggleTrackMute);
  muted_->setLabelText(QStringLiteral("M"), chipFont());
  solo_ = chip("solo", narrowChip, "tip_solo", &EditProject::toggleTrackSolo);
  solo_->setLabelText(QStringLiteral("S"), chipFont());
  row->addStretch(1);

  connect(&edit_, &EditProject::tracksChanged, this, &MuteSoloButtons::showTrack);
  // Must come after all five chips are made, since showTrack uses every pointer and none has a
  // value before that.
  showTrack();
}

void MuteSoloButtons::setTrackId(std::string trackId) {
  if (trackId == trackId_) return;
  trackId_ = std::move(trackId);
  showTrack();
}

void MuteSoloButtons::showTrack() {
  // A track no longer in the project shows every switch off.
  const std::optional<size_t> index = edit_.trackIndex(trackId_);
  // Looked up again on each call and dropped at its end, so a track that has moved in the list or
  // left it cannot leave a stale index or pointer behind.
  const EditTrack* track = index ? &edit_.tracks()[*index] : nullptr;
  const bool enabled = track && track->enabled;
  enabled_->setLabelText(enabled ? QStringLiteral("ON") : QStringLiteral("OFF"), chipFont());
  light(enabled_, enabled, enabledColor);
  light(ballMuted_, track && track->ballMuted, ballHiddenColor);
  light(ballSolo_, track && track->ballSolo, ballSoloColor);
  light(muted_, track && track->muted, muteColor);
  light(solo_, track && track->solo, soloColor);
}
