/*
 * Builds and drives the controls of the status row: loudness readout, device menu, mute, fader
 * with its scale, and level text. The loudness group polls the live meter on its own timer, while
 * TransportStatusControls is brought up to date by its owner calling refresh. User actions write
 * to the settings, outputMuted or the output volume, and refresh reads those same places back, so
 * changes made elsewhere show as well. Setting the fader from code must be done with its signals
 * blocked, because valueChanged is also the path by which the user sets the volume.
 */
#include "transport/transport_status_row.h"

#include "analysis/loudness.h"
#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "transport/status_rules.h"
#include "transport/transport_symbol.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int kLoudnessIntervalMs = 200;
// The fader moves in hundredths of a dB.
constexpr int kFaderSteps = 100;

// The way back from setFaderDB: a level of −6.02 dB becomes position −602. Rounding matters, since
// a plain cast would turn −601.9999 into −601.
int faderPosition(float volume) { return static_cast<int>(std::lround(masterFaderDB(volume) * kFaderSteps)); }

QColor statusWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// HexArgb keeps the alpha in the colour; the default name would drop it and show the dimmed whites
// at full strength.
QString colorCss(const QColor& color) {
  return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

QLabel* caption(const QString& text, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(monospacedFont(10));
  label->setStyleSheet(colorCss(color));
  return label;
}

// Runs on each redraw for the mute button; transportSymbol keeps drawn glyphs in a cache, so
// repeating it with the same look is cheap.
void setSymbol(QToolButton* button, const QString& symbol, int size, const QColor& color) {
  button->setIcon(QIcon(transportSymbol(symbol, size, color, button->devicePixelRatioF())));
  button->setIconSize(QSize(size, size));
  button->setAccessibleName(symbol);
}

QColor toneColor(LoudnessTone tone) {
  switch (tone) {
    case LoudnessTone::orange: return QColor(255, 165, 0);
    case LoudnessTone::green: return QColor(Qt::green);
    case LoudnessTone::plain: break;
  }
  return statusWhite(0.75);
}

}  // namespace

TransportLoudnessGroup::TransportLoudnessGroup(std::function<void()> reset, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 0, 0);
  row->setSpacing(6);
  const char* captions[] = {"M", "S", "I"};
  for (int i = 0; i < 3; ++i) {
    row->addWidget(caption(QString::fromLatin1(captions[i]), statusWhite(0.55), this));
    values_[i] = caption(QString(), statusWhite(0.75), this);
    values_[i]->setFixedWidth(34);
    values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(values_[i]);
  }
  row->addWidget(caption(QStringLiteral("LUFS"), statusWhite(0.55), this));
  reset_ = new QToolButton(this);
  reset_->setAutoRaise(true);
  localizeToolTip(*reset_, QStringLiteral("lufs_reset"));
  setSymbol(reset_, QStringLiteral("arrow.counterclockwise.circle"), 11, statusWhite(0.45));
  // An empty reset function is allowed. The values are read again at once instead of up to 200 ms
  // later on the timer.
  connect(reset_, &QToolButton::clicked, this, [this, reset = std::move(reset)] {
    if (reset) reset();
    refresh();
  });
  row->addWidget(reset_);
  timer_.setInterval(kLoudnessIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TransportLoudnessGroup::refresh);
  timer_.start();
  // The value labels were created empty, so they are filled here before the first timer tick.
  refresh();
}

void TransportLoudnessGroup::refresh() {
  // Three independent relaxed loads: the values need not stem from the same update of the meter,
  // which is enough for a display.
  const float values[3] = {liveMomentaryLUFS.load(std::memory_order_relaxed),
                           liveShortTermLUFS.load(std::memory_order_relaxed),
                           liveIntegratedLUFS.load(std::memory_order_relaxed)};
  for (int i = 0; i < 3; ++i) {
    values_[i]->setText(QString::fromStdString(loudnessValueText(values[i])));
    // Only the integrated value, index 2, has its own tone rule; the other two share one.
    const LoudnessTone tone = i == 2 ? integratedLoudnessTone(values[i]) : loudnessTone(values[i]);
    values_[i]->setStyleSheet(colorCss(toneColor(tone)));
  }
}

// As wide as the fader above it, so that the marks can be placed by the fader's dB range.
TransportFaderScale::TransportFaderScale(QWidget* parent) : QWidget(parent) { setFixedSize(130, 8); }

void TransportFaderScale::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(pointFont(7));
  painter.setPen(statusWhite(0.3));
  // The range spans 66 dB, so at 130 pixels the 0 dB mark is centred at 130 × 60 / 66 ≈ 118.
  const double w = width();
  // Each text is centred on its place on the −60 … +6 dB range.
  const std::pair<double, QString> marks[] = {
      {5, QStringLiteral("\u2212\u221E")}, {w * 60 / 66, QStringLiteral("0")}, {w - 8, QStringLiteral("+6")}};
  for (const auto& [x, text] : marks) painter.drawText(QRectF(x - 12, 0, 24, 8), Qt::AlignCenter, text);
}

// The widgets become children of the parent but are not laid out here; the caller places them. The
// services are held by reference, so the caller's object must outlive the use of these controls.
TransportStatusControls::TransportStatusControls(TALVENPrefs& prefs, const TransportServices& services,
                                                 QWidget* parent)
    : QObject(parent), prefs_(prefs), services_(services) {
  loudness = new TransportLoudnessGroup(services.resetLoudness, parent);

  deviceMenu = new QToolButton(parent);
  deviceMenu->setAutoRaise(true);
  deviceMenu->setPopupMode(QToolButton::InstantPopup);
  deviceMenu->setFont(monospacedFont(9));
  deviceMenu->setMaximumWidth(150);
  localizeToolTip(*deviceMenu, QStringLiteral("prefs_output_device"));
  menu_ = new QMenu(deviceMenu);
  deviceMenu->setMenu(menu_);
  // Rebuilding at each opening makes the menu show the current device list and choice.
  connect(menu_, &QMenu::aboutToShow, this, &TransportStatusControls::buildDeviceMenu);
  buildDeviceMenu();

  mute = new QToolButton(parent);
  mute->setAutoRaise(true);
  connect(mute, &QToolButton::clicked, this, &TransportStatusControls::toggleMute);

  fader = new QSlider(Qt::Horizontal, parent);
  fader->setFixedWidth(130);
  // The slider counts in whole hundredths, so −60 … +6 dB is −6000 … 600. The bounds are cast
  // before they are scaled, so a fractional dB bound would lose its fraction.
  fader->setRange(static_cast<int>(masterFaderMinDB) * kFaderSteps, static_cast<int>(masterFaderMaxDB) * kFaderSteps);
  connect(fader, &QSlider::valueChanged, this,
          [this](int value) {
            setFaderDB(static_cast<float>(value) / static_cast<float>(kFaderSteps));
            // The fader shows the stored level: above 0 dB it springs back to unity.
            const QSignalBlocker quiet(fader);
            // Without the blocker this call could emit valueChanged and run the same handler again
            // from within itself.
            fader->setValue(faderPosition(masterVolume.load(std::memory_order_relaxed)));
          });
  scale = new TransportFaderScale(parent);

  level = new QLabel(parent);
  level->setFont(monospacedFont(10));
  level->setFixedWidth(40);
  level->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TransportStatusControls::refresh(const QColor& accent) {
  const QString device = prefs_.outputDevice();
  const QString label = device.isEmpty() ? localized(QStringLiteral("prefs_system_default")) : device;
  // The text is cut to 142 pixels, eight less than the button's maximum width.
  deviceMenu->setText(QFontMetrics(deviceMenu->font()).elidedText(label, Qt::ElideRight, 150 - 8));

  const bool muted = outputMuted.load(std::memory_order_relaxed);
  setSymbol(mute, muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), 12,
            muted ? QColor(Qt::red) : statusWhite(0.4));

  const float volume = masterVolume.load(std::memory_order_relaxed);
  {
    // Unblocked, a redraw that moves the fader would send the rounded position back through
    // setFaderDB, as if the user had dragged it.
    const QSignalBlocker quiet(fader);
    fader->setValue(faderPosition(volume));
  }
  QPalette tint = fader->palette();
  tint.setColor(QPalette::Highlight, muted ? QColor(Qt::red) : accent);
  fader->setPalette(tint);

  level->setText(QString::fromStdString(masterLevelText(muted, volume)));
  level->setStyleSheet(colorCss(muted ? QColor(Qt::red) : statusWhite(0.6)));
}

void TransportStatusControls::buildDeviceMenu() {
  // Clearing also deletes the actions the menu owns, so rebuilding does not pile up old entries.
  menu_->clear();
  const QString current = prefs_.outputDevice();
  auto entry = [](bool chosen, const QString& name) {
    return QString::fromStdString(deviceEntryTitle(chosen, name.toStdString()));
  };
  // An empty device name in the settings stands for the system default, which is why this entry is
  // marked when the name is empty and chooses an empty one.
  menu_->addAction(entry(current.isEmpty(), localized(QStringLiteral("prefs_system_default"))), this,
                   [this] { chooseDevice(QString()); });
  menu_->addSeparator();
  for (const TALVENOutputDevice& device : outputDeviceList) {
    const QString name = QString::fromStdString(device.name);
    // The name is captured by value, as the loop's local is gone by the time the action fires.
    menu_->addAction(entry(name == current, name), this, [this, name] { chooseDevice(name); });
  }
  menu_->addSeparator();
  menu_->addAction(localized(QStringLiteral("prefs_refresh_devices")), this,
                   &TransportStatusControls::refreshDevices);
  menu_->addSeparator();
  menu_->addAction(localized(QStringLiteral("dev_airplay_hint")))->setEnabled(false);
}

void TransportStatusControls::chooseDevice(const QString& name) {
  // The settings store the name, save unless they are being loaded, and pass
  // the choice on to the output engine.
  prefs_.setOutputDevice(name);
}

void TransportStatusControls::applyDimColour(const QColor& dim) {
  deviceMenu->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }")
                                .arg(dim.name(QColor::HexArgb)));
}

// Replaces the shared device list only when the service exists, then rebuilds the menu from
// whatever the list holds.
void TransportStatusControls::refreshDevices() {
  if (services_.outputDevices) outputDeviceList = services_.outputDevices();
  if (services_.logOutputDevices) services_.logOutputDevices();
  buildDeviceMenu();
}

void TransportStatusControls::toggleMute() {
  // The flag is stored first because the engine rewrites its matrix for the new mute state. The
  // button's symbol is not touched here; it follows at the owner's next refresh.
  outputMuted.store(!outputMuted.load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (services_.applySpeakerMatrix) services_.applySpeakerMatrix();
}

void TransportStatusControls::setFaderDB(float level_db) { talvenSetOutputVolume(masterFaderVolume(level_db)); }
