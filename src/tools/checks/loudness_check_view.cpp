/*
 * Builds the loudness check's widgets once and afterwards brings them in line with the model. User
 * actions go only to the model; its changed signal leads to refresh(), which reads the whole state
 * again and sets picker, table, status line and buttons from it. A change of language refills the
 * picker first and then refreshes too. Row widgets are kept in rowViews_ by row id and rebuilt
 * only when the list of ids differs from shownIds_. The constructor must build the parts before it
 * connects these updates, since refresh() uses nearly every one of them.
 */
#include "tools/checks/loudness_check_view.h"

#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "platform/dispatch.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/loudness_check_rows.h"
#include "tools/common/qt_text.h"
#include "tools/common/tool_pane_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kLoudnessPickerWidth = 230;

// The key serves twice, as the object name and as the key of the localized text, so renaming one
// renames the other.
QPushButton* button(const QString& key, QWidget* parent) {
  auto* pushButton = new QPushButton(parent);
  pushButton->setObjectName(key);
  pushButton->setFont(pointFont(11));
  localizeText(*pushButton, key);
  return pushButton;
}

}  // namespace

LoudnessCheckView::LoudnessCheckView(LoudnessCheckModel& model, QWidget* parent)
    : ToolPane(parent), model_(&model) {
  setObjectName(QStringLiteral("loudnessCheck"));
  setMinimumSize(720, 420);
  // Each dropped file on its own, after the drop; the model refuses what it cannot measure.
  acceptDrops(ToolDrops{}, [model = QPointer<LoudnessCheckModel>(model_)](std::vector<std::string> paths) {
    // Each path is moved into its own queued call, so the drop handler returns before the first
    // file is added and the calls own their strings.
    for (std::string& path : paths)
      dispatchMain([model, path = std::move(path)] {
        // The queued call can run after the model is gone; the QPointer is then null and the path
        // is dropped.
        if (model) model->addFile(path);
      });
  });
  // Space re-measures here; the studio's key monitor leaves it to the window.
  setProperty("talvenOwnsSpace", true);
  // The window's parts fill its height: the drop zone or the table takes the room left.
  QVBoxLayout* column = parts();
  column->setAlignment({});
  column->addWidget(buildHeader());
  // Drop zone and table both have stretch 1, but refresh() shows just one of them, and a hidden
  // widget takes no room in the layout.
  column->addWidget(buildDropZone(), 1);
  column->addWidget(buildTable(), 1);
  status_ = new ToolStatusLine(true, this);
  column->addWidget(status_);
  column->addWidget(buildButtons());

  // Connected only now: refresh() writes to status_, which has no initial value until it is
  // created above, and to the picker and buttons.
  followLanguage(*this, [this] { fillTargets(); });
  connect(model_, &LoudnessCheckModel::changed, this, [this] { refresh(); });
  // A theme change needs the full refresh because the warning's colour is set there from the
  // current theme.
  keepStyled(*this, [this] { refresh(); });
}

QWidget* LoudnessCheckView::buildHeader() {
  auto* header = new ToolPaneHeader(QStringLiteral("lc_title"), QStringLiteral("lc_sub"), this);
  picker_ = new QComboBox(header);
  picker_->setObjectName(QStringLiteral("targetPicker"));
  picker_->setFixedWidth(kLoudnessPickerWidth);
  picker_->setFont(pointFont(11));
  // activated comes only from a choice by the user, not from setCurrentIndex(), so refresh()
  // cannot set the target by moving the selection. The item's data holds the target id; the label
  // is only for show.
  connect(picker_, &QComboBox::activated, this,
          [this](int index) { model_->setTarget(picker_->itemData(index).toString().toStdString()); });
  header->trailing()->addWidget(picker_, 0, Qt::AlignTop);
  return header;
}

QWidget* LoudnessCheckView::buildDropZone() {
  dropZone_ = new ToolCard(toolRole(QStringLiteral("surface")), {}, this);
  dropZone_->setObjectName(QStringLiteral("dropZone"));
  auto* column = new QVBoxLayout(dropZone_);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignCenter);
  column->addWidget(new ToolSymbolLabel(QStringLiteral("waveform.badge.magnifyingglass"), 32,
                                        toolRole(QStringLiteral("textDim")), dropZone_),
                    0, Qt::AlignHCenter);
  auto* drop = new QLabel(dropZone_);
  drop->setObjectName(QStringLiteral("lc_drop"));
  drop->setFont(pointFont(12));
  localizeText(*drop, QStringLiteral("lc_drop"));
  keepStyled(*drop, [drop] { setTextColour(drop, themeColor(QStringLiteral("textDim"))); });
  column->addWidget(drop, 0, Qt::AlignHCenter);
  QPushButton* pick = button(QStringLiteral("lc_pick"), dropZone_);
  connect(pick, &QPushButton::clicked, this, [this] { pickFiles(); });
  column->addWidget(pick, 0, Qt::AlignHCenter);
  return dropZone_;
}

QWidget* LoudnessCheckView::buildTable() {
  table_ = new QScrollArea(this);
  table_->setObjectName(QStringLiteral("table"));
  table_->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width, which is why the horizontal scroll bar can stay off.
  table_->setWidgetResizable(true);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Keeps a few rows packed under the header instead of spread over the height.
  column->setAlignment(Qt::AlignTop);
  // The untitled column is a gap that keeps the left-aligned verdict away from the right-aligned
  // numbers before it. The order of the widths follows loudnessCheckColumnWidths, so a new column
  // must be entered in both places.
  std::vector<ToolTableColumn> titles{
      {QStringLiteral("lc_file"), double(loudnessCheckColumnWidths[0]), Qt::AlignLeft | Qt::AlignVCenter},
      {QStringLiteral("lc_ch"), double(loudnessCheckColumnWidths[1]), Qt::AlignRight | Qt::AlignVCenter},
      {QStringLiteral("lc_len"), double(loudnessCheckColumnWidths[2]), Qt::AlignRight | Qt::AlignVCenter},
      {QStringLiteral("LUFS"), double(loudnessCheckColumnWidths[3]), Qt::AlignRight | Qt::AlignVCenter, true},
      {QStringLiteral("dBTP"), double(loudnessCheckColumnWidths[4]), Qt::AlignRight | Qt::AlignVCenter, true},
      {QString(), double(loudnessCheckVerdictGap)},
      {QStringLiteral("lc_verdict"), 0, Qt::AlignLeft | Qt::AlignVCenter}};
  column->addWidget(new ToolTableHeader(std::move(titles), 11, content));
  // The rows have a layout of their own, so refresh() can take them out and add new ones without
  // touching the table header.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  column->addLayout(rows_);
  // The scroll area becomes the owner of content, which was created without a parent; refresh()
  // later reaches it through table_->widget() as the parent of the rows.
  table_->setWidget(content);
  keepStyled(*table_, [this, content] {
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    table_->setPalette(palette);
    table_->viewport()->setAutoFillBackground(false);
    // setWidget() switches background filling on for its widget, so it has to be switched off
    // after that call.
    content->setAutoFillBackground(false);
  });
  return table_;
}

QWidget* LoudnessCheckView::buildButtons() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("buttons"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  QPushButton* add = button(QStringLiteral("lc_add"), bar);
  connect(add, &QPushButton::clicked, this, [this] { pickFiles(); });
  row->addWidget(add);
  remeasure_ = button(QStringLiteral("lc_remeasure"), bar);
  remeasure_->setToolTip(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText));
  connect(remeasure_, &QPushButton::clicked, model_, &LoudnessCheckModel::remeasureAll);
  row->addWidget(remeasure_);
  row->addStretch(1);
  warning_ = new QLabel(bar);
  warning_->setObjectName(QStringLiteral("warning"));
  warning_->setFont(pointFont(11));
  row->addWidget(warning_);
  clear_ = button(QStringLiteral("lc_clear"), bar);
  connect(clear_, &QPushButton::clicked, model_, &LoudnessCheckModel::clearRows);
  row->addWidget(clear_);
  json_ = button(QStringLiteral("lc_json"), bar);
  json_->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
  connect(json_, &QPushButton::clicked, model_, &LoudnessCheckModel::exportJSON);
  row->addWidget(json_);

  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::window);
  // The keys press the real buttons, so a shortcut does what a click does and is held back by the
  // enabled state that refresh() sets: Space does nothing while a measurement runs, Ctrl+S nothing
  // while the list is empty.
  for (const auto& [key, target] : {std::pair{QKeySequence(Qt::Key_Space), remeasure_},
                                    std::pair{QKeySequence(Qt::CTRL | Qt::Key_S), json_}}) {
    // The key handler guards its button with a QPointer, and the second function tests it for null
    // before it asks for the enabled state.
    const QPointer<QPushButton> pressed(target);
    keys->add(key, [pressed] { pressed->click(); }, [pressed] { return pressed && pressed->isEnabled(); });
  }
  return bar;
}

void LoudnessCheckView::pickFiles() {
  TALVENFilePanel panel;
  // These are the same seven extensions as in loudnessCheckExtensions, written out by hand; a
  // change to one list needs the same change here.
  panel.nameFilters = {QStringLiteral("*.wav *.aif *.aiff *.caf *.flac *.mp3 *.m4a")};
  panel.message = talvenLocalized(QStringLiteral("lc_add"));
  for (const QString& file : talvenDialogs().chooseFilesToOpen(panel)) model_->addFile(file.toStdString());
}

LoudnessCheckRowView* LoudnessCheckView::row(const QUuid& id) const {
  const auto at = rowViews_.find(id);
  return at == rowViews_.end() ? nullptr : at->second;
}

void LoudnessCheckView::fillTargets() {
  // clear() and the first addItem() both move the current index. The blocker keeps that from
  // listeners, and the refresh() at the end selects the model's target again.
  const QSignalBlocker quiet(picker_);
  picker_->clear();
  for (const TALVENLoudnessTarget& target : TALVENLoudnessTarget::all())
    picker_->addItem(loudnessPickerLabel(target), qs(target.id));
  refresh();
}

void LoudnessCheckView::refresh() {
  const LoudnessCheckModel& m = *model_;
  {
    const QSignalBlocker quiet(picker_);
    // The target is looked up by id, not by position. An id that is not in the list gives -1,
    // which leaves the picker without a selection.
    picker_->setCurrentIndex(picker_->findData(qs(m.target())));
  }
  const bool listed = !m.rows().empty();
  dropZone_->setVisible(!listed);
  table_->setVisible(listed);

  std::vector<QUuid> ids;
  for (const TALVENCheckRow& r : m.rows()) ids.push_back(r.id);
  // Compares ids and their order only. A row that has merely been measured keeps its widget and
  // gets its new values from showRow() below; an added, removed or moved row rebuilds them all.
  if (ids != shownIds_) {
    shownIds_ = ids;
    // A removed row may be the one whose key press removed it: the old rows go once that event is over.
    for (const auto& [id, view] : rowViews_) {
      rows_->removeWidget(view);
      // The deferred delete leaves the widget a child of the content for a while. Out of the
      // layout but still visible, it would be painted at its old place over the new rows.
      view->hide();
      view->deleteLater();
    }
    // Forgets the old pointers at once, so that row() cannot hand out a view that is waiting to be
    // deleted.
    rowViews_.clear();
    for (const TALVENCheckRow& r : m.rows()) {
      auto* view = new LoudnessCheckRowView(r.id, [this](const QUuid& id) { model_->removeRow(id); }, table_->widget());
      rows_->addWidget(view);
      rowViews_[r.id] = view;
    }
  }
  const TALVENLoudnessTarget target = m.chosenTarget();
  // Every listed id has a view by now, either kept or just built, so [] finds it and does not
  // insert a null pointer. This runs on each refresh, since a new target changes verdicts without
  // changing ids.
  for (const TALVENCheckRow& r : m.rows()) rowViews_[r.id]->showRow(r, target);

  status_->showJob(m.busy(), m.prog());
  warning_->setVisible(!m.warning().isEmpty());
  warning_->setText(m.warning());
  setTextColour(warning_, themeColor(QStringLiteral("warn")));
  // Needs rows and an empty busy text, so a second measurement cannot be started from here during
  // a running one.
  remeasure_->setEnabled(listed && m.busy().isEmpty());
  clear_->setEnabled(listed);
  json_->setEnabled(listed);
}
