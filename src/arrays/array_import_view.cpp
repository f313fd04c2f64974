#include "arrays/array_import_view.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "arrays/array_colors.h"
#include "arrays/array_import_rules.h"
#include "arrays/array_stage_view.h"
#include "core/localized_text.h"
#include "core/number_text.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

constexpr int kHeadlinePixels = 13, kBodyPixels = 13, kCaptionPixels = 11, kCaption2Pixels = 10, kPeakPixels = 9;
constexpr int kPickerWidth = 220, kLabelWidth = 90, kValueWidth = 52, kNumberWidth = 30;
constexpr int kChannelMin = 240, kChannelIdeal = 340, kChannelMax = 700, kPlacementMin = 360, kStageMinHeight = 250;
constexpr int kSliderSteps = 100;  // slider steps per degree or percent: continuous to the eye

QFont sized(QFont font, int pixels, bool bold = false, bool mono = false) {
  if (mono) font.setFamily(QStringLiteral("monospace"));
  font.setStyleHint(mono ? QFont::Monospace : QFont::AnyStyle);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A label in a theme role's colour, following theme changes (no role: the caller colours it).
QLabel* label(const QString& text, int pixels, const QString& role, bool bold = false, bool mono = false) {
  auto* l = new QLabel(text);
  l->setFont(sized(l->font(), pixels, bold, mono));
  if (!role.isEmpty()) keepStyled(*l, [l, role] { setTextColour(l, themeColor(role)); });
  return l;
}

QLabel* keyLabel(const char* key, int pixels, const QString& role, bool bold = false) {
  QLabel* l = label(QString(), pixels, role, bold);
  localizeText(*l, QString::fromLatin1(key));
  return l;
}

// A flat button that reads like a link, in the accent colour.
QPushButton* linkButton(int pixels) {
  auto* b = new QPushButton;
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(sized(b->font(), pixels));
  keepStyled(*b, [b] {
    setTextColour(b, themeColor(b->isEnabled() ? QStringLiteral("accent") : QStringLiteral("textDim")));
  });
  return b;
}

QFrame* divider(QFrame::Shape shape) {
  auto* f = new QFrame;
  f->setFrameShape(shape);
  f->setFrameShadow(QFrame::Plain);
  keepStyled(*f, [f] {
    QPalette p = f->palette();
    p.setColor(QPalette::WindowText, withOpacity(themeColor(QStringLiteral("textDim")), 0.3));
    f->setPalette(p);
  });
  return f;
}

QString formatted(const char* format, double value) { return QString::fromStdString(formatC(format, value)); }

// The glyph of a state symbol.
QString glyph(const QString& symbol) {
  if (symbol == QLatin1String("speaker.slash")) return QStringLiteral("⊘");
  if (symbol == QLatin1String("questionmark.circle")) return QStringLiteral("?");
  if (symbol == QLatin1String("exclamationmark.octagon")) return QStringLiteral("!");
  return QStringLiteral("∿");
}

// The 34 × 4 capsule of a channel's RMS level.
class LevelBar final : public QWidget {
 public:
  LevelBar(double fill, QColor colour) : fill_(fill), colour_(std::move(colour)) {
    setFixedSize(int(kArrayLevelBarWidth), 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(themeColor(QStringLiteral("textDim")), 0.15));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    if (fill_ <= 0) return;
    p.setBrush(colour_);
    p.drawRoundedRect(QRectF(0, 0, fill_, height()), 2, 2);
  }

 private:
  double fill_;
  QColor colour_;
};

}  // namespace

ArrayImportView::ArrayImportView(EditProject& edit, ArrayImportModel::Presets presets,
                                 std::function<void(const QString& id)> openWindow, QWidget* parent)
    : QWidget(parent), model_(new ArrayImportModel(edit, std::move(presets), std::move(openWindow), this)) {
  setObjectName(QStringLiteral("arrayImport"));
  setMinimumSize(880, 580);
  setProperty("talvenOwnsSpace", true);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader());
  layout->addWidget(divider(QFrame::HLine));
  auto* split = new QSplitter(Qt::Horizontal);
  split->setChildrenCollapsible(false);
  split->addWidget(buildChannelColumn());
  split->addWidget(buildPlacementColumn());
  split->setStretchFactor(1, 1);
  split->setSizes({kChannelIdeal, 10000});
  layout->addWidget(split, 1);
  layout->addWidget(divider(QFrame::HLine));
  layout->addWidget(buildFooter());

  // The key buttons: they exist only for their keys.
  const auto key = [this](const QKeySequence& sequence, auto action) {
    auto* shortcut = new QShortcut(sequence, this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  key(QKeySequence(QStringLiteral("Ctrl+Up")), [this] { model_->moveSelection(-1); });
  key(QKeySequence(QStringLiteral("Ctrl+Down")), [this] { model_->moveSelection(+1); });
  key(QKeySequence(Qt::Key_Space), [this] { model_->previewSelection(); });
  key(QKeySequence(Qt::Key_Delete), [this] { model_->removeSelection(); });

  connect(model_, &ArrayImportModel::changed, this, &ArrayImportView::refresh);
  connect(model_, &ArrayImportModel::listChanged, this, &ArrayImportView::refreshList);
  connect(model_, &ArrayImportModel::finished, this, &ArrayImportView::closeWindow);
  // Any window of the application that becomes key: edits saved elsewhere come in.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, model_, [this](QWindow* focused) {
    if (focused) model_->windowBecameKey();
  });
  keepStyled(*this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    p.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    setPalette(p);
    // The selected row in a shade of the accent, so that its texts and bar still read.
    QPalette listPalette = list_->palette();
    listPalette.setColor(QPalette::Highlight, withOpacity(themeColor(QStringLiteral("accent")), 0.22));
    listPalette.setColor(QPalette::Base, themeColor(QStringLiteral("surface")));
    list_->setPalette(listPalette);
    refresh();
    refreshList();
  });
}

ArrayImportView::~ArrayImportView() = default;

void ArrayImportView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!std::exchange(appeared_, true)) model_->appear();
}

void ArrayImportView::hideEvent(QHideEvent* event) {
  model_->disappear();
  QWidget::hideEvent(event);
}

QWidget* ArrayImportView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(keyLabel("arr_import_title", kHeadlinePixels, QStringLiteral("textPrimary"), true));
  sub_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  sub_->setObjectName(QStringLiteral("sub"));
  texts->addWidget(sub_);
  row->addLayout(texts);
  row->addStretch(1);
  picker_ = new QComboBox;
  picker_->setObjectName(QStringLiteral("arrayPicker"));
  picker_->setFixedWidth(kPickerWidth);
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && size_t(index) < model_->arrays().size()) model_->setArray(model_->arrays()[size_t(index)]);
  });
  row->addWidget(picker_);
  auto* edit = new QToolButton;
  edit->setObjectName(QStringLiteral("editArrays"));
  edit->setText(QStringLiteral("☰"));
  edit->setAutoRaise(true);
  localizeToolTip(*edit, QStringLiteral("arr_edit_arrays"));
  connect(edit, &QToolButton::clicked, this, [this] { model_->openArrayEditor(); });
  row->addWidget(edit);
  auto* pick = new QPushButton;
  pick->setObjectName(QStringLiteral("pick"));
  localizeText(*pick, QStringLiteral("arr_pick"));
  pick->setAutoDefault(false);
  pick->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  connect(pick, &QPushButton::clicked, this, [this] { model_->pickFolder(); });
  row->addWidget(pick);
  return header;
}

QWidget* ArrayImportView::buildChannelColumn() {
  auto* column = new QWidget;
  column->setMinimumWidth(kChannelMin);
  column->setMaximumWidth(kChannelMax);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* order = new QHBoxLayout;
  order->setContentsMargins(10, 6, 10, 6);
  order->addWidget(keyLabel("arr_order", kCaptionPixels, QStringLiteral("textPrimary"), true));
  order->addStretch(1);
  dropEmpty_ = linkButton(kCaptionPixels);
  dropEmpty_->setObjectName(QStringLiteral("dropEmpty"));
  connect(dropEmpty_, &QPushButton::clicked, this, [this] { model_->dropEmptyChannels(); });
  order->addWidget(dropEmpty_);
  resetOrder_ = linkButton(kCaptionPixels);
  resetOrder_->setObjectName(QStringLiteral("resetOrder"));
  localizeText(*resetOrder_, QStringLiteral("arr_reset_order"));
  connect(resetOrder_, &QPushButton::clicked, this, [this] { model_->loadFolder(); });
  order->addWidget(resetOrder_);
  layout->addLayout(order);

  listStack_ = new QStackedWidget;
  QLabel* empty = keyLabel("arr_empty", kCaptionPixels, QStringLiteral("textDim"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setWordWrap(true);
  empty->setMargin(16);
  empty->setObjectName(QStringLiteral("empty"));
  listStack_->addWidget(empty);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("files"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (rebuildingList_ || row < 0 || row >= model_->files().size()) return;
    model_->select(model_->files()[row]);
  });
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
            if (rebuildingList_) return;
            QList<int> sources;
            for (int i = start; i <= end; ++i) sources << i;
            // The list has moved its own rows; the model's order is rebuilt after the drop.
            QTimer::singleShot(0, this, [this, sources, destination] { model_->moveFiles(sources, destination); });
          });
  listStack_->addWidget(list_);
  layout->addWidget(listStack_, 1);
  QLabel* hint = keyLabel("arr_keys_hint", kCaption2Pixels, QStringLiteral("textDim"));
  hint->setWordWrap(true);
  hint->setContentsMargins(10, 0, 10, 6);
  layout->addWidget(hint);
  return column;
}

QWidget* ArrayImportView::angleRow(const char* key, const char* help, const char* name,
                                   double (ArrayImportModel::*get)() const, void (ArrayImportModel::*set)(double),
                                   void (ArrayImportModel::*snap)()) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* caption = keyLabel(key, kBodyPixels, QStringLiteral("textPrimary"));
  caption->setFixedWidth(kLabelWidth);
  localizeToolTip(*caption, QString::fromLatin1(help));
  layout->addWidget(caption);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(-180 * kSliderSteps, 180 * kSliderSteps);
  layout->addWidget(slider, 1);
  QLabel* value = label(QString(), kCaptionPixels, QStringLiteral("textPrimary"), false, true);
  value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  value->setFixedWidth(kValueWidth);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  auto* zero = new QToolButton;
  zero->setObjectName(QString::fromLatin1(name) + QStringLiteral("Zero"));
  zero->setText(QStringLiteral("↺"));
  zero->setAutoRaise(true);
  localizeToolTip(*zero, QStringLiteral("arr_zero"));
  layout->addWidget(zero);
  connect(slider, &QSlider::valueChanged, this, [this, set](int v) { (model_->*set)(double(v) / kSliderSteps); });
  connect(slider, &QSlider::sliderReleased, this, [this, snap] { (model_->*snap)(); });
  connect(zero, &QToolButton::clicked, this, [this, set] { (model_->*set)(0); });
  connect(model_, &ArrayImportModel::changed, slider, [this, slider, value, get] {
    const double angle = (model_->*get)();
    if (!slider->isSliderDown()) {
      const QSignalBlocker block(slider);
      slider->setValue(int(std::lround(angle * kSliderSteps)));
    }
    value->setText(formatted("%.0f°", angle));
  });
  value->setText(formatted("%.0f°", (model_->*get)()));
  return row;
}

QWidget* ArrayImportView::buildPlacementColumn() {
  auto* column = new QWidget;
  column->setMinimumWidth(kPlacementMin);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(10);
  stage_ = new ArrayStageView;
  stage_->setObjectName(QStringLiteral("stage"));
  stage_->setMinimumHeight(kStageMinHeight);
  layout->addWidget(stage_, 1);

  // The estimated notice, the array's note, or nothing.
  notice_ = new QStackedWidget;
  auto* estimated = new QWidget;
  estimated->setObjectName(QStringLiteral("estimated"));
  auto* estimatedRow = new QHBoxLayout(estimated);
  estimatedRow->setContentsMargins(14, 0, 14, 0);
  estimatedRow->setSpacing(6);
  estimatedRow->addWidget(label(QStringLiteral("?"), kCaptionPixels, QStringLiteral("warn"), true));
  QLabel* estimatedText = keyLabel("arr_estimated", kCaption2Pixels, QStringLiteral("textPrimary"));
  estimatedText->setWordWrap(true);
  estimatedRow->addWidget(estimatedText, 1);
  QPushButton* exportTemplate = linkButton(kCaption2Pixels);
  exportTemplate->setObjectName(QStringLiteral("exportTemplate"));
  localizeText(*exportTemplate, QStringLiteral("arr_export_tpl"));
  connect(exportTemplate, &QPushButton::clicked, this, [this] { model_->exportTemplate(); });
  estimatedRow->addWidget(exportTemplate);
  notice_->addWidget(estimated);
  note_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  note_->setContentsMargins(14, 0, 14, 0);
  notice_->addWidget(note_);
  layout->addWidget(notice_);

  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(14, 0, 14, 10);
  controls->setSpacing(6);
  controls->addWidget(angleRow("arr_yaw", "arr_yaw_d", "yaw", &ArrayImportModel::yaw, &ArrayImportModel::setYaw,
                               &ArrayImportModel::snapYaw));
  controls->addWidget(angleRow("arr_pitch", "arr_pitch_d", "pitch", &ArrayImportModel::pitch,
                               &ArrayImportModel::setPitch, &ArrayImportModel::snapPitch));
  controls->addWidget(angleRow("arr_roll", "arr_roll_d", "roll", &ArrayImportModel::roll, &ArrayImportModel::setRoll,
                               &ArrayImportModel::snapRoll));
  QFrame* rule = divider(QFrame::HLine);
  rule->setContentsMargins(0, 2, 0, 2);
  controls->addWidget(rule);
  auto* sizeRow = new QHBoxLayout;
  QLabel* sizeCaption = keyLabel("arr_size", kBodyPixels, QStringLiteral("textPrimary"));
  sizeCaption->setFixedWidth(kLabelWidth);
  sizeRow->addWidget(sizeCaption);
  size_ = new QSlider(Qt::Horizontal);
  size_->setObjectName(QStringLiteral("size"));
  size_->setRange(10 * kSliderSteps, 100 * kSliderSteps);
  connect(size_, &QSlider::valueChanged, this, [this](int v) { model_->setSizePct(double(v) / kSliderSteps); });
  sizeRow->addWidget(size_, 1);
  sizeValue_ = label(QString(), kCaptionPixels, QStringLiteral("textPrimary"), false, true);
  sizeValue_->setObjectName(QStringLiteral("sizeValue"));
  sizeValue_->setFixedWidth(kValueWidth);
  sizeValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizeRow->addWidget(sizeValue_);
  sizeRow->addSpacing(26);  // under the angle rows' reset buttons
  controls->addLayout(sizeRow);
  auto* radiusRow = new QHBoxLayout;
  noWorld_ = keyLabel("arr_no_world", kCaption2Pixels, QStringLiteral("warn"));
  noWorld_->setObjectName(QStringLiteral("noWorld"));
  noWorld_->setWordWrap(true);
  radiusRow->addWidget(noWorld_, 1);
  radius_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  radius_->setObjectName(QStringLiteral("radius"));
  radiusRow->addWidget(radius_, 0, Qt::AlignRight);
  controls->addLayout(radiusRow);
  layout->addLayout(controls);
  return column;
}

QWidget* ArrayImportView::buildFooter() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 12, 12, 12);
  status_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  status_->setObjectName(QStringLiteral("status"));
  row->addWidget(status_);
  row->addStretch(1);
  auto* spinner = new QProgressBar;
  spinner->setObjectName(QStringLiteral("spinner"));
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(20, 8);
  spinner_ = spinner;
  row->addWidget(spinner_);
  auto* cancel = new QPushButton;
  cancel->setObjectName(QStringLiteral("cancel"));
  localizeText(*cancel, QStringLiteral("btn_cancel"));
  cancel->setAutoDefault(false);
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QPushButton::clicked, this, &ArrayImportView::closeWindow);
  row->addWidget(cancel);
  import_ = new QPushButton;
  import_->setObjectName(QStringLiteral("import"));
  import_->setDefault(true);
  import_->setShortcut(QKeySequence(Qt::Key_Return));
  connect(import_, &QPushButton::clicked, this, [this] { model_->runImport(); });
  row->addWidget(import_);
  return bar;
}

void ArrayImportView::refreshPicker() {
  const QSignalBlocker block(picker_);
  picker_->clear();
  int current = -1;
  const std::vector<TALVENMicArray>& arrays = model_->arrays();
  for (size_t i = 0; i < arrays.size(); ++i) {
    picker_->addItem(arrays[i].displayName());
    if (current < 0 && arrays[i] == model_->array()) current = int(i);
  }
  picker_->setCurrentIndex(current);
}

void ArrayImportView::refresh() {
  const TALVENMicArray& array = model_->array();
  sub_->setText(talvenLocalizedFormat(QStringLiteral("arr_import_sub"), {array.channels}));
  refreshPicker();
  stage_->setArray(array);
  stage_->setTurn(model_->yaw(), model_->pitch(), model_->roll());
  stage_->setHighlight(model_->highlightIndex());
  if (array.geometry == "estimated") {
    notice_->setCurrentIndex(0);
    notice_->show();
  } else {
    note_->setText(array.note.empty() ? QString() : talvenLocalized(QString::fromStdString(array.note)));
    notice_->setCurrentIndex(1);
    notice_->setVisible(!array.note.empty());
  }
  if (!size_->isSliderDown()) {
    const QSignalBlocker block(size_);
    size_->setValue(int(std::lround(model_->sizePct() * kSliderSteps)));
  }
  sizeValue_->setText(formatted("%.0f %%", model_->sizePct()));
  radius_->setText(talvenLocalizedFormat(QStringLiteral("arr_radius_info"), {model_->targetRadius()}));
  noWorld_->setVisible(!model_->hasWorld());
  status_->setText(model_->status());
  spinner_->setVisible(model_->busy());
  import_->setText(talvenLocalizedFormat(QStringLiteral("arr_import_btn"), {array.channels}));
  import_->setEnabled(model_->canImport());
  resetOrder_->setEnabled(model_->folder().has_value());
  const int idle = model_->idleCount();
  dropEmpty_->setVisible(idle > 0);
  dropEmpty_->setText(talvenLocalizedFormat(QStringLiteral("arr_drop_empty"), {idle}));
  for (QPushButton* link : {dropEmpty_, resetOrder_})
    setTextColour(link, themeColor(link->isEnabled() ? QStringLiteral("accent") : QStringLiteral("textDim")));
}

QWidget* ArrayImportView::channelRow(qsizetype position, const QString& file) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("row%1").arg(position + 1));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(8);
  QLabel* number = label(QStringLiteral("#%1").arg(position + 1), kCaptionPixels, QStringLiteral("textPrimary"), true,
                         true);
  number->setObjectName(QStringLiteral("number"));
  number->setFixedWidth(kNumberWidth);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(number);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  QLabel* name = label(QString(), kBodyPixels, QStringLiteral("textPrimary"));
  name->setObjectName(QStringLiteral("name"));
  name->setText(name->fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, 150));
  name->setToolTip(QFileInfo(file).fileName());
  texts->addWidget(name);
  const TALVENCapsule direction = model_->directionAt(position);
  QLabel* where = label(QString::fromStdString(formatC("%.0f° / %.0f°", direction.az, direction.el)),
                        kCaption2Pixels, QStringLiteral("textDim"));
  where->setObjectName(QStringLiteral("direction"));
  texts->addWidget(where);
  layout->addLayout(texts);
  layout->addStretch(1);

  const bool idle = model_->isIdle(file);
  if (const TLVStemFeatures* measured = model_->features(file)) {
    QLabel* peak =
        label(formatted("%.0f", double(measured->peakDB)), kPeakPixels, QStringLiteral("textDim"), false, true);
    peak->setObjectName(QStringLiteral("peak"));
    peak->setToolTip(talvenLocalizedFormat(QStringLiteral("arr_meas"), {double(measured->peakDB),
                                                                       double(measured->rmsDB),
                                                                       double(measured->activity) * 100}));
    layout->addWidget(peak);
    auto* bar = new LevelBar(arrayLevelFill(measured->rmsDB),
                             themeColor(idle ? QStringLiteral("textDim") : QStringLiteral("accent")));
    bar->setObjectName(QStringLiteral("level"));
    bar->setProperty("fill", arrayLevelFill(measured->rmsDB));
    layout->addWidget(bar);
    const QString symbol = TALVENMicArray::channelStateSymbol(*measured, !idle);
    QLabel* state = label(glyph(symbol), kBodyPixels, QString(), true);
    state->setObjectName(QStringLiteral("state"));
    state->setProperty("symbol", symbol);
    setTextColour(state, TALVENMicArray::channelStateColor(*measured, !idle));
    state->setToolTip(TALVENMicArray::channelStateKey(*measured, !idle));
    state->setFixedWidth(14);
    state->setAlignment(Qt::AlignCenter);
    layout->addWidget(state);
  } else if (model_->analyzing()) {
    auto* measuring = new QProgressBar;
    measuring->setObjectName(QStringLiteral("measuring"));
    measuring->setRange(0, 0);
    measuring->setTextVisible(false);
    measuring->setFixedSize(14, 6);
    layout->addWidget(measuring);
  }
  if (const int channels = model_->channelCount(file); channels != 1) {
    QLabel* warning = label(QStringLiteral("⚠"), kBodyPixels, QStringLiteral("warn"));
    warning->setObjectName(QStringLiteral("notMono"));
    warning->setToolTip(talvenLocalizedFormat(QStringLiteral("arr_not_mono"), {channels}));
    layout->addWidget(warning);
  }
  const bool playing = model_->playing() == file;
  auto* play = new QToolButton;
  play->setObjectName(QStringLiteral("play"));
  play->setText(playing ? QStringLiteral("■") : QStringLiteral("▶"));
  play->setAutoRaise(true);
  setTextColour(play, themeColor(playing ? QStringLiteral("accent") : QStringLiteral("textDim")));
  connect(play, &QToolButton::clicked, this, [this, file] { model_->togglePreview(file); });
  layout->addWidget(play);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("remove"));
  remove->setText(QStringLiteral("✕"));
  remove->setAutoRaise(true);
  setTextColour(remove, themeColor(QStringLiteral("textDim")));
  remove->setToolTip(talvenLocalized(QStringLiteral("arr_drop")));
  connect(remove, &QToolButton::clicked, this, [this, file] { model_->removeFile(file); });
  layout->addWidget(remove);
  return row;
}

void ArrayImportView::refreshList() {
  const QStringList& files = model_->files();
  listStack_->setCurrentWidget(files.isEmpty() ? listStack_->widget(0) : list_);
  rebuildingList_ = true;
  const int scrolled = list_->verticalScrollBar()->value();
  list_->clear();
  for (qsizetype i = 0; i < files.size(); ++i) {
    auto* item = new QListWidgetItem(list_);
    QWidget* row = channelRow(i, files[i]);
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
    if (model_->selection() == files[i]) list_->setCurrentItem(item);
  }
  list_->verticalScrollBar()->setValue(scrolled);
  rebuildingList_ = false;
}

void ArrayImportView::closeWindow() {
  if (QWidget* w = window()) w->close();
}
