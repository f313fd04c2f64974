/*
 * Shows the delivery pack model as a pane and passes the user's actions back to it. The
 * constructor builds the widgets once. After that, each change signal of the model runs refresh,
 * which sets visibility, texts and enabled states and calls the three fill functions. Those
 * remember what they last showed and rebuild their rows only when it differs. User input goes to
 * the model's slots and comes back through the same signal, so the widgets hold no state of their
 * own apart from text being typed.
 */
#include "tools/delivery/delivery_pack_view.h"

#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/delivery/delivery_pack_model.h"
#include "tools/delivery/delivery_pack_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kDeliveryIdRole = Qt::UserRole;
constexpr int kVersionsMinimumHeight = 150;
constexpr int kResultsMaximumHeight = 130;
constexpr int kBaseNameWidth = 200;
constexpr int kBitsWidth = 120;
constexpr int kChipSpacing = 6;

// A section's heading: the key's text in capitals, 10 pt semibold monospaced, letter spacing 1, "textDim".
QLabel* sectionHeading(const QString& key, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  // The text is set only in this callback, together with the colour, so that restyling also brings
  // the heading into the current language.
  keepStyled(*label, [label, key] {
    label->setText(talvenLocalized(key).toUpper());
    setTextColour(label, themeColor(QStringLiteral("textDim")));
  });
  return label;
}

QWidget* resultsDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

// A control under its caption.
QWidget* barCaptioned(const QString& key, QWidget* control, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* lines = new QVBoxLayout(column);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  lines->addWidget(toolLabel(key, column));
  lines->addWidget(control, 0, Qt::AlignLeft);
  return column;
}

// A scroll area on the pane's own background, without frame.
QScrollArea* plainScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// The view keeps a pointer to the model without owning it, so the model must outlive the view.
DeliveryPackView::DeliveryPackView(DeliveryPackModel& model, QWidget* parent)
    : ToolFileListPane(QStringLiteral("delivery"), QStringLiteral("dp"), parent), model_(&model) {
  counts_ = new QLabel(&header());
  counts_->setObjectName(QStringLiteral("counts"));
  counts_->setFont(monospacedFont(11));
  header().trailing()->addWidget(counts_, 0, Qt::AlignTop);

  dropZone_ = addDropZone(QStringLiteral("shippingbox"), deliveryAudioExtensions,
                          [this](std::vector<std::string> files) { model_->loadStems(files); });

  // The three sections share one container, so refresh can swap all of them with the drop zone by
  // a single visibility flag.
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("deliveryContent"));
  auto* sections = new QVBoxLayout(content_);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(12);
  sections->addWidget(buildStems(content_));
  sections->addWidget(buildVersions(content_), 1);
  sections->addWidget(buildResults(content_));
  parts()->addWidget(content_, 1);

  jobBar_ = new TALVENJobBar(this);
  jobBar_->setObjectName(QStringLiteral("jobBar"));
  parts()->addWidget(jobBar_);
  buildBar();

  // Connected after all parts are built, since refresh uses the labels, lists and buttons created
  // above.
  connect(model_, &DeliveryPackModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every chip and line anew.
  keepStyled(*this, [this] {
    // The fill functions return or reuse rows when these lists match the model. Emptying them
    // forces new rows, which chips and result rows need because they take texts or colours only
    // when made.
    shownChips_.clear();
    shownVersions_.clear();
    shownResults_.clear();
    refresh();
  });
}

QWidget* DeliveryPackView::buildStems(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(sectionHeading(QStringLiteral("dp_stems"), box));

  noVocal_ = new QWidget(box);
  noVocal_->setObjectName(QStringLiteral("noVocal"));
  auto* warning = new QHBoxLayout(noVocal_);
  warning->setContentsMargins(0, 0, 0, 0);
  warning->setSpacing(6);
  warning->addWidget(new ToolSymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11,
                                         [] { return severityColor(QStringLiteral("warn")); }, noVocal_));
  auto* text = new QLabel(noVocal_);
  text->setObjectName(QStringLiteral("dp_no_vocal"));
  text->setFont(pointFont(11));
  keepStyled(*text, [text] {
    text->setText(talvenLocalized(QStringLiteral("dp_no_vocal")));
    setTextColour(text, severityColor(QStringLiteral("warn")));
  });
  warning->addWidget(text, 1);
  column->addWidget(noVocal_);

  // One row of chips that scrolls sideways, without scroll bars.
  QScrollArea* scroll = plainScroll(box);
  scroll->setObjectName(QStringLiteral("chips"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* row = new QWidget(scroll);
  row->setAutoFillBackground(false);
  chips_ = new QHBoxLayout(row);
  chips_->setContentsMargins(0, 0, 0, 0);
  chips_->setSpacing(kChipSpacing);
  // This stretch keeps the chips to the left and must stay the last item: fillChips inserts before
  // it and clears the row down to this one item.
  chips_->addStretch(1);
  scroll->setWidget(row);
  // A temporary chip with an empty stem supplies the height, which comes from its fonts and
  // padding and not from its text.
  scroll->setFixedHeight(DeliveryStemChip(TLVDeliveryPackStem{}).sizeHint().height());
  column->addWidget(scroll);
  return box;
}

QWidget* DeliveryPackView::buildVersions(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("versions"));
  // The widths 26, 160, 90 and 110 repeat the constants of the version rows and have to change
  // with them.
  versions_ = toolResultTable(*box,
                              {{QString(), 26, Qt::AlignLeft | Qt::AlignVCenter},
                               {QStringLiteral("dp_col_version"), 160, Qt::AlignLeft | Qt::AlignVCenter},
                               {QStringLiteral("dp_col_suffix"), 90, Qt::AlignLeft | Qt::AlignVCenter},
                               {QStringLiteral("dp_col_range"), 110, Qt::AlignLeft | Qt::AlignVCenter},
                               {QStringLiteral("dp_col_content"), 0, Qt::AlignLeft | Qt::AlignVCenter}},
                              4, QStringLiteral("deliveryVersions"));
  versions_->setMinimumHeight(kVersionsMinimumHeight);
  // Reports the user's selection to the model. fillVersions silences this signal while it sets the
  // selection itself.
  connect(versions_, &QListWidget::itemSelectionChanged, this,
          [this] { model_->setSelVersion(toolSelectedId(*versions_)); });
  return box;
}

QWidget* DeliveryPackView::buildResults(QWidget* parent) {
  resultsBox_ = new QWidget(parent);
  resultsBox_->setObjectName(QStringLiteral("results"));
  auto* column = new QVBoxLayout(resultsBox_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(sectionHeading(QStringLiteral("dp_written"), resultsBox_));
  column->addWidget(resultsDivider(resultsBox_));
  QScrollArea* scroll = plainScroll(resultsBox_);
  scroll->setObjectName(QStringLiteral("resultScroll"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kResultsMaximumHeight);
  auto* rows = new QWidget(scroll);
  rows->setAutoFillBackground(false);
  resultRows_ = new QVBoxLayout(rows);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(0);
  // As in the chip strip, the stretch is the permanent last item. It pushes the rows to the top,
  // and fillResults counts on it.
  resultRows_->addStretch(1);
  scroll->setWidget(rows);
  column->addWidget(scroll);
  return resultsBox_;
}

void DeliveryPackView::buildBar() {
  ToolBottomBar* bar = addBar();
  baseName_ = new QLineEdit(bar);
  baseName_->setObjectName(QStringLiteral("baseName"));
  baseName_->setFixedWidth(kBaseNameWidth);
  baseName_->setFont(pointFont(11));
  localizePlaceholder(*baseName_, QStringLiteral("dp_basename_hint"));
  // textEdited is emitted for typing only, so the setText in refresh does not come back to the
  // model as an edit.
  connect(baseName_, &QLineEdit::textEdited, model_, &DeliveryPackModel::setBaseName);
  bar->leading()->addWidget(barCaptioned(QStringLiteral("dp_basename"), baseName_, bar));
  bits_ = new QComboBox(bar);
  bits_->setObjectName(QStringLiteral("bits"));
  bits_->setFixedWidth(kBitsWidth);
  bits_->setFont(pointFont(11));
  for (const auto& [label, bits] : {std::pair{"16", 16}, std::pair{"24", 24}, std::pair{"32f", 32}})
    bits_->addItem(QLatin1String(label), bits);
  // activated answers the user's choice and not setCurrentIndex, so refresh can set the entry
  // without calling setBits.
  connect(bits_, &QComboBox::activated, this, [this](int index) { model_->setBits(bits_->itemData(index).toInt()); });
  bar->leading()->addWidget(barCaptioned(QStringLiteral("dp_bits"), bits_, bar));

  addPickButton(*bar);
  presets_ = bar->addButton(QStringLiteral("dp_presets"), QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(presets_, &QPushButton::clicked, model_, &DeliveryPackModel::resetVersions);
  export_ = bar->addButton(QStringLiteral("dp_export"), QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(export_, &QPushButton::clicked, model_, &DeliveryPackModel::exportPack);
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, model_, &DeliveryPackModel::saveReport);
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, model_, &DeliveryPackModel::clear);
}

// The single path from model to widgets. It runs on every change, progress included, so it must be
// repeatable and must not disturb a field in use.
void DeliveryPackView::refresh() {
  const DeliveryPackModel& m = *model_;
  const bool loaded = !m.stems().empty();
  counts_->setVisible(loaded);
  counts_->setText(talvenLocalizedFormat(QStringLiteral("dp_counts"),
                                         {int(m.stems().size()), m.enabledVersionCount()}));
  setTextColour(counts_, themeColor(QStringLiteral("accent")));
  dropZone_->setVisible(!loaded);
  content_->setVisible(loaded);
  // An empty pack has no vocal stem either, but the warning sits inside content_, which is hidden
  // then.
  noVocal_->setVisible(m.vocalStemCount() == 0);
  fillChips();
  fillVersions();
  fillResults();
  jobBar_->setJob(m.busy(), m.prog(), QString());
  // A focused field is left alone, as setting its text would move the cursor during typing. An
  // equal text is not set again.
  if (!baseName_->hasFocus() && baseName_->text() != m.baseName()) baseName_->setText(m.baseName());
  {
    const QSignalBlocker quiet(bits_);
    // findData gives -1 for a depth that is not in the list; max turns that into entry 0, "16".
    bits_->setCurrentIndex(std::max(0, bits_->findData(m.bits())));
  }
  presets_->setEnabled(loaded);
  export_->setEnabled(m.canExport());
  // The report depends on results and not on loaded stems, unlike the presets and clear buttons.
  json_->setEnabled(!m.results().empty());
  clear_->setEnabled(loaded);
}

void DeliveryPackView::fillChips() {
  std::vector<std::pair<QUuid, bool>> shown;
  // The id and the vocal flag decide whether chips are made anew. Toggling a vocal stem changes
  // one pair and replaces the whole strip, while progress updates leave it untouched.
  for (const TLVDeliveryPackStem& stem : model_->stems()) shown.emplace_back(stem.id, stem.isVocal);
  if (shown == shownChips_) return;
  shownChips_ = shown;
  // The chip clicked may be the one being replaced: the old chips go after the click.
  while (chips_->count() > 1) {
    QWidget* old = chips_->takeAt(0)->widget();
    // Until the event loop deletes it, the old chip is still a child of the row. Hiding it keeps
    // it from being drawn among the new ones.
    old->hide();
    old->deleteLater();
  }
  QWidget* row = chips_->parentWidget();
  for (const TLVDeliveryPackStem& stem : model_->stems()) {
    auto* chip = new DeliveryStemChip(stem, row);
    // The id is captured by value because the stem is a reference into the model's list, which may
    // have changed by the time of the click.
    connect(chip, &QAbstractButton::clicked, model_, [this, id = stem.id] { model_->toggleVocal(id); });
    chips_->insertWidget(chips_->count() - 1, chip);
    // A child created after its parent became visible starts hidden and has to be shown.
    chip->show();
  }
}

// Works in two steps: rows are rebuilt only when the ids or their order change, then every row is
// updated in place. An edit of a tick or suffix thus keeps its row, and with it the focus and the
// cursor.
void DeliveryPackView::fillVersions() {
  const DeliveryPackModel& m = *model_;
  std::vector<QUuid> ids;
  for (const TLVDeliveryPackVersion& v : m.versions()) ids.push_back(v.id);
  // Clearing the list and selecting items would emit itemSelectionChanged and write a passing
  // state into the model's selection. The blocker has to stand before both steps.
  const QSignalBlocker quiet(versions_);
  if (ids != shownVersions_) {
    shownVersions_ = ids;
    versions_->clear();
    for (const TLVDeliveryPackVersion& v : m.versions()) {
      auto* line = new DeliveryVersionRow;
      connect(line, &DeliveryVersionRow::ticked, model_,
              [this, id = v.id](bool enabled) { model_->setVersionEnabled(id, enabled); });
      connect(line, &DeliveryVersionRow::suffixEdited, model_,
              [this, id = v.id](const QString& suffix) { model_->setVersionSuffix(id, suffix); });
      // Giving the list as parent appends the item, so items follow the order of the versions.
      auto* item = new QListWidgetItem(versions_);
      item->setData(kDeliveryIdRole, v.id.toString());
      // The row is filled before it is measured, so the size hint reflects its real fonts and
      // texts.
      line->showVersion(v, m.stems());
      item->setSizeHint(line->sizeHint());
      // The list takes ownership of the row here, and clear() above disposes of it with its item.
      versions_->setItemWidget(item, line);
    }
  }
  for (int i = 0; i < versions_->count(); ++i) {
    auto* line = static_cast<DeliveryVersionRow*>(versions_->itemWidget(versions_->item(i)));
    // Index i is valid in all three lists because the ids were just found equal or the rows
    // rebuilt from them.
    line->showVersion(m.versions()[size_t(i)], m.stems());
    // Without a selected version the condition is false for each row, which clears an old
    // selection.
    versions_->item(i)->setSelected(m.selVersion() && *m.selVersion() == shownVersions_[size_t(i)]);
  }
}

void DeliveryPackView::fillResults() {
  const DeliveryPackModel& m = *model_;
  // Set before the early return, so the box follows the results even when the rows stay as they
  // are.
  resultsBox_->setVisible(!m.results().empty());
  std::vector<QUuid> ids;
  for (const TLVDeliveryPackResult& r : m.results()) ids.push_back(r.id);
  // Ids are enough here: a row with a known id is not redrawn, so a changed result must arrive
  // under a new id to be seen.
  if (ids == shownResults_) return;
  shownResults_ = ids;
  while (resultRows_->count() > 1) delete resultRows_->takeAt(0)->widget();
  // The old rows were deleted at once, unlike the chips: no click on a row leads here, so none of
  // them can be in the middle of its own event.
  QWidget* rows = resultRows_->parentWidget();
  for (const TLVDeliveryPackResult& r : m.results())
    resultRows_->insertWidget(resultRows_->count() - 1, deliveryResultRow(r, rows));
  // The last item is the stretch, which has no widget, so the loop stops before it: three results
  // make four items, and i runs from 0 to 2.
  for (int i = 0; i + 1 < resultRows_->count(); ++i) resultRows_->itemAt(i)->widget()->show();
}
