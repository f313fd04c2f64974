/*
 * Builds and refreshes the widgets that the array import windows have in common, bound to one
 * ArrayImportBase. User input goes straight into the state's setters and actions, and the state's
 * changed signal brings the values back to the angle rows; the remaining shared controls are
 * written by refreshFrame and the rows by fillList. The build methods create the widgets that
 * those two use, so buildFileColumn, buildTurnAndSize and buildFooter must have run before
 * refreshFrame, and buildFileColumn before fillList. Signal blockers and rebuildingList_ keep
 * programmatic updates from coming back as user input.
 */
#include "arrays/array_import_frame.h"

#include "app/view_styling.h"
#include "arrays/array_import_base.h"
#include "arrays/array_widgets.h"
#include "arrays/mic_array.h"
#include "core/localized_text.h"
#include "core/number_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace arrayui;

namespace {

constexpr int kLabelWidth = 90, kValueWidth = 52, kFrameNumberWidth = 30, kNameWidth = 150;
// QSlider holds whole numbers only, so values are stored a hundredfold: 12.34 degrees is slider
// position 1234.
constexpr int kFrameSliderSteps = 100;  // slider steps per degree or percent: continuous to the eye

void localizeToolTipOf(QWidget& widget, const QString& key) {
  followLanguage(widget, [&widget, key] { widget.setToolTip(talvenLocalized(key)); });
}

}  // namespace

ArrayImportFrame::ArrayImportFrame(ArrayImportBase& state, QString keyPrefix, QString textRole, QWidget* parent)
    : QWidget(parent), state_(state), keyPrefix_(std::move(keyPrefix)), textRole_(std::move(textRole)) {
  // As a child the state is deleted together with the frame, so the caller must not delete it or
  // keep it on the stack.
  state_.setParent(this);
  setProperty("talvenOwnsSpace", true);
  connect(&state_, &ArrayImportBase::finished, this, &ArrayImportFrame::closeWindow);
}

ArrayImportFrame::~ArrayImportFrame() = default;

void ArrayImportFrame::addKey(const QKeySequence& keys, std::function<void()> action) {
  // The shortcut belongs to the frame and has Qt's default window context, so it works wherever
  // the focus lies in the window.
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, this, std::move(action));
}

QWidget* ArrayImportFrame::buildHeader(const char* titleKey, const QList<QWidget*>& controls) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(keyLabel(QString::fromLatin1(titleKey), kHeadlinePixels, textRole_, true));
  // Starts empty and is not written by refreshFrame; the window fills it.
  sub_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  sub_->setObjectName(QStringLiteral("sub"));
  texts->addWidget(sub_);
  row->addLayout(texts);
  row->addStretch(1);
  for (QWidget* control : controls) row->addWidget(control);
  auto* pick = new QPushButton;
  pick->setObjectName(QStringLiteral("pick"));
  followLanguage(*pick, [pick, text = key("pick")] { pick->setText(talvenLocalized(text)); });
  // In a dialog an auto-default button would take Return when focused, which here is meant for
  // Import.
  pick->setAutoDefault(false);
  pick->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  connect(pick, &QPushButton::clicked, this, [this] { state_.pickFolder(); });
  row->addWidget(pick);
  return header;
}

QWidget* ArrayImportFrame::buildFileColumn(const QList<QWidget*>& links) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* order = new QHBoxLayout;
  order->setContentsMargins(10, 6, 10, 6);
  order->addWidget(keyLabel(key("order"), kCaptionPixels, textRole_, true));
  order->addStretch(1);
  for (QWidget* link : links) order->addWidget(link);
  resetOrder_ = linkButton(kCaptionPixels);
  resetOrder_->setObjectName(QStringLiteral("resetOrder"));
  followLanguage(*resetOrder_, [this, text = key("reset_order")] { resetOrder_->setText(talvenLocalized(text)); });
  // Loading the folder again is what restores name order; it also reads the channel counts again
  // and puts the selection back on the first file.
  connect(resetOrder_, &QPushButton::clicked, this, [this] { state_.loadFolder(); });
  order->addWidget(resetOrder_);
  layout->addLayout(order);

  listStack_ = new QStackedWidget;
  QLabel* empty = keyLabel(key("empty"), kCaptionPixels, QStringLiteral("textDim"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setWordWrap(true);
  empty->setMargin(16);
  empty->setObjectName(QStringLiteral("empty"));
  // Must be the first page added: fillList reaches the empty text as widget(0).
  listStack_->addWidget(empty);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("files"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list reports row -1, and a rebuild changes the current row by itself; neither
    // may alter the state's selection.
    if (rebuildingList_ || row < 0 || row >= state_.files().size()) return;
    state_.select(state_.files()[row]);
  });
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
            if (rebuildingList_) return;
            QList<int> sources;
            // start to end is an inclusive range, and destination counts in the order before the
            // move: dragging the first of three rows to the bottom gives sources {0} and
            // destination 3.
            for (int i = start; i <= end; ++i) sources << i;
            // The list has moved its own rows; the state's order is rebuilt after the drop.
            QTimer::singleShot(0, this, [this, sources, destination] { state_.moveFiles(sources, destination); });
          });
  listStack_->addWidget(list_);
  layout->addWidget(listStack_, 1);
  QLabel* hint = keyLabel(key("keys_hint"), kCaption2Pixels, QStringLiteral("textDim"));
  hint->setWordWrap(true);
  hint->setContentsMargins(10, 0, 10, 6);
  layout->addWidget(hint);

  addKey(QKeySequence(QStringLiteral("Ctrl+Up")), [this] { state_.moveSelection(-1); });
  addKey(QKeySequence(QStringLiteral("Ctrl+Down")), [this] { state_.moveSelection(+1); });
  return column;
}

// One row serves all three angles through member pointers. name is used both as the text key and
// as the stem of the object names, so "yaw" also yields "yawValue" and "yawZero".
QWidget* ArrayImportFrame::angleRow(const char* name, double (ArrayImportBase::*get)() const,
                                    void (ArrayImportBase::*set)(double), void (ArrayImportBase::*snap)()) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* caption = keyLabel(key(name), kBodyPixels, textRole_);
  caption->setFixedWidth(kLabelWidth);
  localizeToolTipOf(*caption, key(name) + QStringLiteral("_d"));
  layout->addWidget(caption);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QString::fromLatin1(name));
  // Covers -180 to 180 degrees, that is positions -18000 to 18000.
  slider->setRange(-180 * kFrameSliderSteps, 180 * kFrameSliderSteps);
  layout->addWidget(slider, 1);
  QLabel* value = label(QString(), kCaptionPixels, textRole_, false, true);
  value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  value->setFixedWidth(kValueWidth);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  auto* zero = new QToolButton;
  zero->setObjectName(QString::fromLatin1(name) + QStringLiteral("Zero"));
  zero->setText(QStringLiteral("↺"));
  zero->setAutoRaise(true);
  localizeToolTipOf(*zero, key("zero"));
  layout->addWidget(zero);
  connect(slider, &QSlider::valueChanged, this, [this, set](int v) { (state_.*set)(double(v) / kFrameSliderSteps); });
  // Qt clears the slider-down state before it emits this signal, so the change that the snap
  // causes does move the handle to the snapped angle. Keyboard and wheel steps have no release and
  // therefore do not snap.
  connect(slider, &QSlider::sliderReleased, this, [this, snap] { (state_.*snap)(); });
  connect(zero, &QToolButton::clicked, this, [this, set] { (state_.*set)(0); });
  // The slider is the context object, so the connection ends with it even if the state lives on a
  // little longer.
  connect(&state_, &ArrayImportBase::changed, slider, [this, slider, value, get] {
    const double angle = (state_.*get)();
    // While the user drags, the handle is left alone and only the number follows. Otherwise the
    // position is written with signals blocked, or it would return through valueChanged as a new
    // set.
    if (!slider->isSliderDown()) {
      const QSignalBlocker block(slider);
      slider->setValue(int(std::lround(angle * kFrameSliderSteps)));
    }
    value->setText(formatted("%.0f°", angle));
  });
  // No changed signal has reached this row yet, so the text is filled once by hand. The slider
  // needs no such step while the angle is 0, where it starts.
  value->setText(formatted("%.0f°", (state_.*get)()));
  return row;
}

QWidget* ArrayImportFrame::buildTurnAndSize() {
  auto* controls = new QWidget;
  auto* layout = new QVBoxLayout(controls);
  layout->setContentsMargins(14, 0, 14, 10);
  layout->setSpacing(6);
  layout->addWidget(angleRow("yaw", &ArrayImportBase::yaw, &ArrayImportBase::setYaw, &ArrayImportBase::snapYaw));
  layout->addWidget(
      angleRow("pitch", &ArrayImportBase::pitch, &ArrayImportBase::setPitch, &ArrayImportBase::snapPitch));
  layout->addWidget(angleRow("roll", &ArrayImportBase::roll, &ArrayImportBase::setRoll, &ArrayImportBase::snapRoll));
  QFrame* rule = divider(QFrame::HLine);
  rule->setContentsMargins(0, 2, 0, 2);
  layout->addWidget(rule);
  auto* sizeRow = new QHBoxLayout;
  QLabel* sizeCaption = keyLabel(key("size"), kBodyPixels, textRole_);
  sizeCaption->setFixedWidth(kLabelWidth);
  sizeRow->addWidget(sizeCaption);
  size_ = new QSlider(Qt::Horizontal);
  size_->setObjectName(QStringLiteral("size"));
  // The size runs from 10 to 100 percent, positions 1000 to 10000, so it cannot reach zero.
  size_->setRange(10 * kFrameSliderSteps, 100 * kFrameSliderSteps);
  // Connected after setRange on purpose: the new minimum moves the slider from 0 to 1000, and with
  // the connection in place that would overwrite the state's size with 10 percent. The true
  // position comes with refreshFrame.
  connect(size_, &QSlider::valueChanged, this, [this](int v) { state_.setSizePct(double(v) / kFrameSliderSteps); });
  sizeRow->addWidget(size_, 1);
  sizeValue_ = label(QString(), kCaptionPixels, textRole_, false, true);
  sizeValue_->setObjectName(QStringLiteral("sizeValue"));
  sizeValue_->setFixedWidth(kValueWidth);
  sizeValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizeRow->addWidget(sizeValue_);
  sizeRow->addSpacing(26);  // under the angle rows' reset buttons
  layout->addLayout(sizeRow);
  auto* radiusRow = new QHBoxLayout;
  noWorld_ = keyLabel(key("no_world"), kCaption2Pixels, QStringLiteral("warn"));
  noWorld_->setObjectName(QStringLiteral("noWorld"));
  noWorld_->setWordWrap(true);
  radiusRow->addWidget(noWorld_, 1);
  radius_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  radius_->setObjectName(QStringLiteral("radius"));
  radiusRow->addWidget(radius_, 0, Qt::AlignRight);
  layout->addLayout(radiusRow);
  return controls;
}

QWidget* ArrayImportFrame::buildFooter() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 12, 12, 12);
  status_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  status_->setObjectName(QStringLiteral("status"));
  row->addWidget(status_);
  row->addStretch(1);
  auto* spinner = new QProgressBar;
  spinner->setObjectName(QStringLiteral("spinner"));
  // Equal minimum and maximum make QProgressBar show a busy animation instead of a share done.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(20, 8);
  spinner_ = spinner;
  row->addWidget(spinner_);
  auto* cancel = new QPushButton;
  cancel->setObjectName(QStringLiteral("cancel"));
  followLanguage(*cancel, [cancel] { cancel->setText(talvenLocalized(QStringLiteral("btn_cancel"))); });
  cancel->setAutoDefault(false);
  // A button shortcut works only while the button is enabled, and this one is not switched off
  // during an import.
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QPushButton::clicked, this, &ArrayImportFrame::closeWindow);
  row->addWidget(cancel);
  import_ = new QPushButton;
  import_->setObjectName(QStringLiteral("import"));
  import_->setDefault(true);
  import_->setShortcut(QKeySequence(Qt::Key_Return));
  // The button is disabled when the state cannot import, which also silences Return; runImport
  // checks the same condition again.
  connect(import_, &QPushButton::clicked, this, [this] { state_.runImport(); });
  row->addWidget(import_);
  return bar;
}

void ArrayImportFrame::refreshFrame() {
  // Same rule as in the angle rows: a slider being dragged is not moved under the mouse, and a
  // programmatic move must not come back as input.
  if (!size_->isSliderDown()) {
    const QSignalBlocker block(size_);
    size_->setValue(int(std::lround(state_.sizePct() * kFrameSliderSteps)));
  }
  // The doubled percent sign prints one, so 100 reads "100 %".
  sizeValue_->setText(formatted("%.0f %%", state_.sizePct()));
  // The radius is computed afresh from the project's world and the size, so this method has to run
  // when either changes.
  radius_->setText(talvenLocalizedFormat(key("radius_info"), {state_.targetRadius()}));
  noWorld_->setVisible(!state_.hasWorld());
  status_->setText(state_.status());
  spinner_->setVisible(state_.busy());
  import_->setEnabled(state_.canImport());
  resetOrder_->setEnabled(state_.folder().has_value());
  colourLink(resetOrder_);
}

void ArrayImportFrame::fillList(const std::function<QWidget*(qsizetype position, const QString& file)>& makeRow) {
  const QStringList& files = state_.files();
  listStack_->setCurrentWidget(files.isEmpty() ? listStack_->widget(0) : list_);
  // Must cover both the clear and every setCurrentItem below, since each can emit
  // currentRowChanged. Unguarded, the first row added could replace the state's selection.
  rebuildingList_ = true;
  // Read before the clear, which empties the list and loses the scroll position.
  const int scrolled = list_->verticalScrollBar()->value();
  list_->clear();
  for (qsizetype i = 0; i < files.size(); ++i) {
    auto* item = new QListWidgetItem(list_);
    QWidget* row = makeRow(i, files[i]);
    // Object names count from 1, as the "#n" shown in the row does: position 0 is "row1".
    row->setObjectName(QStringLiteral("row%1").arg(i + 1));
    // A list item does not take its size from the widget set on it, so without the hint the row
    // would not get the height it needs.
    item->setSizeHint(row->sizeHint());
    // The list takes ownership of the widget, and the next clear deletes it; makeRow must return a
    // fresh one each time.
    list_->setItemWidget(item, row);
    // Compares an optional with a path, so with nothing selected no row matches and none is made
    // current here.
    if (state_.selection() == files[i]) list_->setCurrentItem(item);
  }
  list_->verticalScrollBar()->setValue(scrolled);
  rebuildingList_ = false;
}

// Installs the layout on the row, which must not have one yet. The caller appends its own widgets
// after the stretch, so they end up at the right edge.
QHBoxLayout* ArrayImportFrame::startRow(QWidget& row, qsizetype position, const QString& file,
                                        const TALVENCapsule& direction) {
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(8);
  QLabel* number = label(QStringLiteral("#%1").arg(position + 1), kCaptionPixels, textRole_, true, true);
  number->setObjectName(QStringLiteral("number"));
  number->setFixedWidth(kFrameNumberWidth);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(number);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  QLabel* name = label(QString(), kBodyPixels, textRole_);
  name->setObjectName(QStringLiteral("name"));
  // Cut to 150 pixels as measured in the label's own font, so the text is set only after the label
  // exists; the tooltip keeps the full name.
  name->setText(name->fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, kNameWidth));
  name->setToolTip(QFileInfo(file).fileName());
  texts->addWidget(name);
  QLabel* where = label(QString::fromStdString(formatC("%.0f° / %.0f°", direction.az, direction.el)),
                        kCaption2Pixels, QStringLiteral("textDim"));
  where->setObjectName(QStringLiteral("direction"));
  texts->addWidget(where);
  layout->addLayout(texts);
  layout->addStretch(1);
  return layout;
}

void ArrayImportFrame::addNotMonoMark(QHBoxLayout& row, const QString& file) {
  const int channels = state_.channelCount(file);
  // A count of 0, for a file that was unreadable or is not known, also gets the mark, and the
  // tooltip then states 0 channels.
  if (channels == 1) return;
  QLabel* warning = label(QStringLiteral("⚠"), kBodyPixels, QStringLiteral("warn"));
  warning->setObjectName(QStringLiteral("notMono"));
  warning->setToolTip(talvenLocalizedFormat(key("not_mono"), {channels}));
  row.addWidget(warning);
}

void ArrayImportFrame::closeWindow() {
  // Closes the top-level window that holds the frame, not just the frame; both Cancel and the
  // state's finished signal lead here.
  if (QWidget* w = window()) w->close();
}
