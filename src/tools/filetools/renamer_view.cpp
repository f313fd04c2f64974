/*
 * Builds the rename pane and keeps it in step with its model in a loop. Edits and clicks call the
 * model; the model answers with changed, and refresh then copies its state into the widgets.
 * Because refresh writes to the same widgets that report edits, its writes must stay silent or
 * settle at once: by comparing first, by blocking signals, or by listening to signals that only
 * the user causes. fillTable does the same for the rows and updates lines in place while the row
 * ids stay the same.
 */
#include "tools/filetools/renamer_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "stems/dictionary_store.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/filetools/renamer_model.h"
#include "tools/filetools/renamer_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kRenamerIdRole = Qt::UserRole;
constexpr int kRenamerTableMinimumHeight = 200;
// The spin box keeps its value inside these limits, so the model gets no start number outside them
// from this field.
constexpr int kLowestStart = -9999;
constexpr int kHighestStart = 99999;

// A field under its caption, in a column of the field's width.
template <class Field>
Field* captionedField(const QString& key, int width, QHBoxLayout* line, QWidget* parent) {
  // The key selects the caption and also serves as the field's object name. The field belongs to
  // parent; the column only places it in the line.
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(toolLabel(key, parent));
  auto* field = new Field(parent);
  field->setObjectName(key);
  field->setFixedWidth(width);
  field->setFont(monospacedFont(11));
  column->addWidget(field);
  line->addLayout(column);
  return field;
}

// Text, colour and visibility are left to refresh.
QLabel* counter(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(monospacedFont(11));
  return label;
}

QCheckBox* renamerSwitchBox(const QString& key, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(key);
  box->setFont(pointFont(11));
  localizeText(*box, key);
  keepStyled(*box, [box] { setTextColour(box, themeColor(QStringLiteral("textPrimary"))); });
  return box;
}

// setText moves the cursor to the end and drops the undo history, so it must not run for text the
// user has just typed. Typing "a" sends it to the model, changed leads back here, the texts are
// equal and the field is left alone.
void setTextIfOther(QLineEdit& field, const std::string& text) {
  if (field.text() != qs(text)) field.setText(qs(text));
}

}  // namespace

// The view keeps a plain pointer to the model and does not own it, so the model has to outlive the
// view. The counters, drop zone, settings, table, status line and bar are built before the
// connections at the end, since refresh touches all of them.
RenamerView::RenamerView(RenamerModel& model, QWidget* parent)
    : ToolFileListPane(QStringLiteral("rename"), QStringLiteral("rn"), parent),
      model_(&model) {
  unknown_ = counter(QStringLiteral("unknownCount"), &header());
  changed_ = counter(QStringLiteral("changedCount"), &header());
  header().trailing()->addWidget(unknown_, 0, Qt::AlignTop);
  header().trailing()->addWidget(changed_, 0, Qt::AlignTop);

  dropZone_ = addDropZone(QStringLiteral("textformat.abc"), renamerAudioExtensions,
                          [this](std::vector<std::string> files) { model_->addFiles(files); });
  parts()->addWidget(buildSettings());
  parts()->addWidget(buildTable(), 1);
  status_ = addStatusLine();
  buildBar();

  connect(model_, &RenamerModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every line anew.
  keepStyled(*this, [this] {
    // With the known ids gone, fillTable takes the rows for new ones and builds fresh lines; with
    // no rows there is nothing to build.
    shownIds_.clear();
    refresh();
  });
}

QWidget* RenamerView::buildSettings() {
  auto* card = new ToolSettingsCard(this);
  card->setObjectName(QStringLiteral("settings"));
  settings_ = card;

  auto* fields = new QHBoxLayout;
  fields->setSpacing(12);
  pattern_ = captionedField<QLineEdit>(QStringLiteral("rn_pattern"), 250, fields, card);
  pattern_->setPlaceholderText(QStringLiteral("{nn}_{Role}"));
  // textEdited, unlike textChanged, is not sent for setText, so refresh can write the field
  // without calling the model back. The project and separator fields rely on the same.
  connect(pattern_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setPattern(text.toStdString()); });
  project_ = captionedField<QLineEdit>(QStringLiteral("rn_project"), 130, fields, card);
  connect(project_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setProject(text.toStdString()); });
  start_ = captionedField<QSpinBox>(QStringLiteral("rn_start"), 50, fields, card);
  start_->setRange(kLowestStart, kHighestStart);
  start_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // valueChanged also fires for setValue, which is why refresh blocks the box's signals while it
  // writes the number.
  connect(start_, &QSpinBox::valueChanged, this, [this](int value) { model_->setStartAt(value); });
  separator_ = captionedField<QLineEdit>(QStringLiteral("rn_sep"), 40, fields, card);
  separator_->setPlaceholderText(QStringLiteral("_"));
  connect(separator_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_->setSeparator(text.toStdString()); });
  fields->addStretch(1);
  card->rows()->addLayout(fields);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  for (std::string_view token : renamerTokenChips) {
    auto* chip = new QPushButton(qs(std::string(token)), card);
    chip->setObjectName(QStringLiteral("chip"));
    chip->setFont(monospacedFont(9));
    chip->setCursor(Qt::PointingHandCursor);
    // A click on a chip leaves the keyboard focus where it was, so typing in the pattern can go
    // on.
    chip->setFocusPolicy(Qt::NoFocus);
    keepStyled(*chip, [chip] {
      // HexArgb writes the colour with its alpha as #AARRGGBB, which style sheets accept, so a
      // translucent theme colour keeps its opacity.
      chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px;"
                                         " padding: 3px 7px; }")
                              .arg(themeColor(QStringLiteral("accent")).name(QColor::HexArgb),
                                   themeColor(QStringLiteral("base")).name(QColor::HexArgb)));
    });
    // The captured token is a view onto a string literal, so it stays valid for as long as the
    // chip exists.
    connect(chip, &QPushButton::clicked, this, [this, token] { model_->addToPattern(token); });
    chips->addWidget(chip);
  }
  chips->addSpacing(10);
  lower_ = renamerSwitchBox(QStringLiteral("rn_lower"), card);
  // toggled also fires when setChecked in refresh changes the state. The model then gets the value
  // it already holds, and a further refresh finds the box equal and sends nothing, so the loop
  // ends. The copy switch works the same way.
  connect(lower_, &QCheckBox::toggled, this, [this](bool on) { model_->setLowercase(on); });
  chips->addWidget(lower_);
  copy_ = renamerSwitchBox(QStringLiteral("rn_copy"), card);
  connect(copy_, &QCheckBox::toggled, this, [this](bool on) { model_->setCopyInstead(on); });
  chips->addWidget(copy_);
  chips->addStretch(1);
  card->rows()->addLayout(chips);
  return card;
}

QWidget* RenamerView::buildTable() {
  tableBox_ = new QWidget(this);
  tableBox_->setObjectName(QStringLiteral("table"));
  // The widths are the constants by which RenamerRowView sizes its cells, which keeps the captions
  // above their columns. The order of the columns must match the order of the cells there.
  list_ = toolResultTable(*tableBox_,
                          {{QStringLiteral("rn_col_old"), kRenamerOldWidth, Qt::AlignLeft | Qt::AlignVCenter},
                           {QStringLiteral("rn_col_role"), kRenamerRoleWidth, Qt::AlignLeft | Qt::AlignVCenter},
                           {QString(), kRenamerLearnWidth, Qt::AlignCenter},
                           {QStringLiteral("rn_col_new"), 0, Qt::AlignLeft | Qt::AlignVCenter}},
                          3, QStringLiteral("renamerRows"));
  list_->setMinimumHeight(kRenamerTableMinimumHeight);
  // Reports only what the user selects, since fillTable blocks the list's signals while it works.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    model_->setSel(toolSelectedId(*list_));
  });
  return tableBox_;
}

void RenamerView::buildBar() {
  ToolBottomBar* bar = addBar();
  brain_ = new ToolSymbolLabel(QStringLiteral("brain"), 10, toolRole(QStringLiteral("glow")), bar);
  brain_->setObjectName(QStringLiteral("learnedSymbol"));
  bar->leading()->addWidget(brain_);
  learned_ = new QLabel(bar);
  learned_->setObjectName(QStringLiteral("learnedCount"));
  learned_->setFont(pointFont(11));
  bar->leading()->addWidget(learned_);
  warning_ = bar->addWarning();

  addPickButton(*bar);
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  // Clear, like the buttons after it, goes straight to the model; the pane follows through
  // changed.
  connect(clear_, &QPushButton::clicked, model_, &RenamerModel::clear);
  reclass_ = bar->addButton(QStringLiteral("rn_reclass"), QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(reclass_, &QPushButton::clicked, model_, &RenamerModel::reclassify);
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, model_, &RenamerModel::saveReport);
  // Has no text yet: refresh names it for copying or renaming, following the copyInstead setting.
  run_ = bar->addButton(QString(), QKeySequence(Qt::CTRL | Qt::Key_E), true);
  run_->setObjectName(QStringLiteral("run"));
  connect(run_, &QPushButton::clicked, model_, &RenamerModel::run);
}

// Asks the shared store on every call, so a dictionary that was read again reaches the pickers at
// the next refresh.
std::vector<std::string> RenamerView::roleChoices() {
  return renamerRoleChoices(TALVENDictionaryStore::shared().dict());
}

// Writes the state whatever has changed, so the model's signal need not say what to update.
void RenamerView::refresh() {
  const RenamerModel& m = *model_;
  const bool hasRows = !m.rows().empty();
  const int noRole = m.noRoleCount();
  unknown_->setVisible(hasRows && noRole >= 1);
  unknown_->setText(talvenLocalizedFormat(QStringLiteral("rn_unknown"), {noRole}));
  setTextColour(unknown_, severityColor(QStringLiteral("warn")));
  changed_->setVisible(hasRows);
  changed_->setText(talvenLocalizedFormat(QStringLiteral("rn_changed"), {m.changedCount(), int(m.rows().size())}));
  setTextColour(changed_, themeColor(QStringLiteral("accent")));

  // The drop zone and the settings with the table exclude each other: one side is hidden whenever
  // the other shows.
  dropZone_->setVisible(!hasRows);
  settings_->setVisible(hasRows);
  tableBox_->setVisible(hasRows);
  const TLVRenameSetup& cfg = m.cfg();
  setTextIfOther(*pattern_, cfg.pattern);
  setTextIfOther(*project_, cfg.project);
  setTextIfOther(*separator_, cfg.separator);
  {
    const QSignalBlocker quiet(start_);
    start_->setValue(cfg.startAt);
  }
  lower_->setChecked(cfg.lowercase);
  copy_->setChecked(cfg.copyInstead);
  fillTable();

  status_->showJob(m.busy(), m.prog());
  brain_->setVisible(m.learned() >= 1);
  learned_->setVisible(m.learned() >= 1);
  learned_->setText(talvenLocalizedFormat(QStringLiteral("rn_learned"), {m.learned()}));
  setTextColour(learned_, themeColor(QStringLiteral("glow")));
  warning_->setVisible(!m.warning().isEmpty());
  warning_->setText(m.warning());
  setTextColour(warning_, severityColor(QStringLiteral("warn")));

  clear_->setEnabled(hasRows);
  reclass_->setEnabled(hasRows);
  json_->setEnabled(hasRows);
  run_->setText(talvenLocalized(cfg.copyInstead ? QStringLiteral("rn_do_copy") : QStringLiteral("rn_do_rename")));
  // Needs at least one differing name and no running job. This holds for copying too: five rows
  // that all keep their names leave the button disabled.
  run_->setEnabled(m.changedCount() > 0 && m.busy().isEmpty());
}

void RenamerView::fillTable() {
  const RenamerModel& m = *model_;
  const std::vector<std::string> roles = roleChoices();
  std::vector<QUuid> ids;
  ids.reserve(m.rows().size());
  for (const TLVRenameRow& row : m.rows()) ids.push_back(row.id);
  // Without this, clear and setSelected below would emit itemSelectionChanged, and the model's
  // selection would be overwritten in the middle of a refresh.
  const QSignalBlocker quiet(list_);
  // The order counts too: ids a, b turning into b, a build the table anew. A new pattern changes
  // names but not ids, so the lines and the scroll position are kept.
  if (ids != shownIds_) {
    // Other rows (or another theme or language): every line anew.
    shownIds_ = ids;
    list_->clear();
    RenamerRowView::Actions actions{
        [this](const QUuid& id, const std::string& role) { model_->setRole(id, role); },
        [this](const QUuid& id) { model_->learn(id); }};
    for (const TLVRenameRow& row : m.rows()) {
      // Created without a parent: setItemWidget below hands it to the list, which deletes it
      // together with its item.
      auto* line = new RenamerRowView(actions);
      line->showRow(row, roles);
      auto* item = new QListWidgetItem(list_);
      item->setData(kRenamerIdRole, row.id.toString());
      // An item does not take its height from its widget, so the hint is passed on. It is read
      // after showRow, when the line has its texts.
      item->setSizeHint(line->sizeHint());
      list_->setItemWidget(item, line);
    }
  } else {
    // Equal ids mean equal count and order, so line i belongs to row i. The cast holds because
    // every item was given a RenamerRowView when it was built.
    for (int i = 0; i < list_->count(); ++i)
      static_cast<RenamerRowView*>(list_->itemWidget(list_->item(i)))->showRow(m.rows()[size_t(i)], roles);
  }
  // Runs after both branches, since clear drops the old selection and the model's own may have
  // changed. Without a selection in the model every line is deselected.
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSelected(m.sel() && *m.sel() == shownIds_[size_t(i)]);
}
