/*
 * Lays out the master QC pane and mirrors its model. User actions go straight to the model, its
 * changed signal leads to refresh(), and refresh() sets the texts, visibility and enabled states
 * from the model's current values. Rows are the exception: fillRows() rebuilds them when the
 * listed ids or pending paths differ from those last shown, and otherwise just updates which are
 * open. A change of theme or language clears that memory or refills the picker before refreshing.
 */
#include "tools/checks/master_qc_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/checks/master_qc_model.h"
#include "tools/checks/master_qc_rows.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_verdict_badge.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kQCPickerWidth = 220;
constexpr int kRowsMinimumHeight = 200;

}  // namespace

// The model is held by pointer and not owned, so it must outlive the pane.
MasterQCView::MasterQCView(MasterQCModel& model, QWidget* parent)
    : ToolFileListPane(QStringLiteral("qc"), QStringLiteral("qc"), parent),
      model_(&model) {
  badge_ = new ToolVerdictBadge(&header());
  header().trailing()->addWidget(badge_, 0, Qt::AlignTop);
  parts()->addWidget(buildTargetCard());
  dropZone_ = addDropZone(QStringLiteral("checkmark.seal"), masterQCExtensions,
                          [this](std::vector<std::string> files) { model_->addFiles(files); });
  // The stretch factor gives the pane's spare height to the scrolling rows.
  parts()->addWidget(buildRows(), 1);
  release_ = new QCReleaseSection(this);
  parts()->addWidget(release_);
  status_ = addStatusLine();
  buildBar();

  // The language, model and style hooks come after all the parts are built, because refresh()
  // touches the badge, picker, drop zone, rows, release section, status line and bar, and those
  // pointers must be set by then.
  followLanguage(*this, [this] { fillTargets(); });
  connect(model_, &MasterQCModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every row anew.
  keepStyled(*this, [this] {
    // Forgetting what is shown makes fillRows() see a difference and rebuild, since unchanged ids
    // alone would keep the old rows with their old texts.
    shownResults_.clear();
    shownPending_.clear();
    refresh();
  });
}

QWidget* MasterQCView::buildTargetCard() {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), this);
  card->setObjectName(QStringLiteral("targetCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(14);

  auto* choice = new QVBoxLayout;
  choice->setSpacing(3);
  choice->addWidget(toolLabel(QStringLiteral("qc_target"), card));
  picker_ = new QComboBox(card);
  picker_->setObjectName(QStringLiteral("targetPicker"));
  picker_->setFixedWidth(kQCPickerWidth);
  picker_->setFont(pointFont(11));
  // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so the selection
  // made in refresh() does not come back to the model as a new one. Choosing the current entry
  // again does reach the model.
  connect(picker_, &QComboBox::activated, this,
          [this](int index) { model_->setTargetID(picker_->itemData(index).toString().toStdString()); });
  choice->addWidget(picker_);
  row->addLayout(choice);

  auto* about = new QVBoxLayout;
  about->setSpacing(3);
  note_ = new QLabel(card);
  note_->setObjectName(QStringLiteral("targetNote"));
  note_->setFont(pointFont(11));
  note_->setWordWrap(true);
  about->addWidget(note_);
  summary_ = new QLabel(card);
  summary_->setObjectName(QStringLiteral("targetSummary"));
  summary_->setFont(monospacedFont(10));
  about->addWidget(summary_);
  row->addLayout(about, 1);
  keepStyled(*card, [this] {
    setTextColour(note_, withOpacity(themeColor(QStringLiteral("textPrimary")), 0.85));
    setTextColour(summary_, themeColor(QStringLiteral("textDim")));
  });
  return card;
}

// The content is made without a parent because setWidget() hands it to the scroll area. With a
// resizable widget and no horizontal bar, the rows follow the viewport's width, and long hints
// wrap instead of running off to the side.
QWidget* MasterQCView::buildRows() {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("qcRows"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setMinimumHeight(kRowsMinimumHeight);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("qcRowsContent"));
  rows_ = new QVBoxLayout(content);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(6);
  rows_->setAlignment(Qt::AlignTop);
  scroll_->setWidget(content);
  // setWidget() switches on the content's background fill, so it has to be switched off after that
  // call for the scroll area's own base colour to show through.
  keepStyled(*scroll_, [this, content] {
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    scroll_->setPalette(palette);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
  });
  return scroll_;
}

// The buttons are connected directly to the model and change nothing in the view themselves;
// refresh() decides when Clear, JSON and Run are enabled.
void MasterQCView::buildBar() {
  ToolBottomBar* bar = addBar();
  count_ = new QLabel(bar);
  count_->setObjectName(QStringLiteral("qc_count"));
  count_->setFont(monospacedFont(10));
  bar->leading()->addWidget(count_);
  warning_ = bar->addWarning();
  addPickButton(*bar);
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, model_, &MasterQCModel::clear);
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, model_, &MasterQCModel::saveReport);
  run_ = bar->addButton(QStringLiteral("qc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, model_, &MasterQCModel::run);
}

// Returns null when no row is shown for the id. The pointer is valid until fillRows() next
// rebuilds the rows, so callers should look it up again rather than keep it.
QCResultRow* MasterQCView::resultRow(const QUuid& id) const {
  const auto at = resultRows_.find(id);
  return at == resultRows_.end() ? nullptr : at->second;
}

// Clearing the picker loses the selection, so refresh() must follow to select the model's target
// again by its id. The blocker keeps the index changes in between silent.
void MasterQCView::fillTargets() {
  const QSignalBlocker quiet(picker_);
  picker_->clear();
  for (const TLVQCTarget& target : TLVQCTarget::builtIn()) picker_->addItem(qs(target.name), qs(target.id));
  refresh();
}

// Can be called at any time after construction, as it derives the display from the model alone.
void MasterQCView::refresh() {
  const MasterQCModel& m = *model_;
  badge_->setVisible(m.checked());
  if (m.checked()) badge_->showVerdict(qs(m.verdict()), m.verdictText());
  {
    const QSignalBlocker quiet(picker_);
    // findData() gives -1 for an id that is not in the picker, which leaves the picker without a
    // selection.
    picker_->setCurrentIndex(picker_->findData(qs(m.targetID())));
  }
  note_->setText(qs(TLVQCTarget::byID(m.targetID()).note));
  summary_->setText(m.targetSummary());

  // The drop zone and the scrolling rows exclude each other: one is shown with no file listed, the
  // other from the first file on.
  const bool listed = !m.urls().empty();
  dropZone_->setVisible(!listed);
  scroll_->setVisible(listed);
  fillRows();
  release_->setVisible(listed && !m.release().empty());
  status_->showJob(m.busy(), m.prog());

  count_->setVisible(listed);
  count_->setText(talvenLocalizedFormat(QStringLiteral("qc_count"), {qlonglong(m.urls().size())}));
  setTextColour(count_, themeColor(QStringLiteral("textDim")));
  warning_->setVisible(!m.warning().isEmpty());
  warning_->setText(m.warning());
  setTextColour(warning_, severityColor(QStringLiteral("warn")));
  clear_->setEnabled(listed);
  // The report needs results, whereas Run needs listed files and an idle model; an empty busy text
  // means no job is running.
  json_->setEnabled(!m.files().empty());
  run_->setEnabled(listed && m.busy().isEmpty());
}

// Rebuilds when the ordered ids or pending paths changed. A result altered under the same id would
// keep its old row, and the release checks are renewed in the same branch, so new results need new
// ids. While opening a row leaves both lists alone, the row is not deleted in the middle of
// delivering its own click.
void MasterQCView::fillRows() {
  const MasterQCModel& m = *model_;
  std::vector<QUuid> results;
  for (const TLVQCResult& r : m.files()) results.push_back(r.id);
  // Pending rows stand only while there are no results.
  const std::vector<std::string> pending = results.empty() ? m.urls() : std::vector<std::string>{};
  if (results != shownResults_ || pending != shownPending_) {
    shownResults_ = results;
    shownPending_ = pending;
    // The map goes first, because its pointers refer to the widgets deleted just below.
    resultRows_.clear();
    while (QLayoutItem* item = rows_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    QWidget* content = scroll_->widget();
    for (const TLVQCResult& r : m.files()) {
      // The id is captured by value: the reference to the result lasts for this loop, while the
      // click comes much later.
      auto* row = new QCResultRow(r, [this, id = r.id] { model_->toggle(id); }, content);
      resultRows_[r.id] = row;
      rows_->addWidget(row);
    }
    for (const std::string& path : pending) rows_->addWidget(new QCPendingRow(path, content));
    release_->showChecks(m.release());
  }
  // Runs on each refresh, also after a rebuild, since new rows start closed and must take over the
  // open state the model remembers.
  for (const auto& [id, row] : resultRows_) row->setExpanded(m.expanded().contains(id));
}
