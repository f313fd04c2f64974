/*
 * Lays out the club check pane once and afterwards only shows, hides and refills its parts. User
 * actions go to the model; the model's changed signal then leads to refresh(), which reads the
 * whole state back from the model, so no widget's state counts as the truth. The band and finding
 * rows are the exception to the fixed layout: fillRows() replaces them when the result's ids
 * differ from those last drawn. A change of theme or language clears that memory first, which
 * forces new rows.
 */
#include "tools/checks/club_check_view.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/checks/club_check_model.h"
#include "tools/checks/club_check_rows.h"
#include "tools/checks/club_check_rules.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_verdict_badge.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kClubLengthWidth = 210;
constexpr int kClubCrossoverWidth = 90;
constexpr int kClubFindingsMinHeight = 80;
constexpr int kClubFindingsMaxHeight = 130;
constexpr int kClubSlotHeight = 34;
constexpr int kClubSlotLines = 2;

// A section's title: the key upper-cased, 10 pt semibold monospaced, letter spacing 1, "textDim".
QLabel* clubSectionTitle(const QString& key, QWidget* parent) {
  auto* title = new QLabel(parent);
  title->setObjectName(key);
  title->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  // The text and colour are set only in this callback, so the title has a single place that
  // follows both language and theme.
  keepStyled(*title, [title, key] {
    title->setText(talvenLocalized(key).toUpper());
    setTextColour(title, themeColor(QStringLiteral("textDim")));
  });
  return title;
}

QVBoxLayout* clubColumn(QWidget* box, int spacing) {
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// Taking an item out of a layout hands it to the caller, and a layout item does not own its
// widget, so both are deleted here. The loop ends when takeAt() returns null, at once for an empty
// layout.
void clearClubRows(QVBoxLayout& rows) {
  while (QLayoutItem* item = rows.takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

// The order of the addWidget() and build calls is the order on screen from top to bottom. Each
// part must exist before the first refresh(), which uses them all without checking for null.
ClubCheckView::ClubCheckView(ClubCheckModel& model, QWidget* parent)
    : ToolFilePane(QStringLiteral("club"), QStringLiteral("club"), {.eachDropped = true, .pickMessage = false},
                   model.player(), parent),
      model_(&model) {
  QVBoxLayout* parts = column().parts();
  auto* header = new ToolPaneHeader(QStringLiteral("club_title"), QStringLiteral("club_sub"), &column());
  badge_ = new ToolVerdictBadge(header);
  header->trailing()->addWidget(badge_, 0, Qt::AlignTop);
  parts->addWidget(header);

  dropZone_ = makeDropZone(QStringLiteral("hifispeaker.2.fill"));
  parts->addWidget(dropZone_, 1);
  parts->addWidget(buildErrorRow());
  parts->addWidget(buildResults());
  // An empty widget with the same stretch as the drop zone. It takes up the spare height once a
  // file has replaced the zone, so the other parts are not pulled apart.
  filler_ = new QWidget(&column());
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  parts->addWidget(filler_, 1);
  status_ = new ToolStatusLine(true, &column());
  parts->addWidget(status_);
  buildBar();

  connect(model_, &ClubCheckModel::changed, this, [this] { refresh(); });
  // Rows are drawn for the theme and language of the moment.
  keepStyled(*this, [this] {
    // The ids stay the same when only the theme or language changes, so without this fillRows()
    // would return early and leave the old colours and texts.
    rowsShown_.clear();
    refresh();
  });
}

// Built once and hidden or shown by refresh(), which also puts the model's error text into
// errorText_.
QWidget* ClubCheckView::buildErrorRow() {
  errorRow_ = new ToolCard(toolRole(QStringLiteral("surface")), {}, &column());
  errorRow_->setObjectName(QStringLiteral("errorRow"));
  errorRow_->setRadius(6);
  auto* row = new QHBoxLayout(errorRow_);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("xmark.octagon.fill"), 12,
                                     [] { return severityColor(QStringLiteral("fail")); }, errorRow_));
  errorText_ = new QLabel(errorRow_);
  errorText_->setObjectName(QStringLiteral("errorText"));
  errorText_->setFont(pointFont(11));
  errorText_->setWordWrap(true);
  keepStyled(*errorText_, [this] { setTextColour(errorText_, themeColor(QStringLiteral("textPrimary"))); });
  row->addWidget(errorText_, 1);
  return errorRow_;
}

QWidget* ClubCheckView::buildResults() {
  results_ = new QWidget(&column());
  results_->setObjectName(QStringLiteral("results"));
  QVBoxLayout* column = clubColumn(results_, 12);
  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(8);
  // The cards stand in the order of clubCards and share the width equally through stretch 1. They
  // are kept in cards_ so that refresh() can hand each one the new result.
  for (const ClubCard card : clubCards) {
    cards_.push_back(new ClubMetricCard(card, results_));
    metrics->addWidget(cards_.back(), 1);
  }
  column->addLayout(metrics);
  column->addWidget(buildBands());
  column->addWidget(buildFindings());
  column->addWidget(buildListening());
  return results_;
}

QWidget* ClubCheckView::buildBands() {
  auto* bands = new QWidget(results_);
  bands->setObjectName(QStringLiteral("bands"));
  QVBoxLayout* column = clubColumn(bands, 3);
  column->addWidget(clubSectionTitle(QStringLiteral("club_bands"), bands));
  // The rows have a layout of their own, so emptying it in fillRows() leaves the section title
  // above in place.
  bandRows_ = new QVBoxLayout;
  bandRows_->setSpacing(3);
  column->addLayout(bandRows_);
  return bands;
}

QWidget* ClubCheckView::buildFindings() {
  auto* box = new QWidget(results_);
  QVBoxLayout* column = clubColumn(box, 0);
  QLabel* title = clubSectionTitle(QStringLiteral("club_findings"), box);
  title->setContentsMargins(0, 3, 0, 3);
  column->addWidget(title);
  findings_ = new QScrollArea(box);
  findings_->setObjectName(QStringLiteral("findings"));
  findings_->setFrameShape(QFrame::NoFrame);
  findings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  findings_->setWidgetResizable(true);
  findings_->setMinimumHeight(kClubFindingsMinHeight);
  findings_->setMaximumHeight(kClubFindingsMaxHeight);
  // Created without a parent because setWidget() below makes the scroll area its owner. Its layout
  // has to be in place before that call, or the content would not show.
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  findingRows_ = clubColumn(content, 3);
  // The content is stretched to the viewport's height, so a few short rows would spread out if
  // they were not held at the top.
  findingRows_->setAlignment(Qt::AlignTop);
  findings_->setWidget(content);
  keepStyled(*findings_, [this, content] {
    findings_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches the content's background fill on, so it has to be switched
    // off again after that call; the earlier setting alone would not last.
    content->setAutoFillBackground(false);
  });
  column->addWidget(findings_);
  return box;
}

QWidget* ClubCheckView::buildListening() {
  ABListenLook look;
  look.slotPoints = 10;
  look.waitingKey = QStringLiteral("club_preparing");
  look.titleKey = QStringLiteral("club_listen");
  look.slotHeight = kClubSlotHeight;
  look.slotLines = kClubSlotLines;
  listen_ = new ABListenPanel(model_->player(), *this, look, {}, results_);
  QLabel* monoAt = new QLabel(listen_);
  monoAt->setObjectName(QStringLiteral("club_mono_at"));
  monoAt->setFont(pointFont(10));
  crossover_ = new QComboBox(listen_);
  crossover_->setObjectName(QStringLiteral("crossover"));
  crossover_->setFont(pointFont(10));
  crossover_->setFixedWidth(kClubCrossoverWidth);
  // Each entry carries its frequency as item data, so a choice is read back as the number and
  // never parsed from the label.
  for (const double hz : clubMenuCrossovers) crossover_->addItem(qs(clubCrossoverLabel(hz)), hz);
  // activated is sent only for a choice by the user, so setting the index in refresh() does not
  // come back to the model as a new crossover.
  connect(crossover_, &QComboBox::activated, this,
          [this](int index) { model_->setMonoHz(crossover_->itemData(index).toDouble()); });
  listen_->addTitleItem(monoAt, true);
  listen_->addTitleItem(crossover_, true);
  keepStyled(*monoAt, [monoAt] {
    monoAt->setText(talvenLocalized(QStringLiteral("club_mono_at")));
    setTextColour(monoAt, themeColor(QStringLiteral("textDim")));
  });
  return listen_;
}

void ClubCheckView::buildBar() {
  auto* bar = new ToolBottomBar(*this, &column());
  auto* length = new QWidget(bar);
  length->setFixedWidth(kClubLengthWidth);
  auto* lengthLine = new QHBoxLayout(length);
  lengthLine->setContentsMargins(0, 0, 0, 0);
  lengthLine->setSpacing(6);
  auto* lengthTitle = new QLabel(length);
  lengthTitle->setObjectName(QStringLiteral("cc_length"));
  lengthTitle->setFont(pointFont(11));
  lengthLine->addWidget(lengthTitle);
  length_ = new QComboBox(length);
  length_->setObjectName(QStringLiteral("lengthPicker"));
  length_->setFont(pointFont(11));
  // The entries start without text and hold the seconds as data; the styling callback below names
  // them in the current language.
  for (const double seconds : clubLengths) length_->addItem(QString(), seconds);
  connect(length_, &QComboBox::activated, this,
          [this](int index) { model_->setMaxSeconds(length_->itemData(index).toDouble()); });
  lengthLine->addWidget(length_, 1);
  bar->leading()->addWidget(length);
  // Has to come before the styling callback, which colours warning_ as well.
  warning_ = bar->addWarning();
  keepStyled(*length, [this, lengthTitle] {
    lengthTitle->setText(talvenLocalized(QStringLiteral("cc_length")));
    setTextColour(lengthTitle, themeColor(QStringLiteral("textPrimary")));
    // Texts are matched by position, so clubLengthKeys must keep the order and length of
    // clubLengths.
    for (size_t i = 0; i < clubLengthKeys.size(); ++i)
      length_->setItemText(int(i), talvenLocalized(QLatin1String(clubLengthKeys[i])));
    setTextColour(warning_, severityColor(QStringLiteral("warn")));
  });

  QPushButton* pick = bar->addButton(QStringLiteral("club_pick"));
  pick->setObjectName(QStringLiteral("pickSource"));
  connect(pick, &QPushButton::clicked, this, [this] { pickSource(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->runCheck(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { model_->saveReport(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clearAll(); });
  column().parts()->addWidget(bar);
}

void ClubCheckView::takeSource(const QUrl& url) { model_->acceptSource(url); }

// Safe to repeat at any time: it derives everything from the model and changes nothing there.
// Without a file the drop zone shows; with one, the error row if the result holds an error,
// otherwise the results once the model has some to show.
void ClubCheckView::refresh() {
  const ClubCheckModel& m = *model_;
  const TLVClubResult& res = m.res();
  const bool file = !m.url().isEmpty();
  // An error counts only while a file is set, so text left in the result cannot bring up the row
  // beside the drop zone.
  const bool failed = file && !res.err.empty();
  const bool shown = m.resultShown();
  badge_->setVisible(shown);
  if (shown) badge_->showVerdict(qs(res.verdict()), clubVerdictText(res));
  dropZone_->setVisible(!file);
  errorRow_->setVisible(failed);
  errorText_->setText(qs(res.err));
  results_->setVisible(file && !failed && shown);
  // The parts keep to the top; the room below them stays free.
  filler_->setVisible(file);
  for (ClubMetricCard* card : cards_) card->showResult(res);
  fillRows();
  {
    // The box's signals stay silent while the model's value is put in, so that showing a state is
    // not taken for a change.
    const QSignalBlocker quiet(crossover_);
    const auto at = std::ranges::find(clubMenuCrossovers, m.monoHz());
    // A recommended crossover the menu does not list shows as the menu's text.
    crossover_->setPlaceholderText(qs(clubCrossoverLabel(m.monoHz())));
    // 100 Hz gives index 2. A value outside the list, such as 90, gives -1, which clears the
    // selection and lets the placeholder "90 Hz" show.
    crossover_->setCurrentIndex(at == clubMenuCrossovers.end() ? -1 : int(at - clubMenuCrossovers.begin()));
  }
  status_->showJob(m.busy(), m.prog());
  {
    const QSignalBlocker quiet(length_);
    const auto at = std::ranges::find(clubLengths, m.maxSeconds());
    // A length outside the list falls back to index 1, the 60 s entry; 0, the whole file, is
    // listed itself at index 2.
    length_->setCurrentIndex(at == clubLengths.end() ? 1 : int(at - clubLengths.begin()));
  }
  warning_->setVisible(!m.warning().isEmpty());
  warning_->setText(m.warning());
  run_->setEnabled(m.canRun());
  json_->setEnabled(shown);
  clear_->setEnabled(file);
}

// Compares ids, not contents: the bands' ids first, then the findings', in order. A result with
// changed values must therefore carry new ids, or the old rows stay.
void ClubCheckView::fillRows() {
  const TLVClubResult& res = model_->res();
  std::vector<QUuid> ids;
  for (const TLVClubBand& band : res.bands) ids.push_back(band.id);
  for (const TLVDocFinding& finding : res.findings) ids.push_back(finding.id);
  // refresh() runs at every change of the model, and this spares the rows from being deleted and
  // rebuilt when the result is still the same.
  if (ids == rowsShown_) return;
  rowsShown_ = std::move(ids);
  clearClubRows(*bandRows_);
  for (const TLVClubBand& band : res.bands) bandRows_->addWidget(clubBandRow(band, results_));
  clearClubRows(*findingRows_);
  // The rows' parent is the scrolled content, not the scroll area itself, so they move with it.
  for (const TLVDocFinding& finding : res.findings) findingRows_->addWidget(clubFindingRow(finding, findings_->widget()));
}
