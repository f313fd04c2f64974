#include "arrays/zylia_import_view.h"

#include "app/theme_manager.h"
#include "arrays/zylia.h"
#include "arrays/zylia_import_model.h"
#include "arrays/zylia_stage_view.h"
#include "core/localized_text.h"
#include "core/number_text.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionPixels = 11, kCaption2Pixels = 10;
constexpr int kFileColumnWidth = 340, kLabelWidth = 90, kValueWidth = 52;
constexpr int kAngleSteps = 100;  // slider steps per degree: continuous to the eye

QLabel* label(const QString& text, int pixels, const QString& role = QString(), bool bold = false) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  l->setFont(f);
  if (!role.isEmpty()) l->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(role).name()));
  return l;
}

QFrame* line(QFrame::Shape shape) {
  auto* f = new QFrame;
  f->setFrameShape(shape);
  f->setFrameShadow(QFrame::Plain);
  return f;
}

QString degrees(double value) { return QString::fromStdString(formatC("%.0f°", value)); }

}  // namespace

ZyliaImportView::ZyliaImportView(EditProject& edit, QWidget* parent)
    : QWidget(parent), model_(new ZyliaImportModel(edit, this)) {
  setMinimumSize(860, 560);
  setProperty("talvenOwnsSpace", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader());
  layout->addWidget(line(QFrame::HLine));
  auto* main = new QHBoxLayout;
  main->setSpacing(0);
  main->addWidget(buildFileColumn());
  main->addWidget(line(QFrame::VLine));
  main->addWidget(buildSettingsColumn(), 1);
  layout->addLayout(main, 1);
  layout->addWidget(line(QFrame::HLine));
  layout->addWidget(buildBottomBar());

  auto* up = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Up")), this);
  connect(up, &QShortcut::activated, this, [this] { model_->moveSelection(-1); });
  auto* down = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Down")), this);
  connect(down, &QShortcut::activated, this, [this] { model_->moveSelection(+1); });
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, [this] { model_->preview(model_->selection()); });

  connect(model_, &ZyliaImportModel::changed, this, &ZyliaImportView::refresh);
  connect(model_, &ZyliaImportModel::finished, this, &ZyliaImportView::closeWindow);
  refresh();
}

ZyliaImportView::~ZyliaImportView() = default;

void ZyliaImportView::hideEvent(QHideEvent* event) {
  TALVENZylia::preview(std::nullopt);
  QWidget::hideEvent(event);
}

QWidget* ZyliaImportView::buildHeader() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 12, 12, 12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(label(talvenLocalized(QStringLiteral("zyl_title")), 13, QString(), true));
  texts->addWidget(label(talvenLocalized(QStringLiteral("zyl_sub")), kCaptionPixels, QStringLiteral("textDim")));
  row->addLayout(texts);
  row->addStretch(1);
  auto* pick = new QPushButton(talvenLocalized(QStringLiteral("zyl_pick")));
  pick->setObjectName(QStringLiteral("pick"));
  pick->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  connect(pick, &QPushButton::clicked, this, [this] { model_->pickFolder(); });
  row->addWidget(pick);
  return header;
}

QWidget* ZyliaImportView::buildFileColumn() {
  auto* column = new QWidget;
  column->setFixedWidth(kFileColumnWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* order = new QHBoxLayout;
  order->setContentsMargins(10, 6, 10, 6);
  order->addWidget(label(talvenLocalized(QStringLiteral("zyl_order")), kCaptionPixels, QString(), true));
  order->addStretch(1);
  resetOrder_ = new QPushButton(talvenLocalized(QStringLiteral("zyl_reset_order")));
  resetOrder_->setObjectName(QStringLiteral("resetOrder"));
  resetOrder_->setFlat(true);
  connect(resetOrder_, &QPushButton::clicked, this, [this] { model_->loadFolder(); });
  order->addWidget(resetOrder_);
  layout->addLayout(order);

  listStack_ = new QStackedWidget;
  QLabel* empty = label(talvenLocalized(QStringLiteral("zyl_empty")), kCaptionPixels, QStringLiteral("textDim"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setWordWrap(true);
  empty->setObjectName(QStringLiteral("empty"));
  listStack_->addWidget(empty);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("files"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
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
  QLabel* hint = label(talvenLocalized(QStringLiteral("zyl_keys_hint")), kCaption2Pixels, QStringLiteral("textDim"));
  hint->setWordWrap(true);
  hint->setContentsMargins(10, 0, 10, 6);
  layout->addWidget(hint);
  return column;
}

QWidget* ZyliaImportView::angleRow(const char* key, const char* help, const char* name,
                                   double (ZyliaImportModel::*get)() const, void (ZyliaImportModel::*set)(double),
                                   void (ZyliaImportModel::*snap)()) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* caption = label(talvenLocalized(QString::fromLatin1(key)), 13);
  caption->setFixedWidth(kLabelWidth);
  caption->setToolTip(talvenLocalized(QString::fromLatin1(help)));
  layout->addWidget(caption);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(-180 * kAngleSteps, 180 * kAngleSteps);
  layout->addWidget(slider, 1);
  QLabel* value = label(QString(), kCaptionPixels);
  value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  value->setFixedWidth(kValueWidth);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  auto* zero = new QToolButton;
  zero->setObjectName(QString::fromLatin1(name) + QStringLiteral("Zero"));
  zero->setText(QStringLiteral("↺"));
  zero->setAutoRaise(true);
  zero->setToolTip(talvenLocalized(QStringLiteral("zyl_zero")));
  layout->addWidget(zero);
  connect(slider, &QSlider::sliderMoved, this, [this, set](int v) { (model_->*set)(double(v) / kAngleSteps); });
  connect(slider, &QSlider::sliderReleased, this, [this, snap] { (model_->*snap)(); });
  connect(zero, &QToolButton::clicked, this, [this, set] { (model_->*set)(0); });
  connect(model_, &ZyliaImportModel::changed, slider, [this, slider, value, get] {
    const double angle = (model_->*get)();
    const QSignalBlocker block(slider);
    slider->setValue(int(std::lround(angle * kAngleSteps)));
    value->setText(degrees(angle));
  });
  value->setText(degrees((model_->*get)()));
  return row;
}

QWidget* ZyliaImportView::buildSettingsColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(12);
  stage_ = new ZyliaStageView;
  layout->addWidget(stage_, 1);
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(14, 0, 14, 10);
  controls->setSpacing(6);
  controls->addWidget(angleRow("zyl_yaw", "zyl_yaw_d", "yaw", &ZyliaImportModel::yaw, &ZyliaImportModel::setYaw,
                               &ZyliaImportModel::snapYaw));
  controls->addWidget(angleRow("zyl_pitch", "zyl_pitch_d", "pitch", &ZyliaImportModel::pitch,
                               &ZyliaImportModel::setPitch, &ZyliaImportModel::snapPitch));
  controls->addWidget(angleRow("zyl_roll", "zyl_roll_d", "roll", &ZyliaImportModel::roll, &ZyliaImportModel::setRoll,
                               &ZyliaImportModel::snapRoll));
  controls->addWidget(line(QFrame::HLine));
  auto* sizeRow = new QHBoxLayout;
  QLabel* sizeCaption = label(talvenLocalized(QStringLiteral("zyl_size")), 13);
  sizeCaption->setFixedWidth(kLabelWidth);
  sizeRow->addWidget(sizeCaption);
  size_ = new QSlider(Qt::Horizontal);
  size_->setObjectName(QStringLiteral("size"));
  size_->setRange(10 * kAngleSteps, 100 * kAngleSteps);
  connect(size_, &QSlider::valueChanged, this, [this](int v) { model_->setSizePct(double(v) / kAngleSteps); });
  sizeRow->addWidget(size_, 1);
  sizeValue_ = label(QString(), kCaptionPixels);
  sizeValue_->setObjectName(QStringLiteral("sizeValue"));
  sizeValue_->setFixedWidth(kValueWidth);
  sizeValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizeRow->addWidget(sizeValue_);
  controls->addLayout(sizeRow);
  auto* radiusRow = new QHBoxLayout;
  radiusRow->addStretch(1);
  radius_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  radius_->setObjectName(QStringLiteral("radius"));
  radiusRow->addWidget(radius_);
  controls->addLayout(radiusRow);
  noWorld_ = label(talvenLocalized(QStringLiteral("zyl_no_world")), kCaption2Pixels, QStringLiteral("warn"));
  noWorld_->setObjectName(QStringLiteral("noWorld"));
  noWorld_->setWordWrap(true);
  controls->addWidget(noWorld_);
  layout->addLayout(controls);
  return column;
}

QWidget* ZyliaImportView::buildBottomBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 12, 12, 12);
  status_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  status_->setObjectName(QStringLiteral("status"));
  row->addWidget(status_);
  row->addStretch(1);
  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(20, 8);
  spinner_ = spinner;
  row->addWidget(spinner_);
  auto* cancel = new QPushButton(talvenLocalized(QStringLiteral("btn_cancel")));
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QPushButton::clicked, this, &ZyliaImportView::closeWindow);
  row->addWidget(cancel);
  import_ = new QPushButton(talvenLocalized(QStringLiteral("zyl_import")));
  import_->setObjectName(QStringLiteral("import"));
  import_->setDefault(true);
  import_->setShortcut(QKeySequence(Qt::Key_Return));
  connect(import_, &QPushButton::clicked, this, [this] { model_->runImport(); });
  row->addWidget(import_);
  return bar;
}

void ZyliaImportView::refresh() {
  stage_->setTurn(model_->yaw(), model_->pitch(), model_->roll());
  {
    const QSignalBlocker block(size_);
    size_->setValue(int(std::lround(model_->sizePct() * kAngleSteps)));
  }
  sizeValue_->setText(QString::fromStdString(formatC("%.0f %%", model_->sizePct())));
  radius_->setText(talvenLocalizedFormat(QStringLiteral("zyl_radius_info"), {model_->radius()}));
  noWorld_->setVisible(!model_->hasWorld());
  status_->setText(model_->status());
  spinner_->setVisible(model_->busy());
  import_->setEnabled(model_->canImport());
  resetOrder_->setEnabled(model_->folder().has_value());
  refreshList();
}

void ZyliaImportView::refreshList() {
  const QStringList& files = model_->files();
  listStack_->setCurrentWidget(files.isEmpty() ? static_cast<QWidget*>(listStack_->widget(0)) : list_);
  rebuildingList_ = true;
  list_->clear();
  const std::vector<TALVENCapsule>& table = TALVENZylia::capsules();
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString& file = files[i];
    auto* item = new QListWidgetItem(list_);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("row%1").arg(i + 1));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);
    QLabel* number = label(QStringLiteral("#%1").arg(i + 1), kCaptionPixels, QString(), true);
    number->setObjectName(QStringLiteral("number"));
    number->setFixedWidth(28);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(number);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* name = label(QFileInfo(file).fileName(), 13);
    name->setObjectName(QStringLiteral("name"));
    texts->addWidget(name);
    const TALVENCapsule& capsule = table[size_t(std::min<qsizetype>(i, TALVENZylia::capsuleCount - 1))];
    QLabel* direction = label(QString::fromStdString(formatC("%.0f° / %.0f°", capsule.az, capsule.el)),
                              kCaption2Pixels, QStringLiteral("textDim"));
    direction->setObjectName(QStringLiteral("direction"));
    texts->addWidget(direction);
    layout->addLayout(texts);
    layout->addStretch(1);
    const int channels = model_->channelCount(file);
    if (channels != 1) {
      QLabel* warning = label(QStringLiteral("⚠"), 13, QStringLiteral("warn"));
      warning->setObjectName(QStringLiteral("notMono"));
      warning->setToolTip(talvenLocalizedFormat(QStringLiteral("zyl_not_mono"), {channels}));
      layout->addWidget(warning);
    }
    auto* play = new QToolButton;
    play->setObjectName(QStringLiteral("play"));
    play->setText(QStringLiteral("▶"));
    play->setAutoRaise(true);
    connect(play, &QToolButton::clicked, this, [this, file] { model_->preview(file); });
    layout->addWidget(play);
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
    if (model_->selection() == file) list_->setCurrentItem(item);
  }
  rebuildingList_ = false;
}

void ZyliaImportView::closeWindow() {
  if (QWidget* w = window()) w->close();
}
