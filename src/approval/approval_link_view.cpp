/*
 * Shows the approval pane and passes what the user does on to the model, which holds all the
 * state. Dropped or picked files, the selected row, the delete key, clearing and sending go to the
 * model; its two signals come back, one to rebuild the rows and one to update everything around
 * them. The widgets are never the source of the data, so both updates can run at any time and as
 * often as needed.
 */
#include "approval/approval_link_view.h"

#include "analysis/folder_files.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "approval/approval_model.h"
#include "approval/approval_result_card.h"
#include "approval/approval_rules.h"
#include "approval/approval_settings_card.h"
#include "approval/approval_symbols.h"
#include "approval/approval_track_row.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "stems/file_name_sort.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>
#include <string>
#include <vector>

namespace {

// The list's height stays between these two bounds, in pixels; more rows scroll inside it.
constexpr int kApprovalListLeast = 110;
constexpr int kApprovalListMost = 170;
constexpr int kApprovalErrorWidthMost = 640;

// The open panel's types: the drop's nine and every other audio type the program reads.
QString approvalPanelFilter() {
  // A set, because the lists may name the same extension twice; it also sorts them. The last two
  // entries alone would give "*.ogg *.opus".
  std::set<std::string> extensions(audioFileExtensions.begin(), audioFileExtensions.end());
  for (std::string_view extension : approvalAudioExtensions) extensions.emplace(extension);
  for (const char* extension : {"ogg", "opus"}) extensions.emplace(extension);
  QString filter;
  for (const std::string& extension : extensions)
    filter += (filter.isEmpty() ? QStringLiteral("*.") : QStringLiteral(" *.")) + QString::fromStdString(extension);
  return filter;
}

}  // namespace

// Only the model's address is kept, so the model must outlive the pane.
ApprovalLinkView::ApprovalLinkView(ApprovalModel& model, QWidget* parent)
    : ToolPane(parent), model_(&model) {
  setObjectName(QStringLiteral("approvalPane"));
  setAcceptDrops(true);
  QVBoxLayout* stack = parts();

  auto* header = new ToolPaneHeader(QStringLiteral("ap_title"), QStringLiteral("ap_sub"), this);
  counts_ = new QLabel(header);
  counts_->setObjectName(QStringLiteral("ap_counts"));
  counts_->setFont(monospacedFont(11));
  header->trailing()->addWidget(counts_, 0, Qt::AlignTop);
  stack->addWidget(header);

  dropZone_ = new ToolDropZone(QStringLiteral("link"), QStringLiteral("ap_drop"), QStringLiteral("ap_drop_hint"),
                               QStringLiteral("ap_pick"), [this] { pickFiles(); }, this);
  // The drop zone and the filler at the end both have stretch 1, but refresh shows just one of
  // them, and that one takes the spare height.
  stack->addWidget(dropZone_, 1);
  stack->addWidget(buildTable());
  settings_ = new ApprovalSettingsCard(*model_, this);
  stack->addWidget(settings_);
  result_ = new ApprovalResultCard(*model_, *this, this);
  stack->addWidget(result_);
  jobBar_ = new TALVENJobBar(this);
  stack->addWidget(jobBar_);
  stack->addWidget(buildSendBar());
  // With rows the content stays at the top.
  filler_ = new QWidget(this);
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  stack->addWidget(filler_, 1);

  // Connected once every widget exists: fillRows and refresh use the member pointers without
  // testing them.
  connect(model_, &ApprovalModel::rowsChanged, this, [this] { fillRows(); });
  connect(model_, &ApprovalModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every row anew.
  keepStyled(*this, [this] {
    fillRows();
    refresh();
  });
}

QWidget* ApprovalLinkView::buildTable() {
  table_ = new QWidget(this);
  table_->setObjectName(QStringLiteral("trackTable"));
  std::vector<ToolTableColumn> columns;
  for (const ApprovalColumn& column : approvalColumns)
    columns.push_back({QLatin1String(column.key), static_cast<double>(column.width), column.alignment});
  // Over the rows' remove buttons, so that the titles stand over their cells.
  columns.push_back({QString(), static_cast<double>(kApprovalRemoveWidth), Qt::AlignCenter});
  list_ = toolResultTable(*table_, std::move(columns), kApprovalCellInset, QStringLiteral("approvalTracks"));
  list_->setMinimumHeight(kApprovalListLeast);
  list_->setMaximumHeight(kApprovalListMost);
  // Key presses in the list pass through this pane's eventFilter first, which handles the delete
  // keys.
  list_->installEventFilter(this);
  // The user's selection is written to the model at once, so that fillRows can restore it after a
  // rebuild.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { model_->setSel(toolSelectedId(*list_)); });
  return table_;
}

QWidget* ApprovalLinkView::buildSendBar() {
  auto* bar = new ToolBottomBar(*this, this);
  bar->setObjectName(QStringLiteral("sendBar"));
  error_ = new QWidget(bar);
  error_->setObjectName(QStringLiteral("sendError"));
  auto* line = new QHBoxLayout(error_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(5);
  line->addWidget(new ApprovalSymbolLabel(QStringLiteral("xmark.octagon.fill"), 10,
                                          [] { return severityColor(QStringLiteral("fail")); }, error_));
  errorText_ = new QLabel(error_);
  errorText_->setObjectName(QStringLiteral("errorText"));
  errorText_->setFont(pointFont(11));
  line->addWidget(errorText_, 1);
  bar->leading()->addWidget(error_, 1);

  connect(bar->addButton(QStringLiteral("ap_pick")), &QPushButton::clicked, this, [this] { pickFiles(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, model_, &ApprovalModel::clearAll);
  send_ = bar->addButton(QStringLiteral("ap_send"), QKeySequence(Qt::CTRL | Qt::Key_E), true);
  connect(send_, &QPushButton::clicked, model_, &ApprovalModel::startApprovalJob);
  return bar;
}

// Reads everything afresh from the model. Without rows only the drop zone stands in the middle;
// the result card and the error line follow the job's result instead, whether there are rows or
// not.
void ApprovalLinkView::refresh() {
  const ApprovalModel& m = *model_;
  const bool hasRows = !m.tracks().empty();
  // The model's busy text doubles as its state: empty means that no job runs.
  const bool idle = m.busy().isEmpty();
  counts_->setVisible(hasRows);
  counts_->setText(talvenLocalizedFormat(QStringLiteral("ap_counts"), {static_cast<int>(m.tracks().size())}));
  setTextColour(counts_, themeColor(QStringLiteral("accent")));
  dropZone_->setVisible(!hasRows);
  table_->setVisible(hasRows);
  settings_->setVisible(hasRows);
  filler_->setVisible(hasRows);
  settings_->refresh();
  result_->setVisible(m.result().ok());
  result_->refresh();
  jobBar_->setJob(m.busy(), m.prog(), QString());
  error_->setVisible(!m.result().err.isEmpty());
  // The service's own error text can be long: the line keeps its middle out, the tooltip has it whole.
  errorText_->setText(errorText_->fontMetrics().elidedText(m.result().err, Qt::ElideMiddle, kApprovalErrorWidthMost));
  errorText_->setToolTip(m.result().err);
  setTextColour(errorText_, severityColor(QStringLiteral("fail")));
  clear_->setEnabled(hasRows);
  // Sending needs at least one row and no running job, so a second job cannot be started from this
  // button meanwhile.
  send_->setEnabled(hasRows && idle);
}

// Rebuilds the whole list instead of changing single rows, which keeps the items in the order of
// the model's tracks.
void ApprovalLinkView::fillRows() {
  // Clearing and reselecting would otherwise emit itemSelectionChanged, and its handler would
  // write a passing state into the model while the selection is still being restored from it.
  const QSignalBlocker quiet(list_);
  // This deletes the old items and the row widgets set on them, so no pointer to either may be
  // kept across a refill.
  list_->clear();
  for (const TLVApprovalTrack& track : model_->tracks()) {
    auto* item = new QListWidgetItem(list_);
    // The track's id goes with the item as text, so the item can be matched to its track without
    // relying on its position.
    item->setData(Qt::UserRole, track.id.toString());
    QWidget* row = approvalTrackRow(track, *model_);
    // A list item does not take its height from the widget placed on it; without this hint the
    // rows would get the default text height.
    item->setSizeHint(row->sizeHint());
    // The list owns the row widget from here on.
    list_->setItemWidget(item, row);
    if (model_->sel() == track.id) item->setSelected(true);
  }
}

// Keeps local files of the accepted types and skips the rest without a message: a web link, a
// folder and one accepted file together add one row. The result is true even if nothing was kept.
bool ApprovalLinkView::handleDrop(const QList<QUrl>& items) {
  std::vector<std::string> files;
  for (const QUrl& item : items) {
    if (!item.isLocalFile()) continue;
    const QString path = item.toLocalFile();
    // The folder test is separate because a folder's name can end like an audio file's.
    if (QFileInfo(path).isDir() || !approvalDropTakes(path)) continue;
    files.push_back(path.toStdString());
  }
  // The order of a drop depends on where it comes from; sorting by file name gives the new rows a
  // predictable one.
  sortURLsByFileName(files);
  QStringList paths;
  for (const std::string& file : files) paths << QString::fromStdString(file);
  model_->addFiles(paths);
  return true;
}

void ApprovalLinkView::pickFiles() {
  TALVENFilePanel panel;
  panel.nameFilters = {approvalPanelFilter()};
  const QStringList chosen = talvenDialogs().chooseFilesToOpen(panel);
  // An empty choice, as after a cancelled dialog, leaves the model untouched. Chosen files keep
  // the dialog's order, unlike dropped ones.
  if (!chosen.isEmpty()) model_->addFiles(chosen);
}

void ApprovalLinkView::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance Qt would deliver no drop event. Only the presence of URLs is checked
  // here; handleDrop decides which files count.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ApprovalLinkView::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  handleDrop(event->mimeData()->urls());
}

bool ApprovalLinkView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Backspace counts as well, since the delete key of Mac keyboards sends it. With a modifier
    // held, the key goes on to the list as usual.
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && key->modifiers() == Qt::NoModifier) {
      model_->deleteSelected();
      // True ends the event here, so the list does not handle the same key again.
      return true;
    }
  }
  return ToolPane::eventFilter(watched, event);
}
