/*
 * Builds the recorder window once and from then on only copies model state into its controls. User
 * input goes straight to model methods; the model answers with changed, which runs refresh over
 * everything, or with ticked, which runs the lighter refreshMeters. Being shown by the program
 * starts the model and being hidden stops it, so closing the window also ends a take. The controls
 * hold no state of their own that the model does not also have.
 */
#include "arrays/array_recorder_view.h"

#include "app/colors.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "arrays/array_colors.h"
#include "arrays/array_meter_strip.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_stage_view.h"
#include "arrays/array_widgets.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "project/tinted_symbol.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace arrayui;

namespace {

constexpr int kDevicePickerWidth = 240, kArrayPickerWidth = 200, kLevelsMin = 320;
constexpr int kStageMin = 220, kStageIdeal = 300, kStageMax = 520;
constexpr int kPrefixWidth = 110, kRecordWidth = 130, kElapsedPoints = 15, kIconPixels = 16;
constexpr double kLowSpaceGB = 2;

constexpr SymbolSource kSymbols[] = {
    {"record.circle", "", ":/arrays_symbols/tools/record-circle.svg"},
    {"stop.fill", "", ":/arrays_symbols/stop-fill.svg"},
    {"arrow.clockwise", "", ":/arrays_symbols/react/arrow-clockwise.svg"},
    {"slider.horizontal.3", "", ":/arrays_symbols/react/slider-horizontal-3.svg"},
};

QIcon symbolIcon(const char* symbol, const QColor& colour, const QWidget& on) {
  return QIcon(tintedSymbol(kSymbols, QString::fromLatin1(symbol), kIconPixels, colour, on.devicePixelRatioF()));
}

// The icon is drawn inside the styling callback because its colour is baked into the pixels. The
// callback keeps only the symbol pointer, so callers must pass a string that outlives the button,
// such as a literal.
QToolButton* symbolButton(const char* symbol, const char* objectName, const QString& tipKey) {
  auto* b = new QToolButton;
  b->setObjectName(QString::fromLatin1(objectName));
  b->setAutoRaise(true);
  b->setIconSize(QSize(kIconPixels, kIconPixels));
  localizeToolTip(*b, tipKey);
  keepStyled(*b, [b, symbol] { b->setIcon(symbolIcon(symbol, themeColor(QStringLiteral("textPrimary")), *b)); });
  return b;
}

QPushButton* recorderKeyButton(const QString& key, const char* objectName) {
  // Auto-default is off so that Return does not press this button inside a dialog; that key
  // belongs to the record button.
  auto* b = new QPushButton;
  b->setObjectName(QString::fromLatin1(objectName));
  b->setAutoDefault(false);
  localizeText(*b, key);
  return b;
}

// "name · N ch".
QString deviceText(const AudioInputDevice& device) {
  return QString::fromStdString(device.name) + QStringLiteral(" · ") + QString::number(device.channels) +
         QStringLiteral(" ch");
}

}  // namespace

ArrayRecorderView::ArrayRecorderView(std::unique_ptr<ArrayRecorderModel> model, QWidget* parent)
    : QWidget(parent), model_(model.release()) {
  // Ownership moves from the released pointer to Qt's parent link, so the model is deleted with
  // this view, and its destructor then ends any run still going.
  model_->setParent(this);
  connect(model_, &ArrayRecorderModel::dismissRequested, this, [this] {
    if (QWidget* w = window()) w->close();
  });
  setObjectName(QStringLiteral("arrayRecorder"));
  setMinimumSize(900, 520);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader());
  layout->addWidget(divider(QFrame::HLine));
  auto* split = new QSplitter(Qt::Horizontal);
  split->setChildrenCollapsible(false);
  split->addWidget(buildLevels());
  stage_ = new ArrayStageView;
  stage_->setObjectName(QStringLiteral("stage"));
  stage_->setMinimumWidth(kStageMin);
  stage_->setMaximumWidth(kStageMax);
  split->addWidget(stage_);
  // The levels side takes the extra width when the window grows, while the stage stays between its
  // minimum of 220 and its maximum of 520.
  split->setStretchFactor(0, 1);
  split->setSizes({10000, kStageIdeal});
  layout->addWidget(split, 1);
  layout->addWidget(divider(QFrame::HLine));
  layout->addWidget(buildFooter());

  connect(model_, &ArrayRecorderModel::changed, this, &ArrayRecorderView::refresh);
  connect(model_, &ArrayRecorderModel::ticked, this, &ArrayRecorderView::refreshMeters);
  // Any window of the application that becomes key: arrays saved in the editor come in.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, model_, [this](QWindow* focused) {
    // The focus window is null when the whole application loses focus, and then there is nothing
    // to reload.
    if (focused) model_->reloadArrays();
  });
  // Has to follow the building of header, levels, stage and footer, because refresh writes to
  // controls from all of them.
  keepStyled(*this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    p.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    setPalette(p);
    refresh();
  });
}

ArrayRecorderView::~ArrayRecorderView() = default;

// A window shown or closed by the program, not a window the desktop minimised
// or restored: only those start the meters or end the run.
void ArrayRecorderView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // shown_ pairs the calls: each loadOnAppear is followed by one stopOnDisappear before the next,
  // even if Qt delivers more show or hide events.
  if (!event->spontaneous() && !shown_) {
    shown_ = true;
    model_->loadOnAppear();
  }
}

void ArrayRecorderView::hideEvent(QHideEvent* event) {
  if (!event->spontaneous() && shown_) {
    shown_ = false;
    model_->stopOnDisappear();
  }
  QWidget::hideEvent(event);
}

QWidget* ArrayRecorderView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* title = new QVBoxLayout;
  title->setSpacing(2);
  title->addWidget(keyLabel(QStringLiteral("rec_title"), kHeadlinePixels, QStringLiteral("textPrimary"), true));
  headerStatus_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  headerStatus_->setObjectName(QStringLiteral("headerStatus"));
  title->addWidget(headerStatus_);
  row->addLayout(title);
  row->addStretch(1);

  devicePicker_ = new QComboBox;
  devicePicker_->setObjectName(QStringLiteral("devicePicker"));
  devicePicker_->setFixedWidth(kDevicePickerWidth);
  // activated fires only for a pick by the user, so the index that refresh sets does not come back
  // here as a choice.
  connect(devicePicker_, &QComboBox::activated, this, [this](int index) {
    const QList<AudioInputDevice>& devices = model_->inputs().devices();
    // Row 0 is the "no device" entry, so row 3 stands for devices[2]; an index outside the list
    // also counts as no device.
    if (index <= 0 || index > devices.size())
      model_->chooseDevice(std::nullopt);
    else
      model_->chooseDevice(devices[index - 1]);
  });
  row->addWidget(devicePicker_);
  refresh_ = symbolButton("arrow.clockwise", "refresh", QStringLiteral("rec_refresh"));
  connect(refresh_, &QToolButton::clicked, model_, &ArrayRecorderModel::refreshDevices);
  row->addWidget(refresh_);
  arrayPicker_ = new QComboBox;
  arrayPicker_->setObjectName(QStringLiteral("arrayPicker"));
  arrayPicker_->setFixedWidth(kArrayPickerWidth);
  // Unlike the device picker this one has no leading entry, so the row is the index into arrays()
  // directly.
  connect(arrayPicker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && size_t(index) < model_->arrays().size()) model_->chooseArray(model_->arrays()[size_t(index)]);
  });
  row->addWidget(arrayPicker_);
  QToolButton* edit = symbolButton("slider.horizontal.3", "editArrays", QStringLiteral("arr_edit_arrays"));
  connect(edit, &QToolButton::clicked, model_, &ArrayRecorderModel::openArrayEditor);
  row->addWidget(edit);
  return header;
}

QWidget* ArrayRecorderView::buildLevels() {
  auto* column = new QWidget;
  column->setMinimumWidth(kLevelsMin);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(12, 8, 12, 0);
  head->addWidget(keyLabel(QStringLiteral("rec_levels"), kCaptionPixels, QStringLiteral("textPrimary"), true));
  head->addStretch(1);
  // A link in the fixed red, whatever the theme.
  clearClip_ = new QPushButton;
  clearClip_->setObjectName(QStringLiteral("clearClip"));
  clearClip_->setFlat(true);
  clearClip_->setAutoDefault(false);
  clearClip_->setCursor(Qt::PointingHandCursor);
  clearClip_->setFont(pointFont(kCaptionPixels));
  localizeText(*clearClip_, QStringLiteral("rec_clear_clip"));
  setTextColour(clearClip_, kArrayRed);
  connect(clearClip_, &QPushButton::clicked, model_, &ArrayRecorderModel::clearClip);
  head->addWidget(clearClip_);
  layout->addLayout(head);
  strip_ = new ArrayMeterStrip;
  strip_->setObjectName(QStringLiteral("strip"));
  layout->addWidget(strip_, 1);
  QLabel* note = keyLabel(QStringLiteral("rec_monitor_note"), kCaption2Pixels, QStringLiteral("textDim"));
  note->setObjectName(QStringLiteral("monitorNote"));
  note->setWordWrap(true);
  note->setContentsMargins(12, 0, 12, 6);
  layout->addWidget(note);
  return column;
}

QWidget* ArrayRecorderView::buildFooter() {
  auto* footer = new QWidget;
  auto* layout = new QVBoxLayout(footer);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(10);
  pickDir_ = recorderKeyButton(QStringLiteral("rec_pick_dir"), "pickDir");
  connect(pickDir_, &QPushButton::clicked, model_, &ArrayRecorderModel::pickOutputFolder);
  folderRow->addWidget(pickDir_);
  dir_ = new MiddleElidedLabel;
  dir_->setObjectName(QStringLiteral("dir"));
  dir_->setFont(pointFont(kCaptionPixels));
  folderRow->addWidget(dir_, 1);
  folderRow->addWidget(keyLabel(QStringLiteral("rec_prefix"), kCaptionPixels, QStringLiteral("textPrimary")));
  prefix_ = new QLineEdit;
  prefix_->setObjectName(QStringLiteral("prefix"));
  prefix_->setFixedWidth(kPrefixWidth);
  // textEdited reports typing but not setText, so the text that refresh writes does not loop back
  // into the model.
  connect(prefix_, &QLineEdit::textEdited, model_, &ArrayRecorderModel::setPrefix);
  folderRow->addWidget(prefix_);
  layout->addLayout(folderRow);

  auto* runRow = new QHBoxLayout;
  runRow->setSpacing(14);
  // Text, icon, colour and shortcut are left out here because refresh sets them anew for each
  // recording state.
  record_ = new QPushButton;
  record_->setObjectName(QStringLiteral("record"));
  record_->setAutoDefault(false);
  record_->setMinimumWidth(kRecordWidth);
  record_->setIconSize(QSize(kIconPixels, kIconPixels));
  connect(record_, &QPushButton::clicked, model_, &ArrayRecorderModel::toggleRecording);
  runRow->addWidget(record_);
  elapsed_ = new QLabel;
  elapsed_->setObjectName(QStringLiteral("elapsed"));
  elapsed_->setFont(monospacedFont(kElapsedPoints, QFont::Medium));
  runRow->addWidget(elapsed_);
  free_ = label(QString(), kCaption2Pixels, QString());  // coloured by the space left
  free_->setObjectName(QStringLiteral("free"));
  runRow->addWidget(free_);
  runRow->addStretch(1);
  status_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  status_->setObjectName(QStringLiteral("status"));
  runRow->addWidget(status_);
  toImport_ = recorderKeyButton(QStringLiteral("rec_to_import"), "toImport");
  connect(toImport_, &QPushButton::clicked, model_, &ArrayRecorderModel::handOffToImport);
  runRow->addWidget(toImport_);
  QPushButton* close = recorderKeyButton(QStringLiteral("btn_close"), "close");
  // Closing hides the window, and hideEvent then stops the run, so a take in progress ends with
  // it.
  connect(close, &QPushButton::clicked, this, [this] {
    if (QWidget* w = window()) w->close();
  });
  runRow->addWidget(close);
  layout->addLayout(runRow);
  return footer;
}

// Brings all controls in line with the model and may run at any time, also in answer to a change
// the user just made in one of these controls. It must therefore neither trigger model calls nor
// disturb text being typed.
void ArrayRecorderView::refresh() {
  ArrayRecorderModel& m = *model_;
  const bool rec = m.recording();
  headerStatus_->setText(m.headerStatus());

  {
    // Clearing and refilling moves the current index several times; the blocker keeps these steps
    // from being signalled as changes.
    const QSignalBlocker block(devicePicker_);
    devicePicker_->clear();
    devicePicker_->addItem(talvenLocalized(QStringLiteral("rec_no_device")));
    int current = 0;
    const QList<AudioInputDevice>& devices = m.inputs().devices();
    for (qsizetype i = 0; i < devices.size(); ++i) {
      devicePicker_->addItem(deviceText(devices[i]), devices[i].id);
      // The added 1 skips the "no device" row: a match at i = 1 selects row 2. current stays 0
      // when nothing matches.
      if (m.device() && devices[i] == *m.device()) current = int(i) + 1;
    }
    // A device no longer listed stays chosen; the picker then shows none of the rows.
    devicePicker_->setCurrentIndex(m.device() && current == 0 ? -1 : current);
  }
  {
    const QSignalBlocker block(arrayPicker_);
    arrayPicker_->clear();
    int current = -1;
    for (size_t i = 0; i < m.arrays().size(); ++i) {
      arrayPicker_->addItem(m.arrays()[i].displayName());
      // The first equal entry wins if the list holds duplicates. Without a match the index stays
      // -1 and the picker shows no selection.
      if (current < 0 && m.arrays()[i] == m.array()) current = int(i);
    }
    arrayPicker_->setCurrentIndex(current);
  }
  // Locked during a take, above all because choosing a device stops the engine's run and would cut
  // the take short. The array editor button stays usable, as reloadArrays ignores changes while
  // recording.
  for (QWidget* control : std::initializer_list<QWidget*>{devicePicker_, refresh_, arrayPicker_, pickDir_, prefix_})
    control->setEnabled(!rec);
  clearClip_->setVisible(m.clipped());

  // Only the last part of the path is shown, so "/data/session1" appears as "session1".
  dir_->setFullText(m.outDir() ? QFileInfo(*m.outDir()).fileName() : talvenLocalized(QStringLiteral("rec_no_dir")));
  setTextColour(dir_, themeColor(QStringLiteral("textDim")));
  // Each keystroke comes back here through setPrefix and changed. Setting equal text again would
  // throw the cursor to the end and make editing in the middle impossible.
  if (prefix_->text() != m.prefix()) prefix_->setText(m.prefix());

  // The tint serves both the button and its icon, whose colour is chosen to contrast with it, so
  // the two have to change together.
  const QColor tint = rec ? kArrayRed : themeColor(QStringLiteral("accent"));
  record_->setText(talvenLocalized(rec ? QStringLiteral("rec_stop") : QStringLiteral("rec_start")));
  record_->setIcon(symbolIcon(rec ? "stop.fill" : "record.circle", contrastTextColor(tint), *record_));
  // A new text resets a button's shortcut.
  record_->setShortcut(QKeySequence(rec ? Qt::Key_Escape : Qt::Key_Return));
  styleProminentButton(*record_, tint);
  // canStart is false while a take runs, so recording is tested first; otherwise the running take
  // could not be stopped with this button.
  record_->setEnabled(rec || m.canStart());

  status_->setText(m.status());
  // Stays hidden until a first take has ended, and hides again while another one runs.
  toImport_->setVisible(m.lastTake() && !rec);
  styleProminentButton(*toImport_, themeColor(QStringLiteral("accent")));
  stage_->setArray(m.array());
  // Also updates the meters, so that their colours and the elapsed time follow a new theme or
  // state at once instead of waiting for the next tick.
  refreshMeters();
}

// Runs on each tick, 20 times a second, and so leaves out the pickers and buttons, whose
// rebuilding would be costly and would disturb an open list.
void ArrayRecorderView::refreshMeters() {
  ArrayRecorderModel& m = *model_;
  strip_->setLevels(m.levels(), m.peaks());
  stage_->setLevels(m.levels());
  elapsed_->setText(ArrayRecorderModel::elapsedText(m.elapsed()));
  setTextColour(elapsed_, m.recording() ? kArrayRed : themeColor(QStringLiteral("textDim")));
  // The figure is 0 until a folder is chosen and its volume answers, so the label stays hidden
  // rather than claiming a full disk.
  free_->setVisible(m.freeGB() > 0);
  if (m.freeGB() > 0) {
    free_->setText(talvenLocalizedFormat(QStringLiteral("rec_free"), {m.freeGB()}));
    // The warning colour starts strictly below 2 GB: 1.9 warns, exactly 2.0 does not.
    setTextColour(free_, themeColor(m.freeGB() < kLowSpaceGB ? QStringLiteral("warn") : QStringLiteral("textDim")));
  }
}
