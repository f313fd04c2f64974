/*
 * Two rows of flat icon buttons that steer a shared PlayerTabModel. Clicks and slider moves go
 * straight into the model, and the widgets keep no playback state of their own. The model's change
 * signals lead back into each class's refresh(), which redraws its row from the model's current
 * values. Since refresh() dereferences the child widgets, both constructors create them before
 * they connect those signals and hand refresh() to keepStyled.
 */
#include "player/player_transport_groups.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "player/player_tab_model.h"
#include "transport/transport_symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// The volume slider's steps over 0 … 1.
constexpr int kVolumeSteps = 1000;
// Below this volume the mute button shows the muted glyph.
constexpr double kGroupsAudibleFloor = 0.01;

QColor groupsWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

QToolButton* plainButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  // Without focus, a click here leaves the keyboard focus with whichever widget had it.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The symbol is drawn for the button's own pixel ratio, so it stays sharp on dense screens. The
// accessible name follows the glyph: the play button's changes between "play.circle.fill" and
// "pause.circle.fill".
void setGlyph(QToolButton* button, const QString& glyph, int size, const QColor& colour) {
  button->setIcon(QIcon(transportSymbol(glyph, size, colour, button->devicePixelRatioF())));
  button->setIconSize(QSize(size, size));
  button->setAccessibleName(glyph);
}

}  // namespace

PlayerTransportButtons::PlayerTransportButtons(PlayerTabModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  goToStart_ = plainButton(this);
  previous_ = plainButton(this);
  play_ = plainButton(this);
  stop_ = plainButton(this);
  next_ = plainButton(this);
  localizeToolTip(*stop_, QStringLiteral("player_stop"));
  for (QToolButton* button : {goToStart_, previous_, play_, stop_, next_}) row->addWidget(button);
  connect(goToStart_, &QToolButton::clicked, &model_, &PlayerTabModel::goToStart);
  connect(previous_, &QToolButton::clicked, &model_, &PlayerTabModel::previous);
  connect(play_, &QToolButton::clicked, &model_, &PlayerTabModel::togglePlay);
  connect(stop_, &QToolButton::clicked, &model_, &PlayerTabModel::stop);
  connect(next_, &QToolButton::clicked, &model_, &PlayerTabModel::next);
  // Playing is the one model state this row shows, so one signal is enough.
  connect(&model_, &PlayerTabModel::playingChanged, this, &PlayerTransportButtons::refresh);
  keepStyled(*this, [this] { refresh(); });
}

// Redraws all five even when only play_ has changed, because a new theme or style can touch each
// of them.
void PlayerTransportButtons::refresh() {
  setGlyph(goToStart_, QStringLiteral("backward.end.fill"), 16, groupsWhite(0.8));
  setGlyph(previous_, QStringLiteral("backward.fill"), 16, groupsWhite(0.8));
  setGlyph(play_, model_.playing() ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill"), 34,
           themeColor(QStringLiteral("accent")));
  setGlyph(stop_, QStringLiteral("stop.fill"), 13, groupsWhite(0.75));
  setGlyph(next_, QStringLiteral("forward.fill"), 16, groupsWhite(0.8));
}

PlayerOptionsGroup::PlayerOptionsGroup(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  repeat_ = plainButton(this);
  localizeToolTip(*repeat_, QStringLiteral("player_repeat"));
  connect(repeat_, &QToolButton::clicked, &model_, &PlayerTabModel::cycleRepeat);
  shuffle_ = plainButton(this);
  localizeToolTip(*shuffle_, QStringLiteral("player_shuffle"));
  connect(shuffle_, &QToolButton::clicked, &model_, &PlayerTabModel::toggleShuffle);

  // The length's label: the glyph and the seconds, 3 points apart.
  crossfade_ = plainButton(this);
  // A press opens the menu at once, so this button has no clicked connection.
  crossfade_->setPopupMode(QToolButton::InstantPopup);
  // This replaces the style sheet set by plainButton, so the flat base rule has to be repeated
  // beside the one that hides the menu arrow.
  crossfade_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }"));
  // A tool button takes its size hint from its own icon and text, which are both unset here. It
  // doesn't count the labels laid out inside it, hence a fixed width.
  crossfade_->setFixedWidth(54);
  localizeToolTip(*crossfade_, QStringLiteral("player_crossfade"));
  auto* label = new QHBoxLayout(crossfade_);
  label->setContentsMargins(0, 0, 0, 0);
  label->setSpacing(3);
  // Plain labels ignore mouse presses, which then reach the button beneath and open the menu.
  crossfadeGlyph_ = new QLabel(crossfade_);
  crossfadeText_ = new QLabel(crossfade_);
  crossfadeText_->setFont(pointFont(12));
  label->addWidget(crossfadeGlyph_);
  label->addWidget(crossfadeText_);
  label->addStretch(1);
  auto* menu = new QMenu(crossfade_);
  // Each action captures its own seconds by value. The label isn't touched here; it follows
  // through crossfadeSecChanged.
  for (const int seconds : kCrossfadeChoices)
    menu->addAction(QStringLiteral("%1 s").arg(seconds), this, [this, seconds] { model_.setCrossfade(seconds); });
  crossfade_->setMenu(menu);

  mute_ = plainButton(this);
  mute_->setFixedWidth(16);
  localizeToolTip(*mute_, QStringLiteral("player_mute"));
  connect(mute_, &QToolButton::clicked, &model_, &PlayerTabModel::toggleMute);
  volume_ = new QSlider(Qt::Horizontal, this);
  volume_->setRange(0, kVolumeSteps);
  volume_->setFixedWidth(80);
  // Step 500 becomes volume 0.5; the cast to double keeps the division from truncating to 0 or 1.
  // Only the user's moves should get here, so refresh() blocks this signal while it sets the
  // slider.
  connect(volume_, &QSlider::valueChanged, this,
          [this](int value) { model_.setVolume(static_cast<double>(value) / kVolumeSteps); });
  auto* loudness = new QHBoxLayout;
  loudness->setSpacing(6);
  loudness->addWidget(mute_);
  loudness->addWidget(volume_);

  space_ = plainButton(this);
  localizeToolTip(*space_, QStringLiteral("space_monitor"));
  connect(space_, &QToolButton::clicked, &model_, &PlayerTabModel::openSpaceMonitor);

  row->addWidget(repeat_);
  row->addWidget(shuffle_);
  row->addWidget(crossfade_);
  row->addLayout(loudness);
  row->addWidget(space_);

  // The braced list deduces a single element type, so a signal added here must have the same
  // signature as the others.
  for (const auto changed : {&PlayerTabModel::repeatModeChanged, &PlayerTabModel::shuffleOnChanged,
                             &PlayerTabModel::crossfadeSecChanged, &PlayerTabModel::volumeUpdated,
                             &PlayerTabModel::mutedChanged})
    connect(&model_, changed, this, &PlayerOptionsGroup::refresh);
  keepStyled(*this, [this] { refresh(); });
}

void PlayerOptionsGroup::refresh() {
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  const QString repeat = model_.repeatMode();
  // Three looks from two tests: "one" gives the numbered glyph in the accent colour, "off" the
  // plain glyph dimmed, and any other mode the plain glyph in the accent colour.
  setGlyph(repeat_, repeat == QLatin1String("one") ? QStringLiteral("repeat.1") : QStringLiteral("repeat"), 14,
           repeat == QLatin1String("off") ? groupsWhite(0.35) : accent2);
  setGlyph(shuffle_, QStringLiteral("shuffle"), 14, model_.shuffleOn() ? accent2 : groupsWhite(0.35));

  crossfadeGlyph_->setPixmap(transportSymbol(QStringLiteral("arrow.left.and.right"), 12, accent2, devicePixelRatioF()));
  crossfadeText_->setText(QStringLiteral("%1s").arg(model_.crossfadeSec()));
  setTextColour(crossfadeText_, accent2);

  const double volume = model_.volume();
  // The choice goes by volume() alone: 0.005 shows the slashed speaker, 0.01 already the sounding
  // one.
  if (volume < kGroupsAudibleFloor)
    setGlyph(mute_, QStringLiteral("speaker.slash.fill"), 13, groupsWhite(0.4));
  else
    setGlyph(mute_, QStringLiteral("speaker.wave.2.fill"), 13, accent2);
  {
    // Unblocked, setValue would emit valueChanged and write the rounded step back into the model:
    // a volume of 0.3337 becomes step 334 and would return as 0.334.
    const QSignalBlocker quiet(volume_);
    volume_->setValue(static_cast<int>(std::lround(volume * kVolumeSteps)));
  }
  // palette() gives the current palette, so only the highlight changes and the other colours are
  // kept.
  QPalette tint = volume_->palette();
  tint.setColor(QPalette::Highlight, accent2);
  volume_->setPalette(tint);

  setGlyph(space_, QStringLiteral("globe"), 15, themeColor(QStringLiteral("accent")));
}
