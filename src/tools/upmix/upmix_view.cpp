#include "tools/upmix/upmix_view.h"

#include "analysis/ab_player.h"
#include "analysis/folder_files.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/speaker_layout.h"
#include "mainwindow/fill.h"
#include "tools/common/ab_listen_block.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_report_save.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_result_cards.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr int kColumnMaximumWidth = 980;
constexpr int kFileNameMaximumWidth = 300;

QLabel* textLabel(const QString& key, int points, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(pointFont(points));
  followLanguage(*label, [label, key] { label->setText(talvenLocalized(key)); });
  keepStyled(*label, [label] { setTextColour(label, themeColor(QStringLiteral("textDim"))); });
  return label;
}

// A picker under its caption.
QWidget* captioned(const QString& captionKey, QComboBox* picker, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(toolLabel(captionKey, box));
  picker->setParent(box);
  picker->setFixedWidth(width);
  column->addWidget(picker);
  return box;
}

void choose(QComboBox& picker, const QVariant& tag) {
  const int index = picker.findData(tag);
  if (index >= 0 && index != picker.currentIndex()) picker.setCurrentIndex(index);
}

}  // namespace

UpmixView::UpmixView(UpmixModel* model, QWidget* parent)
    : QWidget(parent), model_(model ? model : new UpmixModel(TALVENABPlayer::shared(), {}, this)) {
  setObjectName(QStringLiteral("upmixPane"));
  setAcceptDrops(true);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("upmixScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frame->addWidget(scroll);

  auto* content = new QWidget;
  auto* across = new QHBoxLayout(content);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  column_ = new ToolPane(content);
  column_->setObjectName(QStringLiteral("upmixColumn"));
  column_->setMaximumWidth(kColumnMaximumWidth);
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  across->addWidget(column_, 1, Qt::AlignTop);
  across->addStretch(0);
  scroll->setWidget(content);

  QVBoxLayout* parts = column_->parts();
  parts->addWidget(header());
  dropZone_ = new ToolDropZone(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("up_drop"),
                               QStringLiteral("up_drop_hint"), QStringLiteral("up_pick"), [this] { pickSource(); },
                               column_);
  dropZone_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  dropZone_->layout()->setContentsMargins(0, 40, 0, 40);
  parts->addWidget(dropZone_);
  parts->addWidget(settingsCard());
  parts->addWidget(readyRow());
  shares_ = new UpmixSharesCard(column_);
  parts->addWidget(shares_);
  meters_ = new UpmixMeterRow(column_);
  parts->addWidget(meters_);
  listen_ = new ABListenBlock(model_->player(), QStringLiteral("up_listen_hint"), [this] { model_->prepareListening(); },
                              *this, column_);
  parts->addWidget(listen_);
  parts->addWidget(errorRow());
  jobBar_ = new TALVENJobBar(column_);
  parts->addWidget(jobBar_);
  parts->addWidget(buttonRow());

  connect(model_, &UpmixModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this, scroll, content] {
    const QColor base = themeColor(QStringLiteral("base"));
    fillWith(*scroll->viewport(), base);
    fillWith(*content, base);
    refresh();
  });
}

UpmixView::~UpmixView() { model_->player().stop(); }

QWidget* UpmixView::header() {
  auto* top = new ToolPaneHeader(QStringLiteral("up_title"), QStringLiteral("up_sub"), column_);
  fileName_ = new QLabel(top);
  fileName_->setObjectName(QStringLiteral("upmixFile"));
  fileName_->setFont(monospacedFont(11));
  fileName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  top->trailing()->addWidget(fileName_, 0, Qt::AlignTop);
  return top;
}

QWidget* UpmixView::settingsCard() {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), column_);
  card->setObjectName(QStringLiteral("settingsCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* pickers = new QHBoxLayout;
  pickers->setSpacing(16);

  layoutPicker_ = new QComboBox;
  layoutPicker_->setObjectName(QStringLiteral("up_layout"));
  for (const std::string& key : upmixLayoutKeys())
    layoutPicker_->addItem(QString::fromStdString(layoutDisplayName(key)), QString::fromStdString(key));
  connect(layoutPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setLayout(layoutPicker_->itemData(index).toString().toStdString()); });
  pickers->addWidget(captioned(QStringLiteral("up_layout"), layoutPicker_, 180, card));

  modelPicker_ = new QComboBox;
  modelPicker_->setObjectName(QStringLiteral("up_model"));
  connect(modelPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setModelID(modelPicker_->itemData(index).toString().toStdString()); });
  // The names follow the language.
  followLanguage(*modelPicker_, [this] {
    const QSignalBlocker quiet(modelPicker_);
    modelPicker_->clear();
    for (const TLVUpmixModel& m : TLVUpmixModel::builtIns())
      modelPicker_->addItem(QString::fromStdString(m.name), QString::fromStdString(m.id));
    choose(*modelPicker_, QString::fromStdString(model_->modelID()));
  });
  pickers->addWidget(captioned(QStringLiteral("up_model"), modelPicker_, 160, card));

  bitsPicker_ = new QComboBox;
  bitsPicker_->setObjectName(QStringLiteral("dp_bits"));
  bitsPicker_->addItem(QStringLiteral("16"), 16);
  bitsPicker_->addItem(QStringLiteral("24"), 24);
  bitsPicker_->addItem(QStringLiteral("32f"), 32);
  connect(bitsPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setBits(bitsPicker_->itemData(index).toInt()); });
  pickers->addWidget(captioned(QStringLiteral("dp_bits"), bitsPicker_, 80, card));
  pickers->addStretch(1);
  column->addLayout(pickers);

  note_ = new QLabel(card);
  note_->setObjectName(QStringLiteral("upmixNote"));
  note_->setFont(pointFont(11));
  note_->setWordWrap(true);
  keepStyled(*note_, [this] { setTextColour(note_, themeColor(QStringLiteral("textDim"))); });
  column->addWidget(note_);
  settings_ = card;
  return card;
}

QWidget* UpmixView::readyRow() {
  auto* row = new ToolCard(toolRole(QStringLiteral("surface")), {}, column_);
  row->setObjectName(QStringLiteral("readyRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(11, 11, 11, 11);
  line->setSpacing(8);
  line->addWidget(new ToolSymbolLabel(QStringLiteral("info.circle"), 12, toolRole(QStringLiteral("accent")), row));
  line->addWidget(textLabel(QStringLiteral("up_ready"), 11, row));
  line->addStretch(1);
  ready_ = row;
  return row;
}

QWidget* UpmixView::errorRow() {
  error_ = new ToolCard([] { return withOpacity(severityColor(QStringLiteral("fail")), 0.1); }, {}, column_);
  error_->setObjectName(QStringLiteral("errorRow"));
  auto* line = new QHBoxLayout(error_);
  line->setContentsMargins(11, 11, 11, 11);
  line->setSpacing(8);
  line->addWidget(new ToolSymbolLabel(QStringLiteral("xmark.octagon.fill"), 12,
                                      [] { return severityColor(QStringLiteral("fail")); }, error_));
  errorText_ = new QLabel(error_);
  errorText_->setObjectName(QStringLiteral("upmixError"));
  errorText_->setFont(pointFont(11));
  errorText_->setWordWrap(true);
  keepStyled(*errorText_, [this] { setTextColour(errorText_, themeColor(QStringLiteral("textPrimary"))); });
  line->addWidget(errorText_, 1);
  return error_;
}

QWidget* UpmixView::buttonRow() {
  auto* bar = new ToolBottomBar(*this, column_);
  connect(bar->addButton(QStringLiteral("up_pick")), &QPushButton::clicked, this, [this] { pickSource(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clear(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { saveReport(); });
  write_ = bar->addButton(QStringLiteral("up_write"), QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(write_, &QPushButton::clicked, this, [this] { writeUpmix(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->run(); });
  return bar;
}

void UpmixView::refresh() {
  const UpmixModel& model = *model_;
  const bool source = !model.url().isEmpty();
  const TLVUpmixResult& res = model.res();
  const bool failed = !res.err.empty();
  const bool idle = model.busy().isEmpty();
  const bool results = source && model.done() && !failed;

  fileName_->setVisible(source);
  if (source) {
    // One line as wide as the name up to 300, shortened in its middle beyond that.
    const QString name = model.url().fileName();
    const int width = std::min(kFileNameMaximumWidth, fileName_->fontMetrics().horizontalAdvance(name) + 1);
    fileName_->setFixedWidth(width);
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, width));
    fileName_->setToolTip(name);
    setTextColour(fileName_, themeColor(QStringLiteral("accent")));
  }
  dropZone_->setVisible(!source);
  settings_->setVisible(source);
  choose(*layoutPicker_, QString::fromStdString(model.layout()));
  choose(*modelPicker_, QString::fromStdString(model.modelID()));
  choose(*bitsPicker_, model.bits());
  note_->setText(QString::fromStdString(TLVUpmixModel::byID(model.modelID()).note));
  ready_->setVisible(source && !model.done() && !failed && idle);
  shares_->setVisible(results);
  meters_->setVisible(results);
  listen_->setVisible(results);
  if (results) {
    shares_->showResult(res);
    meters_->showResult(res);
  }
  error_->setVisible(source && failed);
  errorText_->setText(QString::fromStdString(res.err));
  jobBar_->setVisible(!idle);
  jobBar_->setJob(model.busy(), model.prog(), QString());

  clear_->setEnabled(source);
  json_->setEnabled(model.done());
  write_->setEnabled(!model.out().empty() && idle);
  run_->setEnabled(source && idle);
}

void UpmixView::pickSource() {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("up_pick"));
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  if (chosen && !chosen->isEmpty()) model_->setSource(QUrl::fromLocalFile(*chosen));
}

bool UpmixView::handleDrop(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return false;
  // Any file is taken; one the render cannot use fails at the run.
  if (urls.front().isLocalFile()) model_->setSource(urls.front());
  return true;
}

void UpmixView::saveReport() {
  if (model_->url().isEmpty()) return;
  saveToolReport(QStringLiteral("talven_upmix.json"), [this] { return model_->report(); });
}

void UpmixView::writeUpmix() {
  if (model_->url().isEmpty() || model_->out().empty()) return;
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.wav")};
  panel.proposedName = upmixFileName(model_->url(), model_->layout());
  panel.defaultSuffix = QStringLiteral("wav");
  panel.message = talvenLocalized(QStringLiteral("up_write"));
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  if (path && !path->isEmpty()) model_->write(*path);
}

void UpmixView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void UpmixView::dropEvent(QDropEvent* event) {
  if (handleDrop(event->mimeData()->urls()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void UpmixView::hideEvent(QHideEvent* event) {
  // The window going to the task bar is no leaving of the pane.
  if (!event->spontaneous()) model_->player().stop();
  QWidget::hideEvent(event);
}
