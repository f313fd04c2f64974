/*
 * Shows the rehearsal's clock, progress, mute state and level, and passes mute clicks and slider
 * moves to the audition. The constructor lays out the controls once and ends with refresh(), which
 * reads the audition anew and keeps nothing but the progress fraction between calls. Data runs
 * both ways through the level slider, so refresh() silences it while setting it. The progress bar
 * shares the row's progress_ by reference and needs only an update() to follow it.
 */
#include "react/react_rehearsal_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/shared_routines.h"
#include "react/react_audition.h"
#include "react/react_symbols.h"
#include "react/react_tab_rules.h"
#include "react/stem_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// QSlider holds whole numbers only, so a level from 0 to 1 is spread over 0 to 1000, one step
// being 0.001.
constexpr int levelSteps = 1000;

QString rehearsalClockText(double ms) { return QString::fromStdString(formatClockMillis(ms)); }

// A 130 × 4 capsule in "line" with the progress in "accent2" from its leading edge.
class ProgressBar : public QWidget {
 public:
  explicit ProgressBar(const double& progress, QWidget* parent) : QWidget(parent), progress_(progress) {
    setFixedSize(130, 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(rect(), 2, 2);
    p.fillPath(track, themeColor(QStringLiteral("line")));
    const qreal w = width() * progress_;
    // At zero progress only the track is drawn; at 0.5 the filled part is 65 of the 130 pixels.
    if (w <= 0) return;
    QPainterPath done;
    done.addRoundedRect(QRectF(0, 0, w, height()), 2, 2);
    p.fillPath(done, themeColor(QStringLiteral("accent2")));
  }

 private:
  // A reference to the row's own value, so the row must outlive every paint of the bar; as the
  // bar's parent it does.
  const double& progress_;
};

}  // namespace

ReactRehearsalRow::ReactRehearsalRow(TALVENReactAudition& audition, QWidget* parent)
    : QWidget(parent), audition_(audition) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  symbol_ = new QLabel(this);
  position_ = new QLabel(this);
  position_->setFont(monospacedFont(12, QFont::Medium));
  slash_ = new QLabel(QStringLiteral("/"), this);
  slash_->setFont(pointFont(11));
  length_ = new QLabel(this);
  length_->setFont(monospacedFont(12));
  bar_ = new ProgressBar(progress_, this);
  mute_ = new QToolButton(this);
  mute_->setAutoRaise(true);
  mute_->setObjectName(QStringLiteral("rehearsalMute"));
  level_ = new QSlider(Qt::Horizontal, this);
  level_->setObjectName(QStringLiteral("rehearsalLevel"));
  level_->setRange(0, levelSteps);
  level_->setFixedWidth(80);
  // A braced list needs one element type, hence the casts to QWidget*.
  for (QWidget* w : {static_cast<QWidget*>(symbol_), static_cast<QWidget*>(position_), static_cast<QWidget*>(slash_),
                     static_cast<QWidget*>(length_), bar_, static_cast<QWidget*>(mute_), static_cast<QWidget*>(level_)})
    row->addWidget(w, 0, Qt::AlignVCenter);
  connect(mute_, &QToolButton::clicked, this, [this] { audition_.toggleMute(); });
  connect(level_, &QSlider::valueChanged, this,
          [this](int value) { audition_.setLevel(static_cast<float>(value) / levelSteps); });
  keepStyled(*this, [this] { applyStyle(); });
  refresh();
}

QString ReactRehearsalRow::positionText() const { return position_->text(); }
QString ReactRehearsalRow::lengthText() const { return length_->text(); }

QString ReactRehearsalRow::muteSymbol() const {
  return audition_.muted() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
}

void ReactRehearsalRow::refresh() {
  const TALVENStemPreview* player = audition_.player;
  // Without a player the audition's own clock stands in, and the length is then 0. Both clocks are
  // scaled by 1000, so 1.5 becomes 1500 ms.
  const double positionMS = (player != nullptr ? player->currentTime() : audition_.clipTick()) * 1000;
  const double lengthMS = player != nullptr ? rehearsalLengthMS(player->totalFrames(), player->sampleRate()) : 0;
  position_->setText(rehearsalClockText(positionMS));
  length_->setText(rehearsalClockText(lengthMS));
  progress_ = rehearsalProgress(positionMS, lengthMS);
  bar_->update();
  {
    // Without the blocker, setValue would send the rounded value back through setLevel: a level of
    // 0.1234 shows as 123 and would return as 0.123.
    const QSignalBlocker quiet(level_);
    level_->setValue(static_cast<int>(std::lround(audition_.level() * levelSteps)));
  }
  // The mute icon and its colour depend on the muted state, so they are renewed with the values.
  applyStyle();
}

void ReactRehearsalRow::applyStyle() {
  const qreal ratio = devicePixelRatioF();
  const QColor accent2 = themeColor(QStringLiteral("accent2")), dim = themeColor(QStringLiteral("textDim"));
  symbol_->setPixmap(reactSymbol(QStringLiteral("play.circle.fill"), 12, accent2, ratio));
  setTextColour(position_, accent2);
  setTextColour(slash_, dim);
  setTextColour(length_, dim);
  const bool muted = audition_.muted();
  mute_->setIcon(QIcon(reactSymbol(muteSymbol(), 11, muted ? themeColor(QStringLiteral("warn")) : dim, ratio)));
  mute_->setToolTip(talvenLocalized(QStringLiteral("react_mon_mute")));
  level_->setToolTip(talvenLocalized(QStringLiteral("react_mon_level")));
}
