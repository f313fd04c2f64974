/*
 * Lays out the recorder pane and keeps it a mirror of its model. The constructor builds the
 * widgets once, most of them without text; refresh then fills in texts, colours, visibility and
 * enabled states from the model whenever that signals a change, and tick updates just the levels,
 * the dot and the clock. User input goes the other way, as calls to the model, whose signal brings
 * the result back. Writes from refresh must therefore not count as user input, which signal
 * blockers and user-only signals ensure. Showing and hiding the pane starts and ends the model's
 * runs.
 */
#include "live/ripper_view.h"

#include "app/colors.h"
#include "app/fail_color.h"
#include "app/hub_card.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "export/transform_controls.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"
#include "live/rip_channel_tile.h"
#include "live/rip_consent.h"
#include "live/rip_consent_card.h"
#include "live/rip_rules.h"
#include "live/live_symbols.h"
#include "live/ripper_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString ripperText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// The recording dot: a 9 × 9 circle in the fail colour at its opacity.
class RecordingDot : public QWidget {
 public:
  RecordingDot() {
    setObjectName(QStringLiteral("dot"));
    setFixedSize(9, 9);
    // The opacity is kept as a dynamic property: tick sets it and paintEvent reads it back.
    setProperty("opacity", 1.0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(failColor(), property("opacity").toDouble()));
    painter.drawEllipse(rect());
  }
};

QLabel* caption(int points, const char* name) {
  // Made without a parent and without text; the layout that takes the label gives it a parent, and
  // refresh gives it its text.
  auto* label = new QLabel;
  label->setObjectName(QLatin1String(name));
  label->setFont(pointFont(points));
  return label;
}

QPushButton* refreshButton(std::vector<QPushButton*>& all) {
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("refresh"));
  // Collected so that refreshPanels can label, enable and disable the buttons of all three panels
  // in one loop. The list does not own them.
  all.push_back(button);
  return button;
}

// Fills a picker with (text, id) entries unless it holds them already, and shows `shown`.
void showEntries(QComboBox& picker, const std::vector<std::pair<QString, uint32_t>>& entries, uint32_t shown) {
  // Texts are compared as well as ids, so a device that keeps its id but goes from 2 to 4 channels
  // is listed anew. The loop stops at the first difference, and a different count skips it
  // altogether.
  bool same = picker.count() == int(entries.size());
  for (int i = 0; same && i < picker.count(); ++i)
    same = picker.itemText(i) == entries[size_t(i)].first && picker.itemData(i).toUInt() == entries[size_t(i)].second;
  // Filling a picker moves its current index; the blocker keeps that from being signalled as a
  // change.
  const QSignalBlocker quiet(&picker);
  if (!same) {
    picker.clear();
    for (const auto& [text, id] : entries) picker.addItem(text, id);
  }
  // An id that is not in the list gives index -1, and the picker then shows no choice.
  picker.setCurrentIndex(picker.findData(shown));
}

// "name  ·  N ch" for every device of the list.
std::vector<std::pair<QString, uint32_t>> deviceEntries(const RipperModel& m) {
  std::vector<std::pair<QString, uint32_t>> entries;
  for (const AudioInputDevice& d : m.mgr().devices())
    entries.emplace_back(QString::fromStdString(d.name) + QStringLiteral("  ·  ") + QString::number(d.channels) +
                             QStringLiteral(" ch"),
                         d.id);
  return entries;
}

// "rip_pick_source" tagged 0, then the processes by name.
std::vector<std::pair<QString, uint32_t>> processEntries(const RipperModel& m) {
  // The first entry lets the user go back to no source: its id 0 makes chooseProcess stop the tap.
  std::vector<std::pair<QString, uint32_t>> entries{{ripperText("rip_pick_source"), 0}};
  for (const TALVENTapProcess& p : m.procs()) entries.emplace_back(QString::fromStdString(p.name), p.id);
  return entries;
}

// An empty list gives 0; the picker is empty then too, so nothing is selected.
uint32_t firstDeviceID(const RipperModel& m) { return m.mgr().devices().isEmpty() ? 0 : m.mgr().devices().front().id; }

QVBoxLayout* cardColumn(QVBoxLayout& pane, const char* name) {
  auto* card = new TransformCard;
  card->setObjectName(QLatin1String(name));
  pane.addWidget(card);
  // Relies on the card having a vertical box layout of its own; with another kind the cast would
  // give null and the next line would fail.
  auto* column = qobject_cast<QVBoxLayout*>(card->layout());
  column->setSpacing(10);
  return column;
}

}  // namespace

RipperView::RipperView(std::unique_ptr<RipperModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->setAlignment(Qt::AlignTop);
  column->addWidget(hubHeader(QStringLiteral("rip_title"), QStringLiteral("rip_sub"), QStringLiteral("textPrimary"), 2));

  // Source.
  QVBoxLayout* source = cardColumn(*column, "sourceCard");
  // The layout sits on the card, so its parent widget is the card itself.
  buildSourceCard(*source->parentWidget());

  // Channels.
  QVBoxLayout* channels = cardColumn(*column, "channelCard");
  channelCard_ = channels->parentWidget();
  channelsTitle_ = caption(10, "channelsTitle");
  channels->addWidget(channelsTitle_);
  auto* gridBox = new QWidget;
  gridBox->setObjectName(QStringLiteral("channels"));
  grid_ = new QGridLayout(gridBox);
  grid_->setContentsMargins(0, 0, 0, 0);
  // With gaps of 6 the grid is at least 8 × 56 + 7 × 6 = 490 wide, for a device of 2 channels as
  // for one of 32.
  grid_->setHorizontalSpacing(6);
  grid_->setVerticalSpacing(6);
  // Eight columns of 56 whatever the count, so a device of few channels starts
  // at the card's leading edge as a wide one does.
  for (int c = 0; c < 8; ++c) grid_->setColumnMinimumWidth(c, 56);
  channels->addWidget(gridBox, 0, Qt::AlignHCenter);

  // The recorder's consent.
  consent_ = new RipConsentCard(
      RipConsentCard::Kind::recorder, [&consent = model_->consent()] { return consent.accepted(); },
      [&consent = model_->consent()] { consent.setAccepted(true); });
  // The card reads and sets the consent through the model's reference. The model passes the
  // consent's change signal on, so refresh then updates both this card and the record button.
  column->addWidget(consent_);

  // Output.
  QVBoxLayout* output = cardColumn(*column, "outputCard");
  auto* folderRow = new QHBoxLayout;
  outPick_ = new QPushButton;
  outPick_->setObjectName(QStringLiteral("outPick"));
  connect(outPick_, &QPushButton::clicked, this, &RipperView::pickOutputFolder);
  outPath_ = new MiddleElidedLabel;
  outPath_->setObjectName(QStringLiteral("outPath"));
  outPath_->setFont(monospacedFont(10));
  folderRow->addWidget(outPick_);
  // The stretch gives the path the rest of the row, and a long path is shortened in the middle.
  folderRow->addWidget(outPath_, 1);
  output->addLayout(folderRow);
  auto* prefixRow = new QHBoxLayout;
  prefixLabel_ = caption(10, "prefixLabel");
  prefix_ = new QLineEdit;
  prefix_->setObjectName(QStringLiteral("prefix"));
  prefix_->setPlaceholderText(QStringLiteral("take"));
  prefix_->setFixedWidth(160);
  // textEdited comes from typing only, so the text that refresh sets does not return to the model
  // as an edit.
  connect(prefix_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setPrefix(text); });
  prefixRow->addWidget(prefixLabel_);
  prefixRow->addWidget(prefix_);
  prefixRow->addStretch(1);
  output->addLayout(prefixRow);

  // Record row.
  auto* recordRow = new QHBoxLayout;
  recordRow->setSpacing(12);
  record_ = new QPushButton;
  record_->setObjectName(QStringLiteral("record"));
  record_->setFont(pointFont(14, QFont::DemiBold));
  // One button starts and stops; the model decides which from its own state, not from the text
  // shown.
  connect(record_, &QPushButton::clicked, this, [this] { model_->toggleRecording(); });
  dot_ = new RecordingDot;
  elapsed_ = new QLabel;
  elapsed_->setObjectName(QStringLiteral("elapsed"));
  elapsed_->setFont(monospacedFont(20, QFont::Medium));
  chCount_ = new QLabel;
  chCount_->setObjectName(QStringLiteral("chCount"));
  chCount_->setFont(monospacedFont(10));
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("status"));
  status_->setFont(pointFont(11, QFont::DemiBold));
  recordRow->addWidget(record_);
  recordRow->addWidget(dot_);
  recordRow->addWidget(elapsed_);
  recordRow->addWidget(chCount_);
  recordRow->addWidget(status_);
  recordRow->addStretch(1);
  column->addLayout(recordRow);

  // changed can alter anything on the pane, while ticked comes 20 times a second during a run and
  // so gets the small update.
  connect(model_.get(), &RipperModel::changed, this, &RipperView::refresh);
  connect(model_.get(), &RipperModel::ticked, this, &RipperView::tick);
  keepStyled(*this, [this] { refresh(); });
}

RipperView::~RipperView() {
  // Must come first: paneDisappeared makes the model signal changes, and refresh would then run on
  // a view that is being destroyed.
  model_->disconnect(this);
  // A pane hidden earlier has already ended its runs, so this is for one that goes while still
  // shown.
  if (shown_) model_->paneDisappeared();
}

void RipperView::buildSourceCard(QWidget& card) {
  auto* column = qobject_cast<QVBoxLayout*>(card.layout());
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  // The second string of each pair is the tag the model stores and compares as its mode; the first
  // is only shown.
  srcMode_ = new InspectorSegments({{ripperText("rip_src_hw"), QStringLiteral("hw")},
                                    {ripperText("rip_src_app"), QStringLiteral("app")},
                                    {ripperText("rip_src_duo"), QStringLiteral("duo")}},
                                   model_->srcMode(), [this](const QString& mode) { model_->setSrcMode(mode); });
  srcMode_->setObjectName(QStringLiteral("srcMode"));
  srcMode_->setFixedWidth(330);
  monitor_ = new QCheckBox;
  monitor_->setObjectName(QStringLiteral("monitor"));
  monitor_->setFont(pointFont(11));
  // toggled also fires when code changes the box, which is why refresh blocks its signals before
  // setting it.
  connect(monitor_, &QCheckBox::toggled, this, [this](bool on) { model_->setMonitor(on); });
  row->addWidget(srcMode_);
  row->addWidget(monitor_);
  row->addStretch(1);
  column->addLayout(row);

  // Hardware.
  hwPanel_ = new QWidget;
  hwPanel_->setObjectName(QStringLiteral("hwPanel"));
  auto* hw = new QVBoxLayout(hwPanel_);
  hw->setContentsMargins(0, 0, 0, 0);
  hw->setSpacing(6);
  auto* hwRow = new QHBoxLayout;
  hwDevice_ = new QComboBox;
  hwDevice_->setObjectName(QStringLiteral("hwDevice"));
  hwDevice_->setMaximumWidth(380);
  hwDevice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // activated comes from the user's choice only, and it comes even when the same entry is picked
  // again, which chooseDevice handles.
  connect(hwDevice_, &QComboBox::activated, this,
          [this](int index) { model_->chooseDevice(hwDevice_->itemData(index).toUInt()); });
  QPushButton* hwRefresh = refreshButton(refreshButtons_);
  connect(hwRefresh, &QPushButton::clicked, this, [this] { model_->refreshDevices(); });
  hwRow->addWidget(hwDevice_);
  hwRow->addWidget(hwRefresh);
  hwRow->addStretch(1);
  hw->addLayout(hwRow);
  noDevice_ = caption(10, "noDevice");
  hw->addWidget(noDevice_);
  column->addWidget(hwPanel_);

  // Another program.
  appPanel_ = new QWidget;
  appPanel_->setObjectName(QStringLiteral("appPanel"));
  auto* app = new QVBoxLayout(appPanel_);
  app->setContentsMargins(0, 0, 0, 0);
  app->setSpacing(6);
  auto* appRow = new QHBoxLayout;
  appSource_ = new QComboBox;
  appSource_->setObjectName(QStringLiteral("appSource"));
  appSource_->setMaximumWidth(380);
  appSource_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(appSource_, &QComboBox::activated, this,
          [this](int index) { model_->chooseProcess(appSource_->itemData(index).toUInt()); });
  QPushButton* appRefresh = refreshButton(refreshButtons_);
  connect(appRefresh, &QPushButton::clicked, this, [this] { model_->refreshProcesses(); });
  appRow->addWidget(appSource_);
  appRow->addWidget(appRefresh);
  appRow->addStretch(1);
  app->addLayout(appRow);
  // The tags go through the model to the tap unchanged, so they have to stay values that the tap
  // knows.
  tapMute_ = new InspectorSegments({{ripperText("rip_mute_hear"), QStringLiteral("unmuted")},
                                    {ripperText("rip_mute_silent"), QStringLiteral("when_tapped")}},
                                   model_->tapMute(), [this](const QString& mute) { model_->setTapMute(mute); });
  tapMute_->setObjectName(QStringLiteral("tapMute"));
  tapMute_->setFixedWidth(300);
  app->addWidget(tapMute_);
  appStatus_ = caption(10, "appStatus");
  app->addWidget(appStatus_);
  tapHint_ = caption(10, "tapHint");
  tapHint_->setWordWrap(true);
  app->addWidget(tapHint_);
  column->addWidget(appPanel_);

  // A microphone with a program.
  duoPanel_ = new QWidget;
  duoPanel_->setObjectName(QStringLiteral("duoPanel"));
  auto* duo = new QVBoxLayout(duoPanel_);
  duo->setContentsMargins(0, 0, 0, 0);
  duo->setSpacing(7);
  auto* duoRow = new QHBoxLayout;
  duoMic_ = new QComboBox;
  duoMic_->setObjectName(QStringLiteral("duoMic"));
  duoMic_->setMaximumWidth(300);
  duoMic_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(duoMic_, &QComboBox::activated, this,
          [this](int index) { model_->chooseDuoMic(duoMic_->itemData(index).toUInt()); });
  duoSource_ = new QComboBox;
  duoSource_->setObjectName(QStringLiteral("duoSource"));
  duoSource_->setMaximumWidth(300);
  duoSource_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // This picker and the one of the app panel show the same process id, but a choice here rebuilds
  // the duo rig instead of starting the tap.
  connect(duoSource_, &QComboBox::activated, this,
          [this](int index) { model_->chooseDuoProcess(duoSource_->itemData(index).toUInt()); });
  QPushButton* duoRefresh = refreshButton(refreshButtons_);
  connect(duoRefresh, &QPushButton::clicked, this, [this] { model_->refreshDuoLists(); });
  duoRow->addWidget(duoMic_);
  duoRow->addWidget(duoSource_);
  duoRow->addWidget(duoRefresh);
  duoRow->addStretch(1);
  duo->addLayout(duoRow);
  // A consent of its own, needed on top of the recorder's: in duo mode canRecord asks for both.
  duoConsent_ = new RipConsentCard(
      RipConsentCard::Kind::duo, [&consent = model_->consent()] { return consent.duoAccepted(); },
      [&consent = model_->consent()] { consent.setDuoAccepted(true); });
  duo->addWidget(duoConsent_);
  duoStatus_ = caption(10, "duoStatus");
  duo->addWidget(duoStatus_);
  column->addWidget(duoPanel_);
}

void RipperView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised window brings another show event without a counted hide; starting again
  // then would restart the monitor, or end a running take.
  if (shown_) return;
  shown_ = true;
  model_->paneAppeared();
}

void RipperView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Only a hide of the pane itself, not its window being minimised.
  if (!shown_ || event->spontaneous()) return;
  // Cleared before the call, so the destructor does not end the same showing a second time.
  shown_ = false;
  model_->paneDisappeared();
}

void RipperView::pickOutputFolder() {
  TALVENFolderPanel panel;
  panel.message = ripperText("rip_out");
  // A cancelled dialog gives no folder, and the earlier choice stays.
  if (const std::optional<QString> folder = talvenDialogs().chooseFolder(panel); folder && !folder->isEmpty())
    model_->setOutDir(*folder);
}

void RipperView::refreshPanels() {
  RipperModel& m = *model_;
  const bool rec = m.isRec();
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  const QString mode = m.srcMode();
  // Any mode other than the two named ones counts as hardware, as it does in the model's
  // recordingDevice.
  hwPanel_->setVisible(mode != QLatin1String("app") && mode != QLatin1String("duo"));
  appPanel_->setVisible(mode == QLatin1String("app"));
  duoPanel_->setVisible(mode == QLatin1String("duo"));
  for (QPushButton* button : refreshButtons_) {
    button->setText(ripperText("rip_refresh"));
    button->setEnabled(!rec);
  }

  const auto devices = deviceEntries(m);
  // With nothing picked the first device is shown, the same one recordingDevice falls back to, so
  // the picker and the monitor agree.
  showEntries(*hwDevice_, devices, m.deviceID() ? *m.deviceID() : firstDeviceID(m));
  hwDevice_->setEnabled(!rec);
  hwDevice_->setToolTip(ripperText("rip_device"));
  noDevice_->setText(ripperText("rip_no_device"));
  setTextColour(noDevice_, dim);
  noDevice_->setVisible(m.mgr().devices().isEmpty());

  const auto processes = processEntries(m);
  showEntries(*appSource_, processes, m.procID());
  appSource_->setEnabled(!rec);
  appSource_->setToolTip(ripperText("rip_source"));
  tapMute_->showTag(m.tapMute());
  tapMute_->setEnabled(!rec);
  tapMute_->setToolTip(ripperText("rip_mute"));
  // Three states: no processes at all, a tap that is ready, or processes listed but none tapped,
  // where the line is emptied and then hidden.
  if (m.procs().empty()) {
    appStatus_->setText(ripperText("rip_no_source"));
    appStatus_->setFont(pointFont(10));
    setTextColour(appStatus_, dim);
  } else if (m.tapDevice()) {
    appStatus_->setText(talvenLocalizedFormat(QStringLiteral("rip_tap_ready"),
                                              {qlonglong(m.tapDevice()->channels), qlonglong(m.tapDevice()->nominalRate)}));
    appStatus_->setFont(monospacedFont(10));
    setTextColour(appStatus_, accent2);
  } else {
    appStatus_->clear();
  }
  // Hidden when empty, so that it takes up no row in the panel.
  appStatus_->setVisible(!appStatus_->text().isEmpty());
  tapHint_->setText(ripperText("rip_tap_hint"));
  setTextColour(tapHint_, dim);

  // Follows the rule of rebuildDuo: 0 means the first device of the list.
  showEntries(*duoMic_, devices, m.duoMic() != 0 ? m.duoMic() : firstDeviceID(m));
  duoMic_->setEnabled(!rec);
  duoMic_->setToolTip(ripperText("rip_device"));
  showEntries(*duoSource_, processes, m.procID());
  duoSource_->setEnabled(!rec);
  duoSource_->setToolTip(ripperText("rip_source"));
  duoConsent_->refresh();
  const TLVDuoRig& rig = m.duoRig();
  if (m.duoUsable()) {
    duoStatus_->setText(talvenLocalizedFormat(QStringLiteral("duo_ready"),
                                              {QString::fromStdString(rig.micName), qlonglong(rig.micChannels),
                                               QString::fromStdString(rig.appName), qlonglong(rig.tapChannels)}));
    duoStatus_->setFont(monospacedFont(10));
    setTextColour(duoStatus_, accent2);
  } else {
    // Before a rig was tried the error is empty, and the label is hidden below; after a failed
    // build it tells why in the fail colour.
    duoStatus_->setText(rig.err);
    duoStatus_->setFont(pointFont(10));
    setTextColour(duoStatus_, failColor());
  }
  duoStatus_->setVisible(!duoStatus_->text().isEmpty());
}

void RipperView::rebuildGrid() {
  RipperModel& m = *model_;
  const std::optional<AudioInputDevice> device = m.recordingDevice();
  const int64_t count = device ? device->channels : 0;
  const bool duo = m.srcMode() == QLatin1String("duo");
  // The grid is drawn again only when what it shows changed.
  QString key = QString::number(count) + (duo ? QStringLiteral("d") : QStringLiteral("h")) +
                (m.duoUsable() ? QStringLiteral("u") : QString()) + (m.isRec() ? QStringLiteral("r") : QString());
  for (const int64_t c : m.armed()) key += QLatin1Char(',') + QString::number(c);
  // A usable duo rig of 4 channels with 0 and 2 armed during a take gives "4dur,0,2". The armed
  // set is ordered, so equal sets give equal keys. Without this test each change, such as a typed
  // prefix letter, would replace all tiles.
  if (key == gridKey_) return;
  gridKey_ = key;
  // A tile may be the one whose click led here: it goes once the click is done.
  for (RipChannelTile* tile : tiles_) {
    grid_->removeWidget(tile);
    // Hidden at once, because a tile waiting for its deletion would otherwise still be drawn among
    // the new ones.
    tile->hide();
    tile->deleteLater();
  }
  tiles_.clear();
  for (int64_t c = 0; c < count; ++c) {
    const bool armed = m.armed().count(c) > 0;
    // Channels count from 0 in the model and from 1 on the tile; a usable duo rig supplies its own
    // labels.
    const QString label = duo && m.duoUsable() ? m.duoRig().channelLabel(c) : QString::number(c + 1);
    auto* tile = new RipChannelTile(label, armed, m.levelFraction(c), duo);
    tile->setObjectName(QStringLiteral("channel%1").arg(c + 1));
    tile->setEnabled(!m.isRec());
    // The captured flag stays right for the tile's life: arming or disarming changes the key, and
    // the tiles are then made anew with the new state.
    connect(tile, &QAbstractButton::clicked, this, [this, armed, c] { model_->toggleArm(armed, c); });
    // Eight to a row: channel index 10 lands in row 1, column 2.
    grid_->addWidget(tile, int(c / 8), int(c % 8), Qt::AlignCenter);
    tiles_.push_back(tile);
  }
}

void RipperView::refresh() {
  RipperModel& m = *model_;
  const bool rec = m.isRec();
  const QColor dim = themeColor(QStringLiteral("textDim"));
  srcMode_->showTag(m.srcMode());
  srcMode_->setEnabled(!rec);
  {
    // Without the blocker, setChecked would call setMonitor in the middle of a refresh.
    const QSignalBlocker quiet(monitor_);
    monitor_->setChecked(m.monitor());
  }
  monitor_->setText(ripperText("rip_monitor"));
  setTextColour(monitor_, themeColor(QStringLiteral("textPrimary")));
  monitor_->setEnabled(!rec);
  refreshPanels();

  const std::optional<AudioInputDevice> device = m.recordingDevice();
  // A source without a device, such as an app mode with nothing tapped, shows no channel card.
  channelCard_->setVisible(device && device->channels >= 1);
  channelsTitle_->setText(ripperText("rip_channels"));
  setTextColour(channelsTitle_, dim);
  rebuildGrid();
  consent_->refresh();

  outPick_->setText(ripperText("rip_out"));
  outPath_->setFullText(m.outDir() ? *m.outDir() : ripperText("convh_out_none"));
  setTextColour(outPath_, dim);
  prefixLabel_->setText(ripperText("rip_prefix"));
  setTextColour(prefixLabel_, dim);
  // Set only when different: setText moves the cursor to the end, which would disturb someone
  // typing in the middle of the prefix.
  if (prefix_->text() != m.prefix()) prefix_->setText(m.prefix());
  prefix_->setEnabled(!rec);

  record_->setText(ripperText(rec ? "rip_stop" : "rip_record"));
  record_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));  // a new text resets a button's shortcut
  // The icon is drawn for the screen's pixel ratio and in a colour that contrasts with the
  // button's fill, so it has to follow both the state and the theme.
  record_->setIcon(QIcon(liveSymbol(rec ? QStringLiteral("stop.circle.fill") : QStringLiteral("record.circle"), 16,
                                   contrastTextColor(rec ? failColor() : themeColor(QStringLiteral("accent"))),
                                   devicePixelRatioF())));
  styleProminentButton(*record_, rec ? failColor() : themeColor(QStringLiteral("accent")));
  record_->setEnabled(m.canRecord());
  dot_->setVisible(rec);
  elapsed_->setVisible(rec);
  chCount_->setVisible(rec);
  // During a take this count cannot change, as the tiles are disabled.
  chCount_->setText(talvenLocalizedFormat(QStringLiteral("rip_ch_count"), {qlonglong(m.armed().size())}));
  setTextColour(chCount_, dim);
  setTextColour(elapsed_, failColor());
  status_->setText(m.status());
  setTextColour(status_, themeColor(QStringLiteral("accent2")));
  status_->setVisible(!m.status().isEmpty());
  // Brings the levels, dot and clock up to date now, without waiting for the next meter tick.
  tick();
}

void RipperView::tick() {
  RipperModel& m = *model_;
  // Tiles are stored in channel order, so the index is the channel.
  for (size_t c = 0; c < tiles_.size(); ++c) tiles_[c]->setLevel(m.levelFraction(int64_t(c)));
  // Outside a take the dot and the clock are hidden, so only the levels matter.
  if (!m.isRec()) return;
  const double opacity = recordingDotOpacity(m.elapsed());
  if (dot_->property("opacity").toDouble() != opacity) {
    dot_->setProperty("opacity", opacity);
    // Setting a dynamic property does not repaint the widget, so the repaint is asked for, and
    // only when the opacity differs.
    dot_->update();
  }
  elapsed_->setText(QString::fromStdString(formatElapsed(m.elapsed())));
}
