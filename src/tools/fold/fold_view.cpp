/*
 * Lays out the fold pane once and from then on only shows, hides and fills its parts. The
 * constructor builds the widgets from top to bottom; refresh() then derives the whole display from
 * the model's file, result, error and job state, and runs again on each change signal. User
 * actions go the other way: they check that there is something to act on, stop the player where
 * needed and call the model, without touching the widgets themselves.
 */
#include "tools/fold/fold_view.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_report_save.h"
#include "tools/fold/fold_expert_card.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_result_blocks.h"
#include "tools/fold/fold_settings_card.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

constexpr int kFoldColumnMaximumWidth = 1000;

// A card with its content laid out in a row or a column, inset as given.
template <class Layout>
Layout* cardLayout(ToolCard& card, int spacing, QMargins inset) {
  // Constructing the layout with the card as parent installs it there and gives the card
  // ownership.
  auto* layout = new Layout(&card);
  layout->setContentsMargins(inset);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// The order of the addWidget calls is the order on screen, which is why buildResultFrames() is
// called between the ready note and the progress line. The members set along the way are used by
// refresh() without null checks, so each of them has to exist before the first refresh.
FoldView::FoldView(FoldModel& model, TALVENABPlayer& player, QWidget* parent)
    : ToolFilePane(QStringLiteral("fold"), QStringLiteral("fo"), {.columnWidth = kFoldColumnMaximumWidth}, player,
                   parent),
      model_(&model) {
  QVBoxLayout* parts = column().parts();
  parts->addWidget(header());
  dropZone_ = makeDropZone(QStringLiteral("arrow.down.right.and.arrow.up.left"));
  parts->addWidget(dropZone_);
  settings_ = new FoldSettingsCard(*model_, &column());
  parts->addWidget(settings_);
  expert_ = new FoldExpertCard(*model_, &column());
  parts->addWidget(expert_);
  readyNote_ = toolReadyNote(QStringLiteral("fo_ready"), &column());
  parts->addWidget(readyNote_);
  buildResultFrames();
  progress_ = new ToolStatusLine(true, &column());
  parts->addWidget(progress_);
  // The four handlers are told apart by position alone: clear, save the report, write the folded
  // file, run.
  parts->addWidget(makeActionRow(QStringLiteral("fo_write"), {[this] { clear(); }, [this] { saveReport(); },
                                                               [this] { writeFolded(); }, [this] { run(); }}));

  // Passing this as context ends the connection when the pane is destroyed.
  connect(model_, &FoldModel::changed, this, [this] { refresh(); });
  // Restyling goes through refresh() as well, because the layout line takes its colour from the
  // theme there.
  keepStyled(*this, [this] { refresh(); });
}

QWidget* FoldView::header() {
  auto* top = new ToolPaneHeader(QStringLiteral("fo_title"), QStringLiteral("fo_sub"), &column());
  fileBlock_ = new QWidget(top);
  fileBlock_->setObjectName(QStringLiteral("fileBlock"));
  auto* lines = new QVBoxLayout(fileBlock_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  fileName_ = toolSourceName(QStringLiteral("foldFile"), fileBlock_);
  lines->addWidget(fileName_, 0, Qt::AlignRight);
  layout_ = new QLabel(fileBlock_);
  layout_->setObjectName(QStringLiteral("foldLayout"));
  layout_->setFont(monospacedFont(10));
  lines->addWidget(layout_, 0, Qt::AlignRight);
  top->trailing()->addWidget(fileBlock_, 0, Qt::AlignTop);
  return top;
}

// Appends the result parts to the column at the point of the call. They are built empty; refresh()
// fills the summary and the table and decides which parts show.
void FoldView::buildResultFrames() {
  QVBoxLayout* parts = column().parts();
  // The verdict's outline follows the result; an error banner is tinted in the failure colour.
  verdictCard_ = new ToolCard(toolRole(QStringLiteral("surface")),
                              [this] { return withOpacity(severityColor(QString::fromStdString(model_->res().verdict())), 0.3); },
                              &column());
  verdictCard_->setObjectName(QStringLiteral("verdictCard"));
  summary_ = new FoldVerdictSummary(verdictCard_);
  cardLayout<QHBoxLayout>(*verdictCard_, 0, QMargins(14, 14, 14, 14))->addWidget(summary_);
  parts->addWidget(verdictCard_);
  resultTable_ = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), &column());
  resultTable_->setObjectName(QStringLiteral("resultTable"));
  table_ = new FoldResultTable(resultTable_);
  cardLayout<QVBoxLayout>(*resultTable_, 0, QMargins(12, 0, 12, 8))->addWidget(table_);
  parts->addWidget(resultTable_);
  listenColumn_ = new QWidget(&column());
  listenColumn_->setObjectName(QStringLiteral("listenColumn"));
  auto* listen = new QVBoxLayout(listenColumn_);
  listen->setContentsMargins(0, 0, 0, 0);
  listen->setSpacing(8);
  // The panel gets a function instead of audio: loadABSlots() reads the model when it is called,
  // so it picks up the result that is current then.
  listen_ = new ABListenPanel(player(), *this, {11, 8, QStringLiteral("fo_listen_hint"), {}}, [this] { loadABSlots(); },
                              listenColumn_);
  listen->addWidget(listen_);
  parts->addWidget(listenColumn_);
  errorBanner_ = new ToolErrorBanner(&column());
  parts->addWidget(errorBanner_);
}

// Can run at any time and as often as needed, since it sets each part from the model's present
// state and keeps none of its own.
void FoldView::refresh() {
  const FoldModel& model = *model_;
  const bool file = !model.url().isEmpty();
  const TLVFoldResult& res = model.res();
  const bool failed = !res.err.empty();
  // A result counts only with a file, a finished run and no error. A file that was just taken
  // shows the settings and the ready note; after a failed run the banner replaces both the note
  // and the result blocks.
  const bool results = file && model.done() && !failed;

  fileBlock_->setVisible(file);
  if (file) {
    showToolSourceName(*fileName_, model.url());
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
  // The blocks are filled only from a valid result; otherwise they keep their old content, hidden.
  if (results) {
    summary_->showResult(res, model.setup());
    table_->showResult(res, model.setup());
  }
  errorBanner_->setText(QString::fromStdString(res.err));
  // The outline colour comes from a function that reads the verdict, so no setter is called here
  // and a repaint has to be requested.
  verdictCard_->update();
  progress_->showJob(model.busy(), model.prog());

  // Passes on, in this order, whether there is a file, a finished run, folded samples, and no job
  // running.
  enableActions(file, model.done(), !model.out().empty(), model.busy().isEmpty());
}

void FoldView::clear() {
  // Playback stops before the model lets go of its file and result, so the old sound does not play
  // on over an empty pane.
  player().stop();
  model_->clear();
}

void FoldView::run() {
  if (model_->url().isEmpty()) return;
  // Stopped first, so that the previous result is not heard while a new one is being made.
  player().stop();
  model_->run();
}

void FoldView::saveReport() {
  // Needs only a file, not a finished run.
  if (model_->url().isEmpty()) return;
  // A failed write is logged by the report writer; the pane has no line for it.
  saveToolReport(QStringLiteral("talven_fold.json"), [this] { return model_->report(); });
}

// Needs both a source, which supplies the suggested folder, and folded samples to write.
void FoldView::writeFolded() {
  if (model_->url().isEmpty() || model_->out().empty()) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("fo_write"));
  panel.nameFilters = {QStringLiteral("*.wav")};
  panel.proposedName = model_->foldedFileName();
  panel.defaultSuffix = QStringLiteral("wav");
  panel.folder = QFileInfo(model_->url().toLocalFile()).absolutePath();
  const std::optional<QString> chosen = talvenDialogs().chooseFileToSave(panel);
  // No choice or an empty path writes nothing.
  if (chosen && !chosen->isEmpty()) model_->writeFolded(*chosen);
}

void FoldView::loadABSlots() {
  if (model_->out().empty()) return;
  // The 2 is the channel count: both sides of the comparison are stereo.
  player().load(model_->abSlots(), 2, model_->rate());
}

// Only hands the file to the model; the display follows through the change signal.
void FoldView::takeSource(const QUrl& url) { model_->takeFile(url); }
