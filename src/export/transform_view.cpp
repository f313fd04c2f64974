/*
 * Builds the pane's widgets once and afterwards copies the model's state into them. The first show
 * runs build() and then connects the model's changed signal to refresh(). The controls made here
 * call the model, and its signal leads back to refresh(), which sets texts, visibility and the run
 * button's state and runs the option cards' own refreshers. refresh() uses the widgets without
 * null checks, so it must not run before build() has made them. Result rows are replaced when the
 * model's rows differ from the copy in shownRows_.
 */
#include "export/transform_view.h"

#include "app/colors.h"
#include "app/control_symbol.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_controls.h"
#include "export/transform_option_cards.h"
#include "export/transform_result_row.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

using namespace transformstyle;

namespace {

// The results' background: "surface" under a rounded rectangle of radius 8, no border.
class ResultsStack : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, themeColor(QStringLiteral("surface")));
  }
};

QHBoxLayout* hrow(QWidget* parent, int spacing) {
  auto* layout = new QHBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Made without a parent: the caller must add it to a layout, which gives it its owner.
MiddleElidedLabel* rowText(const char* name) {
  auto* label = new MiddleElidedLabel;
  label->setObjectName(QLatin1String(name));
  label->setFont(monospacedFont(kCaption));
  setTextColour(label, secondary());
  return label;
}

}  // namespace

static QString transformText(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

std::vector<std::pair<const char*, const char*>> convertSourceModeSegments() {
  // The second strings are compared literally elsewhere: the pick button tests for "folder",
  // refresh() for "folder" and "single". "stems" has no test of its own and takes the remaining
  // branch, so a new mode would behave like it until it gets one.
  return {{"convh_mode_single", "single"}, {"convh_mode_stems", "stems"}, {"convh_mode_folder", "folder"}};
}

TransformView::TransformView(TransformHubModel& model, QWidget* parent) : QWidget(parent), m_(&model) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TransformView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // run_ doubles as the mark that build() has run. Without this return, a later show would build a
  // second set of widgets and connect the signal twice.
  if (run_) return;  // built at the first show
  build();
  connect(m_, &TransformHubModel::changed, this, &TransformView::refresh);
  refresh();
}

void TransformView::build() {
  // Built into a body shown at once: children added to a widget already on
  // screen would only appear with the next turn of the event loop.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->setAlignment(Qt::AlignTop);

  // Header.
  auto* header = new QWidget;
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(2);
  auto* title = new QLabel(transformText("tf_title").toUpper());
  title->setObjectName(QStringLiteral("title"));
  title->setFont(letterSpaced(monospacedFont(12, QFont::Medium), 2));
  auto* sub = new QLabel(transformText("tf_sub"));
  sub->setFont(pointFont(11));
  headerLayout->addWidget(title);
  headerLayout->addWidget(sub);
  column->addWidget(header);

  // Sources.
  auto* sources = new TransformCard;
  std::vector<InspectorChoice> modes;
  for (const auto& [key, value] : convertSourceModeSegments()) modes.push_back({transformText(key), QLatin1String(value)});
  mode_ = new InspectorSegments(std::move(modes), m_->srcMode(), [this](const QString& mode) {
    // Choosing the current mode again must stop here, since the lines below discard the chosen
    // files and folder.
    if (mode == m_->srcMode()) return;
    m_->setSrcMode(mode);
    m_->setSrcFiles({});
    m_->setSrcFolder(std::nullopt);
  });
  mode_->setObjectName(QStringLiteral("srcMode"));
  sources->layout()->addWidget(mode_);
  auto* sourceRow = new QWidget;
  QHBoxLayout* sourceLayout = hrow(sourceRow, 8);
  pickSource_ = new QPushButton;
  pickSource_->setObjectName(QStringLiteral("pickSource"));
  connect(pickSource_, &QPushButton::clicked, this, [this] {
    // Uses the same "folder" test as the button's text in refresh(), so that the label names the
    // picker that opens.
    if (m_->srcMode() == QLatin1String("folder"))
      m_->pickFolder();
    else
      m_->pickFiles();
  });
  sourceSummary_ = rowText("sourceSummary");
  sourceLayout->addWidget(pickSource_);
  // The label's size policy ignores its text, so the stretch gives it the width the button leaves,
  // however long the text is.
  sourceLayout->addWidget(sourceSummary_, 1);
  sources->layout()->addWidget(sourceRow);
  auto* outRow = new QWidget;
  QHBoxLayout* outLayout = hrow(outRow, 8);
  auto* pickOut = new QPushButton(transformText("convh_pick_out"));
  pickOut->setObjectName(QStringLiteral("pickOut"));
  connect(pickOut, &QPushButton::clicked, this, [this] { m_->pickOutput(); });
  outPath_ = rowText("outPath");
  outLayout->addWidget(pickOut);
  outLayout->addWidget(outPath_, 1);
  sources->layout()->addWidget(outRow);
  column->addWidget(sources);

  // Options.
  for (const auto& make : {makeShapeCard, makeSignalCard, makeGainCard, makeOutputCard}) {
    TransformOptionCard card = make(*m_);
    column->addWidget(card.card);
    // The card's widget now belongs to the layout's parent, while its refresh closure is kept here
    // for refresh() to call in card order.
    refreshers_.push_back(std::move(card.refresh));
  }

  // Run bar.
  auto* runBar = new QWidget;
  QHBoxLayout* runLayout = hrow(runBar, 12);
  run_ = new QPushButton;
  run_->setObjectName(QStringLiteral("run"));
  run_->setFont(pointFont(14, QFont::DemiBold));
  connect(run_, &QPushButton::clicked, this, [this] { m_->start(); });
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setFixedWidth(150);
  // The scale refresh() multiplies the progress by; change both together.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  counts_ = new QLabel;
  counts_->setObjectName(QStringLiteral("counts"));
  counts_->setFont(monospacedFont(kCaption));
  setTextColour(counts_, secondary());
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setFont(pointFont(kCaption, QFont::Bold));
  report_ = new QPushButton(transformText("tf_report"));
  report_->setObjectName(QStringLiteral("report"));
  report_->setFlat(true);
  report_->setCursor(Qt::PointingHandCursor);
  connect(report_, &QPushButton::clicked, this, [this] { m_->writeReport(); });
  for (QWidget* w : std::initializer_list<QWidget*>{run_, progress_, counts_, summary_, report_})
    runLayout->addWidget(w, 0, Qt::AlignVCenter);
  // Hidden widgets take no room, so the summary and report move up beside the run button when
  // progress and counts are hidden. The stretch keeps the parts at the left.
  runLayout->addStretch(1);
  column->addWidget(runBar);

  // Results.
  results_ = new ResultsStack;
  results_->setObjectName(QStringLiteral("results"));
  resultsLayout_ = new QVBoxLayout(results_);
  resultsLayout_->setContentsMargins(0, 0, 0, 0);
  resultsLayout_->setSpacing(0);
  column->addWidget(results_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body);
  body->show();
  // Lays the body out now instead of with a later layout event.
  outer->activate();

  // Comes last because the closure calls refresh(), which needs the widgets made above. title and
  // sub are captured since no member holds them.
  keepStyled(*this, [this, title, sub] {
    setTextColour(title, themeColor(QStringLiteral("textPrimary")));
    setTextColour(sub, themeColor(QStringLiteral("textDim")));
    setTextColour(summary_, themeColor(QStringLiteral("accent2")));
    setTextColour(report_, themeColor(QStringLiteral("accent")));
    styleProminentButton(*run_, themeColor(QStringLiteral("accent")));
    // The run icon is painted in a colour derived from the accent, so a theme change has to draw
    // it again.
    refresh();
  });
}

void TransformView::refresh() {
  const QString mode = m_->srcMode();
  mode_->showTag(mode);
  pickSource_->setText(transformText(mode == QLatin1String("folder")   ? "convh_pick_folder"
                          : mode == QLatin1String("single") ? "convh_pick_file"
                                                            : "convh_pick_files"));
  sourceSummary_->setFullText(m_->sourceText());
  // Without an output folder the line shows a placeholder text instead of a path.
  outPath_->setFullText(m_->outDir().value_or(transformText("convh_out_none")));
  for (const auto& refreshCard : refreshers_) refreshCard();

  const bool dry = m_->o().dryRun;
  const QString symbol = dry ? QStringLiteral("magnifyingglass") : QStringLiteral("wand.and.rays");
  run_->setText(transformText(dry ? "tf_analyze" : "tf_run"));
  run_->setProperty("symbol", symbol);
  // The icon takes the same contrast colour that styleProminentButton() gives the text on the
  // accent.
  run_->setIcon(QIcon(controlSymbol(symbol, 14, contrastTextColor(themeColor(QStringLiteral("accent"))), devicePixelRatioF())));
  run_->setEnabled(m_->canRun());
  progress_->setVisible(m_->running());
  // A progress of 0.25 becomes 250 of the bar's 1000 steps; fractions of a step are cut off.
  progress_->setValue(static_cast<int>(m_->progress() * 1000.0f));
  counts_->setVisible(m_->running());
  counts_->setText(QStringLiteral("%1/%2").arg(m_->doneCount()).arg(m_->totalCount()));
  summary_->setVisible(!m_->summary().isEmpty());
  summary_->setText(m_->summary());
  report_->setVisible(!m_->summary().isEmpty());
  // A change of progress alone leaves the rows standing. Rebuilding them then would delete a
  // reveal button while it is being pressed.
  if (m_->rows() != shownRows_) rebuildResults();
  results_->setVisible(!m_->rows().isEmpty());
}

void TransformView::rebuildResults() {
  // Taken before the widgets are made, so that the next refresh() compares with what is on screen.
  shownRows_ = m_->rows();
  // takeAt() returns null once the layout is empty, which ends the loop. Deleting a layout item
  // does not delete its widget, so both are deleted, the widget first because it is reached
  // through the item.
  while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const TfRow& row : shownRows_) {
    auto* line = new TransformResultRow(row);
    resultsLayout_->addWidget(line);
    line->show();
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget does not paint its Window colour by itself; without this the line would be
    // invisible.
    divider->setAutoFillBackground(true);
    // Registered on the divider, not on the pane: the closure holds a pointer to the divider,
    // which the next rebuild deletes while the pane lives on.
    keepStyled(*divider, [divider] {
      QPalette palette = divider->palette();
      palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
      divider->setPalette(palette);
    });
    resultsLayout_->addWidget(divider);
    divider->show();
  }
  // Places the new rows at once, as build() does for the body.
  resultsLayout_->activate();
}
