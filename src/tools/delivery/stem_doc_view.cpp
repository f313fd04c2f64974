/*
 * Ties the stem doctor's model to its widgets in a loop. Drops, pickers, buttons and list
 * selections call the model; its changed signal leads to refresh, which reads the state back and
 * sets what is visible, enabled and chosen. The two lists are rebuilt only when the model's
 * published number differs from shown_, the number last drawn. A change of theme or language
 * resets shown_ and takes the same path, so there is one way of drawing.
 */
#include "tools/delivery/stem_doc_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_report_save.h"
#include "tools/delivery/stem_doc_model.h"
#include "tools/delivery/stem_doc_report.h"
#include "tools/delivery/stem_doc_rows.h"
#include "tools/delivery/stem_doc_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace {

// Together with setChildrenCollapsible(false) on the splitter, this keeps both halves in view
// however far the handle is dragged.
constexpr int kSectionMinimumHeight = 160;
constexpr int kStemDocIdRole = Qt::UserRole;

QWidget* section(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setMinimumHeight(kSectionMinimumHeight);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return box;
}

// A picker with its caption, in a frame of the width.
QComboBox* captionedPicker(const QString& key, int width, QHBoxLayout* into, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedWidth(width);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* caption = new QLabel(box);
  caption->setFont(pointFont(11));
  // Text and colour are set only in this function, so a change of language or theme renews both in
  // one place.
  keepStyled(*caption, [caption, key] {
    caption->setText(talvenLocalized(key));
    setTextColour(caption, themeColor(QStringLiteral("textPrimary")));
  });
  line->addWidget(caption);
  auto* picker = new QComboBox(box);
  picker->setObjectName(key);
  picker->setFont(pointFont(11));
  line->addWidget(picker, 1);
  into->addWidget(box);
  return picker;
}

// "Automatic" (0) first, then the values as their digits; the selection follows the model.
void fillPicker(QComboBox& picker, std::initializer_list<int> values, double current) {
  // Clearing and adding entries moves the current index, so the picker's signals are held until
  // this function returns and a refill doesn't look like a choice.
  const QSignalBlocker quiet(&picker);
  picker.clear();
  picker.addItem(talvenLocalized(QStringLiteral("sd_auto")), 0);
  for (int value : values) picker.addItem(QString::number(value), value);
  // findData gives -1 for a value that isn't in the list; max turns that into 0, the automatic
  // entry. An expected rate of 22050, for one, would show as automatic.
  picker.setCurrentIndex(std::max(0, picker.findData(static_cast<int>(current))));
}

// Follows the model without refilling. A value the picker doesn't offer leaves the selection as it
// is, unlike in fillPicker, where it falls back to automatic.
void chooseNumber(QComboBox& picker, double value) {
  const int index = picker.findData(static_cast<int>(value));
  if (index >= 0 && index != picker.currentIndex()) {
    const QSignalBlocker quiet(&picker);
    picker.setCurrentIndex(index);
  }
}

void addRow(QListWidget& list, const QUuid& id, QWidget* row) {
  // Constructing the item with the list as parent appends it, which is why fillLists finds the new
  // row at count() - 1.
  auto* item = new QListWidgetItem(&list);
  item->setData(kStemDocIdRole, id.toString());
  // The list doesn't size an item after the widget placed on it, so the row's height has to be
  // handed over here. From setItemWidget on, the list owns the row.
  item->setSizeHint(row->sizeHint());
  list.setItemWidget(item, row);
}

}  // namespace

// The model is held as a plain pointer and not owned, so it must outlive the pane.
StemDocView::StemDocView(StemDocModel& model, QWidget* parent)
    : ToolPane(parent), model_(&model) {
  setObjectName(QStringLiteral("stemdocPane"));
  // Each item's files in the order of the items; a drop with nothing new still reaches the model, which says so.
  acceptDrops({.extensions = stemDocAudioExtensions, .oneNameOrder = false, .evenEmpty = true},
              [this](std::vector<std::string> files) { model_->addDroppedURLs(files); });
  QVBoxLayout* stack = parts();

  auto* header = new ToolPaneHeader(QStringLiteral("sd_title"), QStringLiteral("sd_sub"), this);
  badge_ = new StemDocBadge(header);
  header->trailing()->addWidget(badge_, 0, Qt::AlignTop);
  stack->addWidget(header);

  dropZone_ = new ToolDropZone(QStringLiteral("stethoscope"), QStringLiteral("sd_drop"), QStringLiteral("sd_drop_hint"),
                               QStringLiteral("sd_pick"), [this] { pickFiles(); }, this);
  // Drop zone and splitter have the same stretch, and refresh shows exactly one of them at a time,
  // so whichever is visible fills the pane.
  stack->addWidget(dropZone_, 1);

  split_ = new QSplitter(Qt::Vertical, this);
  split_->setObjectName(QStringLiteral("stemDocSplit"));
  split_->setChildrenCollapsible(false);
  split_->addWidget(fileSection());
  split_->addWidget(findingsSection());
  stack->addWidget(split_, 1);

  status_ = new ToolStatusLine(true, this);
  stack->addWidget(status_);
  stack->addWidget(actionBar());

  // Connected after the sections and the action bar are built, because refresh uses their widgets
  // without testing for null.
  connect(model_, &StemDocModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every row anew.
  keepStyled(*this, [this] {
    // The model hasn't changed, so its published number alone wouldn't cause a rebuild. Setting -1
    // forces one, as long as published() never returns -1.
    shown_ = -1;
    refresh();
  });
}

QWidget* StemDocView::fileSection() {
  QWidget* box = section(this);
  std::vector<ToolTableColumn> columns;
  // Titles come from the same table the value cells take their widths from, so a column's width is
  // changed in one place. The exception is the name cell, whose width is a constant of its own.
  for (const StemDocColumn& column : stemDocColumns)
    columns.push_back({QLatin1String(column.key), static_cast<double>(column.width),
                       (column.trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, column.verbatim});
  box->layout()->addWidget(new ToolTableHeader(std::move(columns), 10, box, 3));
  fileList_ = toolResultList(QStringLiteral("stemDocFiles"), box);
  // Lets the pane see key presses before the list handles them; eventFilter picks out the ones
  // that delete a file.
  fileList_->installEventFilter(this);
  // The selection is kept in the model as an id and not a row number, so it still fits after the
  // rows are rebuilt in another order.
  connect(fileList_, &QListWidget::itemSelectionChanged, this, [this] { model_->setSelFile(toolSelectedId(*fileList_)); });
  box->layout()->addWidget(fileList_);
  return box;
}

QWidget* StemDocView::findingsSection() {
  QWidget* box = section(this);
  auto* head = new QWidget(box);
  head->setObjectName(QStringLiteral("findingsHeader"));
  auto* line = new QHBoxLayout(head);
  line->setContentsMargins(0, 4, 0, 4);
  auto* title = new QLabel(head);
  title->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  line->addWidget(title);
  line->addStretch(1);
  count_ = new QLabel(head);
  count_->setObjectName(QStringLiteral("findingsCount"));
  count_->setFont(monospacedFont(10));
  line->addWidget(count_);
  // Renews the title's text and both colours. The number in count_ is written by fillLists, which
  // also runs after a language change because shown_ is reset.
  keepStyled(*head, [title, this] {
    title->setText(talvenLocalized(QStringLiteral("sd_findings")).toUpper());
    setTextColour(title, themeColor(QStringLiteral("textDim")));
    setTextColour(count_, themeColor(QStringLiteral("textDim")));
  });
  box->layout()->addWidget(head);
  auto* divider = new QWidget(box);
  divider->setFixedHeight(1);
  // A plain child widget doesn't paint its own background, so without this the palette colour set
  // below would leave the divider invisible.
  divider->setAutoFillBackground(true);
  keepStyled(*divider, [divider] {
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    divider->setPalette(palette);
  });
  box->layout()->addWidget(divider);
  findList_ = toolResultList(QStringLiteral("stemDocFindings"), box);
  connect(findList_, &QListWidget::itemSelectionChanged, this, [this] { model_->setSelFind(toolSelectedId(*findList_)); });
  box->layout()->addWidget(findList_);
  return box;
}

QWidget* StemDocView::actionBar() {
  auto* bar = new ToolBottomBar(*this, this);
  QHBoxLayout* fields = bar->leading();
  ratePicker_ = captionedPicker(QStringLiteral("sd_expect_rate"), 180, fields, bar);
  bitsPicker_ = captionedPicker(QStringLiteral("sd_expect_bits"), 140, fields, bar);
  // One function fills both pickers, so it must be registered after both exist. Refilling is
  // needed because the automatic entry is translated text; the choice is then taken from the model
  // again.
  followLanguage(*ratePicker_, [this] {
    fillPicker(*ratePicker_, {44100, 48000, 88200, 96000, 192000}, model_->expectRate());
    fillPicker(*bitsPicker_, {16, 24, 32}, model_->expectBits());
  });
  // activated is emitted for a user's choice only, so the index changes made by fillPicker and
  // chooseNumber don't come back to the model as new expectations.
  connect(ratePicker_, &QComboBox::activated, this,
          [this](int index) { model_->setExpectRate(ratePicker_->itemData(index).toInt()); });
  connect(bitsPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setExpectBits(bitsPicker_->itemData(index).toInt()); });
  align_ = new QCheckBox(bar);
  align_->setObjectName(QStringLiteral("sd_do_align"));
  align_->setFont(pointFont(11));
  localizeText(*align_, QStringLiteral("sd_do_align"));
  keepStyled(*align_, [this] { setTextColour(align_, themeColor(QStringLiteral("textPrimary"))); });
  // toggled also fires when refresh calls setChecked with a new value. The model is then handed
  // the value it already holds, and as the box doesn't change a second time, the exchange ends
  // there.
  connect(align_, &QCheckBox::toggled, this, [this](bool on) { model_->setDoAlign(on); });
  fields->addWidget(align_);

  connect(bar->addButton(QStringLiteral("sd_pick")), &QPushButton::clicked, this, [this] { pickFiles(); });
  recheck_ = bar->addButton(QStringLiteral("sd_recheck"), QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(recheck_, &QPushButton::clicked, model_, &StemDocModel::startStemScan);
  write_ = bar->addButton(QStringLiteral("sd_write_aligned"), QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(write_, &QPushButton::clicked, this, [this] { writeAlignedCopies(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { saveStemReport(); });
  clear_ = bar->addButton(QStringLiteral("sd_clear"), QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(clear_, &QPushButton::clicked, model_, &StemDocModel::clearStemDoc);
  return bar;
}

// Uses the same tally and verdict as the badge's colour, so words and colour agree. The failure
// text receives both counts, failures first; the warning text receives only the warnings, since
// there are no failures then.
QString StemDocView::verdictText() const {
  const StemDocCounts counts = countFindings(model_->findings());
  const std::string verdict = stemDocVerdict(counts);
  if (verdict == "fail") return talvenLocalizedFormat(QStringLiteral("sd_verdict_fail"), {counts.fail, counts.warn});
  if (verdict == "warn") return talvenLocalizedFormat(QStringLiteral("sd_verdict_warn"), {counts.warn});
  return talvenLocalized(QStringLiteral("sd_verdict_ok"));
}

// Brings the widgets into line with the model and can be called at any time after construction.
// Having files and being idle are separate conditions: during a first scan there are none yet, but
// the splitter is already shown in place of the drop zone.
void StemDocView::refresh() {
  const StemDocModel& m = *model_;
  const bool idle = m.busy().isEmpty();
  const bool hasFiles = !m.files().empty();
  badge_->setVisible(hasFiles);
  if (hasFiles) badge_->showVerdict(qs(stemDocVerdict(countFindings(m.findings()))), verdictText());
  dropZone_->setVisible(!hasFiles && idle);
  split_->setVisible(hasFiles || !idle);
  // Rows are costly to build, and a running job may report progress often; comparing the numbers
  // leaves the lists alone while only the status changes.
  if (shown_ != m.published()) fillLists();
  status_->showJob(m.busy(), m.prog());
  chooseNumber(*ratePicker_, m.expectRate());
  chooseNumber(*bitsPicker_, m.expectBits());
  align_->setChecked(m.doAlign());
  // Checking again and clearing depend on the gathered paths, saving the report on the scanned
  // records. Paths may be present while there are no records yet, so the buttons don't switch
  // together.
  recheck_->setEnabled(!m.urls().empty() && idle);
  write_->setEnabled(needsAlignment(m.files()) && idle);
  json_->setEnabled(hasFiles);
  clear_->setEnabled(!m.urls().empty());
}

void StemDocView::fillLists() {
  const StemDocModel& m = *model_;
  shown_ = m.published();
  // Clearing a list also drops its selection. Unblocked, that would call setSelFile or setSelFind
  // and overwrite the very ids the loops below read to select the rows again.
  const QSignalBlocker quietFiles(fileList_);
  const QSignalBlocker quietFindings(findList_);
  fileList_->clear();
  for (const TLVDocFile& file : m.files()) {
    addRow(*fileList_, file.id, stemDocFileRow(file, m.findings()));
    if (m.selFile() == file.id) fileList_->item(fileList_->count() - 1)->setSelected(true);
  }
  findList_->clear();
  // Sorting works on a copy, so the model keeps its findings in scan order.
  for (const TLVDocFinding& finding : sortedFindings(m.findings())) {
    addRow(*findList_, finding.id, findingRow(finding));
    if (m.selFind() == finding.id) findList_->item(findList_->count() - 1)->setSelected(true);
  }
  // Counts the findings of every severity, "ok" included, so this number can be higher than the
  // number of issues in the JSON report.
  count_->setText(talvenLocalizedFormat(QStringLiteral("sd_count"), {static_cast<int>(m.findings().size())}));
}

void StemDocView::pickFiles() {
  pickAudioItems(stemDocAudioExtensions, *this, [this](std::vector<std::string> files) { model_->addPickedURLs(files); });
}

void StemDocView::writeAlignedCopies() {
  // The same conditions that enable the button in refresh, tested again so that no folder is asked
  // for when there is nothing to align or a job is running.
  if (!needsAlignment(model_->files()) || !model_->busy().isEmpty()) return;
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("sd_choose_folder"));
  panel.message = panel.prompt;
  const std::optional<QString> folder = talvenDialogs().chooseFolder(panel);
  // Both a missing answer and an empty path end here without a call to the model.
  if (folder && !folder->isEmpty()) model_->writeAlignedCopies(*folder);
}

void StemDocView::saveStemReport() {
  // The report is passed on as a function, so the JSON is built by calling the model when the
  // saving code asks for it.
  if (model_->files().empty()) return;
  // A failed write is logged by the report writer; the pane shows no outcome either way.
  saveToolReport(QLatin1String(kStemDocReportName), [this] { return model_->report(); });
}

// Handles Delete and Backspace on the file list only. Returning true stops the key there; with a
// modifier such as Ctrl, or from another widget, the event goes on to ToolPane.
bool StemDocView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fileList_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && key->modifiers() == Qt::NoModifier) {
      model_->deleteSelectedFile();
      return true;
    }
  }
  return ToolPane::eventFilter(watched, event);
}
