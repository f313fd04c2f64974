/*
 * Builds the comparison pane once, in the constructor, and from then on brings it up to date from
 * the model through a single function, refresh. What the user does goes to the model; its changed
 * signal, or a restyle, leads back to refresh. Fixed widgets are updated in place there, while
 * chips, metric cards and advice rows are thrown away and made again once chipsShown_ or
 * resultsShown_ no longer match. The pane keeps only a pointer to the model and stops its player
 * when destroyed, so the model has to outlive the pane.
 */
#include "tools/reference/reference_view.h"

#include "analysis/ab_player.h"
#include "analysis/codec_preset.h"
#include "analysis/folder_files.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "mainwindow/fill.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/pick_audio_file.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/reference_charts.h"
#include "tools/reference/reference_chips.h"
#include "tools/reference/reference_model.h"
#include "tools/reference/reference_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// The most room the "versus" text may take in the header; refresh makes the label narrower for
// shorter texts.
constexpr int kVersusWidth = 340;
constexpr int kCodecMenuWidth = 210;

// The row of chips that takes dropped references.
class RefFileRow : public QWidget {
 public:
  // take is called without a check in dropEvent, so it must hold a function.
  RefFileRow(std::function<void(QList<QUrl>)> take, QWidget* parent) : QWidget(parent), take_(std::move(take)) {
    setObjectName(QStringLiteral("fileRow"));
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Qt sends a drop only to a widget that accepted the drag, so data without URLs never reaches
    // dropEvent. An accepted drag also stays with this row instead of passing up to the pane,
    // whose own handler would take the file as the own master.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    event->acceptProposedAction();
    // The list is handed on as it comes, even if droppedFileURLs leaves nothing in it.
    take_(droppedFileURLs(*event->mimeData()));
  }

 private:
  std::function<void(QList<QUrl>)> take_;
};

// Empties a row or column built anew; its widgets go later, since one of them
// may be the chip whose click is being handled.
void clearLayout(QLayout& layout) {
  // takeAt hands the item over to the caller, so it is deleted here; that does not delete the
  // widget it refers to. A stretch has no widget and only loses its item.
  while (QLayoutItem* item = layout.takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Until the event loop deletes it, the old widget is still a child of the row. Hiding it
      // keeps it from showing beside its successor, and clearing its name keeps a search by object
      // name from finding it instead of the new one.
      widget->hide();
      widget->setObjectName(QString());
      widget->deleteLater();
    }
    delete item;
  }
}

// Plain text is set because these labels show track names and other outside strings, which Qt
// could otherwise take for rich text and render as markup.
QLabel* plainTextLabel(const QString& name, const QFont& shownIn, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(shownIn);
  return label;
}

}  // namespace

ReferenceView::ReferenceView(ReferenceModel& model, QWidget* parent) : ToolPane(parent), model_(&model) {
  setObjectName(QStringLiteral("referencePane"));
  // The pane is only the frame of its scroll view, which fills it.
  QVBoxLayout* frame = parts();
  frame->setContentsMargins(0, 0, 0, 0);
  // Clears the alignment of the layout, so that the scroll area is stretched over the whole pane
  // instead of being placed at its preferred size.
  frame->setAlignment({});
  // Outside the file row a drop only chooses the own master, and only while there is none.
  acceptDrops(ToolDrops{}, [this](std::vector<std::string> files) {
    // Once an own master is chosen the drop is ignored here, so a file that misses the chip row
    // cannot replace it. front() needs at least one file in the list.
    if (model_->mineURL().isEmpty()) model_->setMine(QUrl::fromLocalFile(QString::fromStdString(files.front())));
  });
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The column takes the width of the viewport and grows only in height. With the horizontal bar
  // switched off, anything wider than the viewport would be cut off with no way to scroll to it.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frame->addWidget(scroll);
  // Made without a parent, since setWidget makes the scroll area its owner. The sections built
  // below likewise get their parent when they are added to the column's layout.
  auto* column = new ToolPane;
  scroll->setWidget(column);
  QVBoxLayout* columnParts = column->parts();

  auto* header = new ToolPaneHeader(QStringLiteral("rf_title"), QStringLiteral("rf_sub"), column);
  versus_ = plainTextLabel(QStringLiteral("rf_vs"), monospacedFont(10), header);
  versus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->trailing()->addWidget(versus_, 0, Qt::AlignTop);
  columnParts->addWidget(header);
  dropZone_ = new ToolDropZone(QStringLiteral("chart.bar.xaxis"), QStringLiteral("rf_drop"),
                               QStringLiteral("rf_drop_hint"), QStringLiteral("rf_pick_mine"), [this] { pickMine(); },
                               column);
  dropZone_->setMinimumHeight(320);
  columnParts->addWidget(dropZone_);
  columnParts->addWidget(fileRow());
  columnParts->addWidget(settingsRow());
  columnParts->addWidget(results());
  status_ = new ToolStatusLine(true, column);
  columnParts->addWidget(status_);
  columnParts->addWidget(actionBar());

  // Connected only after every section exists: refresh uses the widget pointers without null
  // checks, so a call before actionBar() had set the buttons would crash. The same holds for the
  // style callback below.
  connect(model_, &ReferenceModel::changed, this, [this] { refresh(false); });
  keepStyled(*this, [this, scroll, column] {
    fillWith(*scroll->viewport(), themeColor(QStringLiteral("base")));
    fillWith(*column, themeColor(QStringLiteral("base")));
    // A full restyle is needed because chips, cards and advice take their translated texts and
    // colours when they are made; updating the fixed widgets alone would leave them in the old
    // language or theme.
    refresh(true);
  });
}

// This runs before QWidget's destructor deletes the children, so the listening panel still exists
// while the player stops.
ReferenceView::~ReferenceView() { model_->player().stop(); }

QWidget* ReferenceView::fileRow() {
  files_ = new RefFileRow([this](QList<QUrl> urls) { model_->addReferences(urls, false); }, nullptr);
  chips_ = new QHBoxLayout(files_);
  chips_->setContentsMargins(0, 0, 0, 0);
  chips_->setSpacing(6);
  return files_;
}

QWidget* ReferenceView::settingsRow() {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")));
  card->setObjectName(QStringLiteral("settingsRow"));
  settings_ = card;
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(12);
  auto* platform = new QVBoxLayout;
  platform->setSpacing(3);
  platform->addWidget(toolLabel(QStringLiteral("rf_platform"), card));
  codec_ = new QComboBox(card);
  codec_->setObjectName(QStringLiteral("codecMenu"));
  codec_->setFixedWidth(kCodecMenuWidth);
  // The first entry carries an empty id, which stands for no preset. The ids are kept as item
  // data, so that a choice can be passed to the model whatever the visible text says.
  codec_->addItem(talvenLocalized(QStringLiteral("rf_originals")), QString());
  for (const TLVCodecPreset& preset : codecPresets())
    codec_->addItem(QString::fromStdString(preset.name), QString::fromStdString(preset.id));
  // activated is sent only when the user picks an entry, not by setCurrentIndex. That lets refresh
  // set the menu from the model without writing the choice back; currentIndexChanged would do so.
  connect(codec_, &QComboBox::activated, this,
          [this](int index) { model_->setCodecID(codec_->itemData(index).toString().toStdString()); });
  platform->addWidget(codec_);
  row->addLayout(platform);
  normalise_ = new QCheckBox(card);
  normalise_->setObjectName(QStringLiteral("rf_normalise"));
  normalise_->setFont(pointFont(11));
  // Unlike activated above, toggled is also sent when the program changes the box, which is why
  // refresh blocks its signals.
  connect(normalise_, &QCheckBox::toggled, this, [this](bool on) { model_->setNormalise(on); });
  row->addWidget(normalise_);
  hint_ = plainTextLabel(QStringLiteral("rf_hint"), pointFont(10), card);
  hint_->setWordWrap(true);
  row->addWidget(hint_, 1);
  followLanguage(*card, [this] {
    // Only entry 0 is translated; the others keep the preset names. It must therefore stay first,
    // which refresh relies on too when it falls back to index 0.
    codec_->setItemText(0, talvenLocalized(QStringLiteral("rf_originals")));
    normalise_->setText(talvenLocalized(QStringLiteral("rf_normalise")));
  });
  return card;
}

QWidget* ReferenceView::results() {
  results_ = new QWidget;
  results_->setObjectName(QStringLiteral("results"));
  auto* blocks = new QVBoxLayout(results_);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(12);

  auto* spectrum = new QVBoxLayout;
  spectrum->setSpacing(3);
  auto* title =
      plainTextLabel(QStringLiteral("rf_spectrum"), letterSpaced(monospacedFont(10, QFont::DemiBold), 1), results_);
  spectrum->addWidget(title);
  spectrum_ = new RefSpectrumChart(results_);
  spectrum->addWidget(spectrum_);
  differences_ = new RefDifferenceChart(results_);
  spectrum->addWidget(differences_);
  // Drawn by a separate widget below both charts, so the labels have to use the same band
  // positions as the charts to stay under their bars.
  spectrum->addWidget(refBandLabelRow(results_));
  blocks->addLayout(spectrum);

  metrics_ = new QWidget(results_);
  metrics_->setObjectName(QStringLiteral("metricsRow"));
  cards_ = new QHBoxLayout(metrics_);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(8);
  blocks->addWidget(metrics_);

  adviceList_ = new QWidget(results_);
  adviceList_->setObjectName(QStringLiteral("adviceList"));
  advice_ = new QVBoxLayout(adviceList_);
  advice_->setContentsMargins(0, 0, 0, 0);
  advice_->setSpacing(4);
  blocks->addWidget(adviceList_);

  // The panel plays through the model's own player, the same one that hideEvent and the destructor
  // stop. The callback lets the model get its files ready when the panel asks for it.
  listen_ = new ABListenPanel(model_->player(), *this, {10, 7, QString(), {}}, [this] { model_->prepareListening(); }, results_);
  blocks->addWidget(listen_);
  // This title is not kept as a member and refresh never touches it, so it looks after its own
  // text and colour.
  keepStyled(*results_, [title] {
    title->setText(talvenLocalized(QStringLiteral("rf_spectrum")).toUpper());
    setTextColour(title, themeColor(QStringLiteral("textDim")));
  });
  return results_;
}

QWidget* ReferenceView::actionBar() {
  auto* bar = new ToolBottomBar(*this);
  warning_ = bar->addWarning();
  connect(bar->addButton(QStringLiteral("rf_pick_mine")), &QPushButton::clicked, this, [this] { pickMine(); });
  connect(bar->addButton(QStringLiteral("rf_add_ref")), &QPushButton::clicked, this, [this] { addReferences(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clearComparison(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { exportReferenceReport(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->runComparison(); });
  return bar;
}

// Builds the row from left to right: the own chip, one chip for each reference in the model's
// order, the add chip if there is room, and a stretch that keeps them to the left. The handlers
// carry list indices, so the row has to be rebuilt whenever the list or the selection changes;
// refresh compares both.
void ReferenceView::rebuildChips() {
  clearLayout(*chips_);
  const ReferenceModel& model = *model_;
  const QString mineName = QFileInfo(model.mineURL().toLocalFile()).completeBaseName();
  auto* own = new RefFileChip(RefFileChip::Look::own,
                              mineName.isEmpty() ? talvenLocalized(QStringLiteral("rf_pick_mine")) : mineName, files_);
  own->setObjectName(QStringLiteral("mineChip"));
  connect(own, &QAbstractButton::clicked, this, [this] { pickMine(); });
  chips_->addWidget(own);
  for (size_t i = 0; i < model.refURLs().size(); ++i) {
    // Copied per round so that each handler keeps its own position. Object names count from 1:
    // index 0 becomes "refChip1".
    const int index = int(i);
    auto* chip = new RefFileChip(index == model.against() ? RefFileChip::Look::selected : RefFileChip::Look::other,
                                 QFileInfo(model.refURLs()[i].toLocalFile()).completeBaseName(), files_);
    chip->setObjectName(QStringLiteral("refChip%1").arg(index + 1));
    chip->setToolTip(model.refURLs()[i].toLocalFile());
    connect(chip, &QAbstractButton::clicked, this, [this, index] { model_->selectAgainst(index); });
    chip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chip, &QWidget::customContextMenuRequested, this, [this, chip, index](const QPoint& at) {
      // The menu belongs to the pane: a job's progress may rebuild the chips while it is open.
      const QPoint where = chip->mapToGlobal(at);
      QMenu menu(this);
      QAction* remove = menu.addAction(talvenLocalized(QStringLiteral("rf_remove")));
      // exec returns null when the menu is dismissed, which differs from remove, so nothing is
      // removed then.
      if (menu.exec(where) == remove) model_->removeReference(index);
    });
    chips_->addWidget(chip);
  }
  // At the limit the add chip is left out; below it there is exactly one, after the last
  // reference.
  if (model.refURLs().size() < size_t(ReferenceModel::kMostReferences)) {
    auto* add = new RefFileChip(RefFileChip::Look::add, QString(), files_);
    add->setObjectName(QStringLiteral("addChip"));
    add->setToolTip(talvenLocalized(QStringLiteral("rf_add_ref")));
    connect(add, &QAbstractButton::clicked, this, [this] { addReferences(); });
    chips_->addWidget(add);
  }
  chips_->addStretch(1);
}

// The old cards go first, so a missing track or difference leaves the row empty rather than
// showing numbers of an earlier pair.
void ReferenceView::rebuildCards() {
  clearLayout(*cards_);
  const TLVRefTrack* mine = model_->mineTrack();
  const TLVRefTrack* against = model_->againstTrack();
  const std::optional<TLVRefDiff> diff = model_->currentDiff();
  if (!mine || !against || !diff) return;
  // Read once and fixed into the labels; a change of theme reaches them because a restyle builds
  // the cards again.
  const QColor dim = themeColor(QStringLiteral("textDim"));
  int number = 0;
  for (const MetricCard& each : metricCards(*mine, *against, *diff)) {
    auto* card = new ToolCard(toolRole(QStringLiteral("surface")), {}, metrics_);
    card->setRadius(6);
    card->setObjectName(QStringLiteral("metric%1").arg(++number));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(10, 7, 10, 7);
    stack->setSpacing(2);
    const QString title = QString::fromStdString(each.title);
    auto* heading = plainTextLabel(QStringLiteral("title"), letterSpaced(monospacedFont(8, QFont::DemiBold), 1), card);
    // Only keys are looked up. A literal title is shown as it is, apart from the capitals.
    heading->setText((each.titleIsKey ? talvenLocalized(title) : title).toUpper());
    setTextColour(heading, dim);
    stack->addWidget(heading);
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    auto* value = plainTextLabel(QStringLiteral("value"), monospacedFont(13, QFont::Medium), card);
    value->setText(QString::fromStdString(each.value));
    // The verdict is also kept as a property, since the colour alone does not give it back as
    // text.
    value->setProperty("severity", QString::fromStdString(each.severity));
    // An "ok" value has the normal text colour, so that only values beyond their limit stand out.
    setTextColour(value, each.severity == "ok" ? themeColor(QStringLiteral("textPrimary"))
                                               : severityColor(QString::fromStdString(each.severity)));
    line->addWidget(value);
    auto* difference = plainTextLabel(QStringLiteral("difference"), monospacedFont(9), card);
    difference->setText(QString::fromStdString(each.difference));
    setTextColour(difference, dim);
    line->addWidget(difference);
    line->addStretch(1);
    stack->addLayout(line);
    auto* reference = plainTextLabel(QStringLiteral("reference"), monospacedFont(8), card);
    reference->setText(talvenLocalizedFormat(QStringLiteral("rf_ref_is"), {double(each.reference)}));
    setTextColour(reference, withOpacity(dim, 0.7));
    stack->addWidget(reference);
    // The equal stretch factor shares the width of the row evenly among the cards.
    cards_->addWidget(card, 1);
  }
}

// Follows the same pattern as the cards, but hides the whole list when there is no difference, so
// it takes no space in the column.
void ReferenceView::rebuildAdvice() {
  clearLayout(*advice_);
  const std::optional<TLVRefDiff> diff = model_->currentDiff();
  adviceList_->setVisible(diff.has_value());
  if (!diff) return;
  for (const TLVDocFinding& finding : referenceAdvice(*diff)) {
    auto* row = new QWidget(adviceList_);
    row->setObjectName(QString::fromStdString(finding.code));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString severity = QString::fromStdString(finding.severity);
    auto* frame = new QWidget(row);
    // The fixed column makes every text start at the same place, however wide its icon is.
    frame->setFixedWidth(16);
    auto* centred = new QHBoxLayout(frame);
    centred->setContentsMargins(0, 0, 0, 0);
    // severity is captured by value because the colour function can be called long after this
    // round of the loop has ended.
    auto* icon = new ToolSymbolLabel(severityIcon(severity), 10, [severity] { return severityColor(severity); }, frame);
    icon->setObjectName(QStringLiteral("icon"));
    centred->addWidget(icon, 0, Qt::AlignCenter);
    line->addWidget(frame);
    auto* text = plainTextLabel(QStringLiteral("text"), pointFont(11), row);
    text->setText(QString::fromStdString(finding.text));
    setTextColour(text, themeColor(QStringLiteral("textPrimary")));
    line->addWidget(text, 1);
    advice_->addWidget(row);
  }
}

// Can be called at any time and as often as needed: it reads everything from the model and keeps
// nothing but the two records of what was last built.
void ReferenceView::refresh(bool restyle) {
  const ReferenceModel& model = *model_;
  // Two different stages: mine says that a file is chosen, mineTrack that its measurement is
  // there. The first decides between drop zone and file row, the second what the charts and cards
  // can show.
  const bool mine = !model.mineURL().isEmpty();
  const TLVRefTrack* mineTrack = model.mineTrack();
  const TLVRefTrack* against = model.againstTrack();
  versus_->setVisible(mineTrack && against);
  if (mineTrack && against) {
    const QString text = talvenLocalizedFormat(
        QStringLiteral("rf_vs"), {QString::fromStdString(mineTrack->name), QString::fromStdString(against->name)});
    // The extra unit keeps rounding from shortening a text that just fits. A text 200 wide gets a
    // label of 201 and stays whole; one 500 wide gets 340 and loses its middle, so the ends of
    // both names stay readable. The tooltip has the full text.
    const int width = std::min(kVersusWidth, versus_->fontMetrics().horizontalAdvance(text) + 1);
    versus_->setFixedWidth(width);
    versus_->setText(versus_->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    versus_->setToolTip(text);
    setTextColour(versus_, themeColor(QStringLiteral("textDim")));
  }
  dropZone_->setVisible(!mine);
  files_->setVisible(mine);
  settings_->setVisible(mine);
  // One measured track is enough to show the results, so mineTrack or against may still be null
  // below.
  const bool measured = mine && !model.tracks().empty();
  results_->setVisible(measured);
  // Chips, cards and advice are made anew only when what they show changed, so
  // that a job's progress leaves a chip under the mouse alone.
  ChipsShown chips{model.mineURL(), model.refURLs(), model.against()};
  if (restyle || chips != chipsShown_) {
    chipsShown_ = std::move(chips);
    rebuildChips();
  }
  // findData gives -1 for an id that is not in the menu; max turns that into 0, the entry without
  // a preset.
  codec_->setCurrentIndex(std::max(0, codec_->findData(QString::fromStdString(model.codecID()))));
  {
    // Without the blocker, setChecked would send toggled and call setNormalise on the model in the
    // middle of this refresh.
    const QSignalBlocker quiet(normalise_);
    normalise_->setChecked(model.normalise());
  }
  hint_->setText(talvenLocalized(!model.codecID().empty() || model.normalise() ? QStringLiteral("rf_hint_platform")
                                                                                : QStringLiteral("rf_hint_raw")));
  setTextColour(hint_, themeColor(QStringLiteral("textDim")));
  setTextColour(normalise_, themeColor(QStringLiteral("textPrimary")));
  if (measured) {
    // A track that is not there gives an empty list, which replaces the bands of an earlier one
    // instead of leaving them on the chart.
    spectrum_->setBands(mineTrack ? mineTrack->bands : std::vector<float>{},
                        against ? against->bands : std::vector<float>{});
    const std::optional<TLVRefDiff> diff = model.currentDiff();
    differences_->setDifferences(diff ? diff->bands : std::vector<float>{});
    // A missing track counts as a null id, so going from one measured track to two is seen as a
    // change. Cards and advice depend on the pair, hence both are rebuilt together.
    const ResultsShown results{mineTrack ? mineTrack->id : QUuid(), against ? against->id : QUuid()};
    if (restyle || results != resultsShown_) {
      resultsShown_ = results;
      rebuildCards();
      rebuildAdvice();
    }
  }
  status_->showJob(model.busy(), model.prog());
  warning_->setVisible(!model.warning().isEmpty());
  warning_->setText(model.warning());
  setTextColour(warning_, severityColor(QStringLiteral("warn")));
  clear_->setEnabled(mine);
  json_->setEnabled(!model.tracks().empty());
  // A run needs an own master, at least one reference and no job under way; an empty busy text
  // means that none is running.
  run_->setEnabled(mine && !model.refURLs().empty() && model.busy().isEmpty());
}

void ReferenceView::pickMine() {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("rf_pick_mine"));
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  // A cancelled panel or an empty path leaves the present own master alone.
  if (chosen && !chosen->isEmpty()) model_->setMine(QUrl::fromLocalFile(*chosen));
}

void ReferenceView::addReferences() {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("rf_add_ref"));
  panel.nameFilters = {QString::fromStdString(audioNameFilter())};
  const QStringList chosen = talvenDialogs().chooseFilesToOpen(panel);
  if (chosen.isEmpty()) return;
  QList<QUrl> urls;
  for (const QString& path : chosen) urls << QUrl::fromLocalFile(path);
  model_->addReferences(urls, true);
}

void ReferenceView::exportReferenceReport() { model_->saveReport(); }

void ReferenceView::hideEvent(QHideEvent* event) {
  // A spontaneous hide comes from the window system, for instance when the window is minimised,
  // and playback goes on. A hide by the program, such as leaving the pane, stops it.
  if (!event->spontaneous()) model_->player().stop();
  ToolPane::hideEvent(event);
}
