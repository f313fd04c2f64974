/*
 * Shows a batch export model as a page of folder rows, format toggles, a job section and a bottom
 * bar. Clicks go straight to the model, and its signals come back to apply functions that read the
 * model's state afresh and set the widgets from it, so the page keeps no copy of that state.
 * Result rows are widgets rebuilt whenever the results change. The page also filters the events of
 * the window it sits in, to refuse closing during a run and to turn a few keys into button
 * presses.
 */
#include "export/batch/batch_export_view.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/batch/batch_export_model.h"
#include "export/batch/batch_format.h"
#include "export/batch/batch_result_row.h"
#include "export/hub/export_sheet_controls.h"
#include "export/hub/export_sheet_rules.h"
#include "export/transform_styles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window's column: its margin and the room between its sections.
constexpr int kMargin = 18;
constexpr int kSectionGap = 14;
constexpr int kBatchMinimumWidth = 620;
constexpr int kMinimumHeight = 480;
// The format toggles: least column width, room between columns and rows.
constexpr int kToggleColumn = 150;
constexpr int kToggleColumnGap = 8;
constexpr int kToggleRowGap = 6;
// A longer list scrolls inside this height instead of stretching the window.
constexpr int kRowsMaximumHeight = 220;

QString batchText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// A one-point line in the theme's "line" colour across the column.
QWidget* divider() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

// The button starts without text; the styling functions set it later. Auto-default is off so that
// a dialog around the page does not let Return press whichever button has the focus: Return
// belongs to the run button, through eventFilter.
QPushButton* button(const char* name, int points = 11) {
  auto* made = new QPushButton;
  made->setObjectName(QLatin1String(name));
  made->setFont(pointFont(points));
  made->setAutoDefault(false);
  return made;
}

// The margins start at zero, so a caller that wants some sets them afterwards, as the page does.
QVBoxLayout* makeBatchColumn(QWidget* owner, int spacing) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// All widgets are built before the signals are connected and the styling function is handed over,
// since the apply functions and the styling use them without null checks.
BatchExportView::BatchExportView(std::unique_ptr<BatchExportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("batchExportPage"));
  setMinimumSize(kBatchMinimumWidth, kMinimumHeight);
  setAutoFillBackground(true);
  QVBoxLayout* page = makeBatchColumn(this, kSectionGap);
  page->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

  page->addWidget(hubHeader(QStringLiteral("batch_title"), QStringLiteral("batch_sub"), QStringLiteral("accent2"), 3));
  page->addWidget(divider());

  auto* folders = new QWidget;
  QVBoxLayout* folderRows = makeBatchColumn(folders, 8);
  found_ = new QLabel;
  found_->setObjectName(QStringLiteral("found"));
  found_->setFont(pointFont(11));
  // folderRow fills the button and label members through its references, so the connections to the
  // buttons have to come after these two calls.
  folderRows->addWidget(folderRow(pickIn_, inName_, "batch_pick_in", found_));
  folderRows->addWidget(folderRow(pickOut_, outName_, "batch_pick_out"));
  connect(pickIn_, &QPushButton::clicked, model_.get(), &BatchExportModel::pickInputFolder);
  connect(pickOut_, &QPushButton::clicked, model_.get(), &BatchExportModel::pickOutputFolder);
  page->addWidget(folders);

  page->addWidget(formatsSection());

  jobSection_ = new QWidget;
  jobSection_->setObjectName(QStringLiteral("jobSection"));
  QVBoxLayout* job = makeBatchColumn(jobSection_, kSectionGap);
  job->addWidget(divider());
  auto* progress = new QWidget;
  QVBoxLayout* progressColumn = makeBatchColumn(progress, 8);
  jobBar_ = new TALVENJobBar;
  progressColumn->addWidget(jobBar_);
  rows_ = new QScrollArea;
  rows_->setObjectName(QStringLiteral("rows"));
  rows_->setFrameShape(QFrame::NoFrame);
  rows_->setWidgetResizable(true);
  rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* rowsPage = new QWidget;
  rowsColumn_ = makeBatchColumn(rowsPage, 0);
  // This stretch stays the last item for good. It keeps the rows at the top, and rebuildRows
  // counts on it being there.
  rowsColumn_->addStretch(1);
  rows_->setWidget(rowsPage);
  progressColumn->addWidget(rows_);
  job->addWidget(progress);
  page->addWidget(jobSection_);

  page->addStretch(1);
  page->addWidget(divider());
  page->addWidget(bottomBar());

  // Three signals share applyRun, which reads the whole run state each time, so the order in which
  // they arrive does not matter.
  connect(model_.get(), &BatchExportModel::inputsChanged, this, &BatchExportView::applyInputs);
  connect(model_.get(), &BatchExportModel::runningChanged, this, &BatchExportView::applyRun);
  connect(model_.get(), &BatchExportModel::progChanged, this, &BatchExportView::applyRun);
  connect(model_.get(), &BatchExportModel::statusChanged, this, &BatchExportView::applyRun);
  // The rows are rebuilt first, then the summary and the section's visibility follow.
  connect(model_.get(), &BatchExportModel::resultsChanged, this, [this] {
    rebuildRows();
    applyResults();
  });
  keepStyled(*this, [this] {
    // The page, the scroll area's viewport and the widget inside it each have a palette of their
    // own, so all three are given the page colour.
    for (QWidget* surface : {static_cast<QWidget*>(this), rows_->viewport(), rows_->widget()}) {
      QPalette palette = surface->palette();
      palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
      surface->setPalette(palette);
    }
    rows_->widget()->setAutoFillBackground(true);
    setTextColour(found_, themeColor(QStringLiteral("ok")));
    pickIn_->setText(batchText("batch_pick_in"));
    pickOut_->setText(batchText("batch_pick_out"));
    for (const auto& [key, toggle] : toggles_) {
      toggle->setText(talvenLocalized(QString::fromStdString(exportSheetTitleKey(key.toStdString()))));
      // The box of an unpicked format stands out from the page.
      QPalette palette = toggle->palette();
      palette.setColor(QPalette::Base, themeColor(QStringLiteral("surface2")));
      toggle->setPalette(palette);
    }
    json_->setText(batchText("batch_json"));
    close_->setText(batchText("btn_close"));
    styleProminentButton(*run_, themeColor(QStringLiteral("accent")));
    // These two also set localized texts and theme colours, so they belong to the styling as much
    // as to the model's changes.
    applyInputs();
    applyResults();
  });
  // The first call hides the still empty list and sets its height, the second sets the enabled
  // states and hides the job section.
  rebuildRows();
  applyRun();
}

// Defined here, where BatchExportModel is a complete type, as the unique_ptr needs to delete it.
BatchExportView::~BatchExportView() = default;

// Hands the new button and name label back through the references. The key serves as the button's
// object name and, with "_name" added, as the label's. The optional widget goes right after the
// name.
QWidget* BatchExportView::folderRow(QPushButton*& pick, QLabel*& name, const char* key, QWidget* after) {
  auto* row = new QWidget;
  auto* items = new QHBoxLayout(row);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(10);
  pick = button(key);
  items->addWidget(pick);
  name = new QLabel;
  name->setObjectName(QString::fromLatin1(key) + QStringLiteral("_name"));
  name->setFont(monospacedFont(11));
  // Lets the label shrink below the width of its text, so a long folder name cannot force the
  // window wider.
  name->setMinimumWidth(1);
  items->addWidget(name);
  if (after) items->addWidget(after);
  items->addStretch(1);
  return row;
}

QWidget* BatchExportView::formatsSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = makeBatchColumn(section, 6);
  auto* heading = new QLabel;
  heading->setFont(pointFont(11, QFont::DemiBold));
  layout->addWidget(heading);
  auto* grid = new HubCardGrid(kToggleColumn, kToggleColumnGap);
  grid->setRowSpacing(kToggleRowGap);
  for (const TALVENBatchFormat& format : TALVENBatchFormat::all()) {
    auto* toggle = new QCheckBox;
    toggle->setObjectName(QStringLiteral("format_") + format.key);
    toggle->setFont(pointFont(11));
    // clicked comes from the user's action only, unlike toggled, so the setChecked calls in
    // applyInputs do not call back into the model.
    connect(toggle, &QCheckBox::clicked, model_.get(),
            [this, key = format.key](bool on) { model_->setPicked(key, on); });
    grid->addItem(toggle);
    // The constructor's styling, applyInputs and applyRun reach the toggles through this map by
    // format key.
    toggles_[format.key] = toggle;
  }
  layout->addWidget(grid);
  auto* note = new SheetNoteRow(QStringLiteral("batchNote"), themeColor(QStringLiteral("textDim")),
                                themeColor(QStringLiteral("textDim")));
  layout->addWidget(note);
  keepStyled(*section, [heading, note] {
    heading->setText(batchText("batch_formats"));
    setTextColour(heading, themeColor(QStringLiteral("textDim")));
    note->setNote(QStringLiteral("info.circle"), batchText("batch_note"));
  });
  return section;
}

QWidget* BatchExportView::bottomBar() {
  auto* bar = new QWidget;
  auto* items = new QHBoxLayout(bar);
  items->setContentsMargins(0, 0, 0, 0);
  done_ = new QLabel;
  done_->setObjectName(QStringLiteral("done"));
  done_->setFont(pointFont(11));
  items->addWidget(done_);
  // Ctrl+S, Escape and Return press the buttons below through eventFilter.
  json_ = button("json");
  connect(json_, &QPushButton::clicked, model_.get(), &BatchExportModel::saveReport);
  items->addWidget(json_);
  items->addStretch(1);
  close_ = button("close");
  // The window is looked up at the click, not when the page is built, since the page may be put
  // into its window later. The close then passes through eventFilter like any other.
  connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
  items->addWidget(close_);
  run_ = button("run");
  connect(run_, &QPushButton::clicked, model_.get(), &BatchExportModel::startRun);
  items->addWidget(run_);
  return bar;
}

// Shows only the last part of the path, with the whole path in the tooltip: "/music/in" reads
// "in". With no folder the placeholder is dimmed and the tooltip emptied.
void BatchExportView::showFolder(QLabel& label, const std::optional<QString>& folder) {
  label.setText(folder ? QFileInfo(*folder).fileName() : batchText("batch_none"));
  label.setToolTip(folder.value_or(QString()));
  setTextColour(&label, themeColor(folder ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
}

void BatchExportView::applyInputs() {
  showFolder(*inName_, model_->inDir());
  showFolder(*outName_, model_->outDir());
  const auto count = static_cast<qlonglong>(model_->projects().size());
  found_->setVisible(count > 0);
  found_->setText(talvenLocalizedFormat(QStringLiteral("batch_found"), {count}));
  for (const auto& [key, toggle] : toggles_) toggle->setChecked(model_->isPicked(key));
  // The number in brackets is the job count, so five projects in two formats give "(10)".
  run_->setText(batchText("batch_go") + QStringLiteral(" (") + QString::number(model_->jobCount()) + QLatin1Char(')'));
  run_->setEnabled(model_->canRun());
}

// Folders, formats and closing are locked during a run. The run button follows canRun, which is
// false while running.
void BatchExportView::applyRun() {
  const bool running = model_->running();
  jobBar_->setJob(running ? model_->status() : QString(), model_->prog(), QString());
  for (QPushButton* pick : {pickIn_, pickOut_}) pick->setEnabled(!running);
  for (const auto& [key, toggle] : toggles_) toggle->setEnabled(!running);
  close_->setEnabled(!running);
  run_->setEnabled(model_->canRun());
  // The summary depends on the running flag as well as on the rows.
  applyResults();
}

void BatchExportView::applyResults() {
  const auto& results = model_->results();
  const bool running = model_->running();
  // The section appears as soon as a run starts, before there are rows, and stays while there are
  // results.
  jobSection_->setVisible(running || !results.empty());
  const auto ok = std::count_if(results.begin(), results.end(), [](const TALVENBatchResult& row) { return row.ok; });
  // The count and the report button wait for the end of the run.
  const bool summary = !results.empty() && !running;
  done_->setVisible(summary);
  json_->setVisible(summary);
  done_->setText(talvenLocalizedFormat(QStringLiteral("batch_done"), {static_cast<qlonglong>(ok),
                                                                      static_cast<qlonglong>(results.size())}));
  // One failed row is enough for the warning colour: 5 of 6 warns, 6 of 6 does not.
  setTextColour(done_, themeColor(ok == static_cast<qsizetype>(results.size()) ? QStringLiteral("ok")
                                                                                 : QStringLiteral("warn")));
}

void BatchExportView::rebuildRows() {
  // Stops at one item, the closing stretch. takeAt gives up the layout item but leaves its widget
  // alive, so both are deleted here.
  while (rowsColumn_->count() > 1) {
    QLayoutItem* item = rowsColumn_->takeAt(0);
    delete item->widget();
    delete item;
  }
  const auto& results = model_->results();
  int at = 0;
  for (const TALVENBatchResult& result : results) {
    auto* row = new BatchResultRow(result);
    // Inserting at a rising index keeps the results' order and leaves the stretch behind the rows.
    rowsColumn_->insertWidget(at++, row);
    row->show();  // now, so the list's height below counts it
  }
  rows_->setVisible(!results.empty());
  // Brings the layout up to date first, so the size hint below includes the new rows. Rows 90 high
  // give a list of 90, rows 400 high one of 220 that scrolls.
  rowsColumn_->activate();
  rows_->setFixedHeight(std::min(kRowsMaximumHeight, rowsColumn_->sizeHint().height()));
}

// The top-level window is certain only once the page is shown. If the page was moved to another
// window, the filter moves with it; shown again in the same one, it returns early.
void BatchExportView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (window() == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  // A filter that goes away leaves the window's list by itself.
  watchedWindow_ = window();
  watchedWindow_->installEventFilter(this);
}

bool BatchExportView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watchedWindow_) return QWidget::eventFilter(watched, event);
  // Catches every way of closing the window, not just the button, which is disabled during a run
  // anyway.
  if (event->type() == QEvent::Close && model_->running()) {
    event->ignore();
    return true;
  }
  // The window's keys reach it from whatever control has the focus. Taking the
  // override keeps them from the application menu's shortcuts (its Ctrl+S).
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  QPushButton* target = keyButton(*static_cast<QKeyEvent*>(event));
  // A key whose button is hidden or disabled goes on its usual way, such as Ctrl+S before there
  // are results or Return during a run.
  if (!target || !target->isVisibleTo(this) || !target->isEnabled()) return false;
  event->accept();
  // The override comes ahead of the key press and is only claimed. Clicking on both would press
  // the button twice.
  if (event->type() == QEvent::KeyPress) target->click();
  return true;
}

QPushButton* BatchExportView::keyButton(const QKeyEvent& key) const {
  // Enter on the number pad carries the keypad modifier; without this it would fail the
  // no-modifier test below. Other combinations, such as Shift+Return, match no button.
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_S) return json_;
  if (modifiers != Qt::NoModifier) return nullptr;
  if (key.key() == Qt::Key_Escape) return close_;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return run_;
  return nullptr;
}
