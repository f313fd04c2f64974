#include "tools/fold/fold_view.h"

#include "analysis/ab_player.h"
#include "analysis/folder_files.h"
#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "mainwindow/fill.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_report_save.h"
#include "tools/fold/fold_expert_card.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_result_blocks.h"
#include "tools/fold/fold_settings_card.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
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

constexpr int kColumnMaximumWidth = 1000;
constexpr int kFileNameMaximumWidth = 300;

// A card with its content laid out in a row or a column, inset as given.
template <class Layout>
Layout* cardLayout(ToolCard& card, int spacing, QMargins inset) {
  auto* layout = new Layout(&card);
  layout->setContentsMargins(inset);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

FoldView::FoldView(FoldModel* model, TALVENABPlayer* player, QWidget* parent)
    : QWidget(parent),
      model_(model ? model : new FoldModel(TALVENRefProfileStore::shared(), this)),
      player_(player ? *player : TALVENABPlayer::shared()) {
  setObjectName(QStringLiteral("foldPane"));
  setAcceptDrops(true);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("foldScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frame->addWidget(scroll);

  auto* content = new QWidget;
  auto* across = new QHBoxLayout(content);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  auto* column = new ToolPane(content);
  column->setObjectName(QStringLiteral("foldColumn"));
  column->setMaximumWidth(kColumnMaximumWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  across->addWidget(column, 1, Qt::AlignTop);
  across->addStretch(0);
  scroll->setWidget(content);
  column_ = column;

  QVBoxLayout* parts = column->parts();
  parts->addWidget(header());
  dropZone_ = new ToolDropZone(QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("fo_drop"),
                               QStringLiteral("fo_drop_hint"), QStringLiteral("fo_pick"), [this] { pickFile(); },
                               column);
  dropZone_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  dropZone_->layout()->setContentsMargins(0, 40, 0, 40);
  parts->addWidget(dropZone_);
  settings_ = new FoldSettingsCard(*model_, column);
  parts->addWidget(settings_);
  expert_ = new FoldExpertCard(*model_, column);
  parts->addWidget(expert_);
  parts->addWidget(readyNote());
  buildResultFrames();
  progress_ = new ToolStatusLine(true, column);
  parts->addWidget(progress_);
  parts->addWidget(actionRow());

  connect(model_, &FoldModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this, scroll, content] {
    const QColor base = themeColor(QStringLiteral("base"));
    fillWith(*scroll->viewport(), base);
    fillWith(*content, base);
    refresh();
  });
}

FoldView::~FoldView() { player_.stop(); }

QWidget* FoldView::header() {
  auto* top = new ToolPaneHeader(QStringLiteral("fo_title"), QStringLiteral("fo_sub"), column_);
  fileBlock_ = new QWidget(top);
  fileBlock_->setObjectName(QStringLiteral("fileBlock"));
  auto* lines = new QVBoxLayout(fileBlock_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  fileName_ = new QLabel(fileBlock_);
  fileName_->setObjectName(QStringLiteral("foldFile"));
  fileName_->setFont(monospacedFont(11));
  fileName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lines->addWidget(fileName_, 0, Qt::AlignRight);
  layout_ = new QLabel(fileBlock_);
  layout_->setObjectName(QStringLiteral("foldLayout"));
  layout_->setFont(monospacedFont(10));
  lines->addWidget(layout_, 0, Qt::AlignRight);
  top->trailing()->addWidget(fileBlock_, 0, Qt::AlignTop);
  return top;
}

QWidget* FoldView::readyNote() {
  auto* note = new ToolCard(toolRole(QStringLiteral("surface")), {}, column_);
  note->setObjectName(QStringLiteral("readyNote"));
  auto* row = cardLayout<QHBoxLayout>(*note, 8, QMargins(11, 11, 11, 11));
  row->addWidget(new ToolSymbolLabel(QStringLiteral("info.circle"), 12, toolRole(QStringLiteral("accent")), note));
  auto* text = new QLabel(note);
  text->setObjectName(QStringLiteral("fo_ready"));
  text->setFont(pointFont(11));
  localizeText(*text, QStringLiteral("fo_ready"));
  keepStyled(*text, [text] { setTextColour(text, themeColor(QStringLiteral("textDim"))); });
  row->addWidget(text);
  row->addStretch(1);
  readyNote_ = note;
  return note;
}

void FoldView::buildResultFrames() {
  QVBoxLayout* parts = column_->parts();
  // The verdict's outline follows the result; an error banner is tinted in the failure colour.
  verdictCard_ = new ToolCard(toolRole(QStringLiteral("surface")),
                              [this] { return withOpacity(severityColor(QString::fromStdString(model_->res().verdict())), 0.3); },
                              column_);
  verdictCard_->setObjectName(QStringLiteral("verdictCard"));
  summary_ = new FoldVerdictSummary(verdictCard_);
  cardLayout<QHBoxLayout>(*verdictCard_, 0, QMargins(14, 14, 14, 14))->addWidget(summary_);
  parts->addWidget(verdictCard_);
  resultTable_ = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), column_);
  resultTable_->setObjectName(QStringLiteral("resultTable"));
  table_ = new FoldResultTable(resultTable_);
  cardLayout<QVBoxLayout>(*resultTable_, 0, QMargins(12, 0, 12, 8))->addWidget(table_);
  parts->addWidget(resultTable_);
  listenColumn_ = new QWidget(column_);
  listenColumn_->setObjectName(QStringLiteral("listenColumn"));
  auto* listen = new QVBoxLayout(listenColumn_);
  listen->setContentsMargins(0, 0, 0, 0);
  listen->setSpacing(8);
  listen_ = new ABListenPanel(player_, *this, {11, 8, QStringLiteral("fo_listen_hint")}, [this] { loadABSlots(); },
                              listenColumn_);
  listen->addWidget(listen_);
  parts->addWidget(listenColumn_);
  errorBanner_ = new ToolCard([] { return withOpacity(severityColor(QStringLiteral("fail")), 0.1); }, {}, column_);
  errorBanner_->setObjectName(QStringLiteral("errorBanner"));
  auto* banner = cardLayout<QHBoxLayout>(*errorBanner_, 8, QMargins(11, 11, 11, 11));
  banner->addWidget(
      new ToolSymbolLabel(QStringLiteral("xmark.octagon.fill"), 12, [] { return severityColor(QStringLiteral("fail")); },
                          errorBanner_));
  errorText_ = new QLabel(errorBanner_);
  errorText_->setObjectName(QStringLiteral("errorText"));
  errorText_->setTextFormat(Qt::PlainText);
  errorText_->setWordWrap(true);
  errorText_->setFont(pointFont(11));
  banner->addWidget(errorText_, 1);
  parts->addWidget(errorBanner_);
}

QWidget* FoldView::actionRow() {
  auto* bar = new ToolBottomBar(*this, column_);
  connect(bar->addButton(QStringLiteral("fo_pick")), &QPushButton::clicked, this, [this] { pickFile(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { saveReport(); });
  write_ = bar->addButton(QStringLiteral("fo_write"), QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(write_, &QPushButton::clicked, this, [this] { writeFolded(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { run(); });
  return bar;
}

void FoldView::refresh() {
  const FoldModel& model = *model_;
  const bool file = !model.url().isEmpty();
  const TLVFoldResult& res = model.res();
  const bool failed = !res.err.empty();
  const bool results = file && model.done() && !failed;

  fileBlock_->setVisible(file);
  if (file) {
    // One line as wide as the name up to 300, shortened in its middle beyond that.
    const QString name = model.url().fileName();
    const int width = std::min(kFileNameMaximumWidth, fileName_->fontMetrics().horizontalAdvance(name) + 1);
    fileName_->setFixedWidth(width);
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, width));
    fileName_->setToolTip(name);
    setTextColour(fileName_, themeColor(QStringLiteral("accent")));
    layout_->setVisible(!res.layout.empty());
    layout_->setText(QString::fromStdString(res.layout));
    setTextColour(layout_, themeColor(QStringLiteral("textDim")));
    // The header's row sizes the block from its cached hint; new lines ask it again.
    fileBlock_->updateGeometry();
  }
  dropZone_->setVisible(!file);
  settings_->setVisible(file);
  expert_->setVisible(file && model.expert());
  readyNote_->setVisible(file && !model.done() && !failed && model.busy().isEmpty());
  verdictCard_->setVisible(results);
  resultTable_->setVisible(results);
  listenColumn_->setVisible(results);
  errorBanner_->setVisible(failed);
  if (results) {
    summary_->showResult(res, model.setup());
    table_->showResult(res, model.setup());
  }
  errorText_->setText(QString::fromStdString(res.err));
  setTextColour(errorText_, themeColor(QStringLiteral("textPrimary")));
  verdictCard_->update();
  progress_->showJob(model.busy(), model.prog());

  const bool idle = model.busy().isEmpty();
  clear_->setEnabled(file);
  json_->setEnabled(model.done());
  write_->setEnabled(!model.out().empty() && idle);
  run_->setEnabled(file && idle);
}

void FoldView::clear() {
  player_.stop();
  model_->clear();
}

void FoldView::run() {
  if (model_->url().isEmpty()) return;
  player_.stop();
  model_->run();
}

void FoldView::saveReport() {
  if (model_->url().isEmpty()) return;
  // A failed write is logged by the report writer; the pane has no line for it.
  saveToolReport(QStringLiteral("talven_fold.json"), [this] { return model_->report(); });
}

void FoldView::writeFolded() {
  if (model_->url().isEmpty() || model_->out().empty()) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("fo_write"));
  panel.nameFilters = {QStringLiteral("*.wav")};
  panel.proposedName = model_->foldedFileName();
  panel.defaultSuffix = QStringLiteral("wav");
  panel.folder = QFileInfo(model_->url().toLocalFile()).absolutePath();
  const std::optional<QString> chosen = talvenDialogs().chooseFileToSave(panel);
  if (chosen && !chosen->isEmpty()) model_->writeFolded(*chosen);
}

void FoldView::loadABSlots() {
  if (model_->out().empty()) return;
  player_.load(model_->abSlots(), 2, model_->rate());
}

void FoldView::pickFile() {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("fo_pick"));
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  if (chosen && !chosen->isEmpty()) model_->takeFile(QUrl::fromLocalFile(*chosen));
}

bool FoldView::handleDrop(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return false;
  // Any file or folder is taken; one that is no audio fails at the run.
  if (urls.front().isLocalFile()) model_->takeFile(urls.front());
  return true;
}

void FoldView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FoldView::dropEvent(QDropEvent* event) {
  if (handleDrop(event->mimeData()->urls()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void FoldView::hideEvent(QHideEvent* event) {
  // The window going to the task bar is no leaving of the pane.
  if (!event->spontaneous()) player_.stop();
  QWidget::hideEvent(event);
}
