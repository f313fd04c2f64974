/*
 * Keeps the stem import window in step with its model. The constructor builds the widgets once,
 * connects the model's signals and then fills the list. After that clicks go to the model, and its
 * signals lead back to resetRows, refreshRow or applyHeader, which read the current state again
 * instead of keeping a copy. Row views are matched to the model's rows by position alone, so rows_
 * and the layout must stay in the same order.
 */
#include "stems/stem_import_view.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "import/adm_import_style.h"
#include "import/import_widgets.h"
#include "stems/stem_import_row.h"
#include "stems/stem_symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kImportBackground(28, 28, 28);  // white 0.11
const QColor kText(230, 230, 232);
// Progress from 0 to 1 is scaled to this whole-number range, because QProgressBar takes only
// integers.
constexpr int kAnalysisSteps = 1000;   // the analysis bar's resolution

// The symbol is drawn as a picture in the button's present text colour and pixel ratio, so it has
// to be made again when either changes. applyHeader does that on each run.
void setButtonSymbol(QAbstractButton* button, const char* symbol) {
  button->setIconSize({14, 14});
  button->setIcon(QIcon(stemSymbol(QString::fromLatin1(symbol), 14, button->palette().color(QPalette::ButtonText),
                                   button->devicePixelRatioF())));
}

}  // namespace

StemImportView::StemImportView(std::unique_ptr<StemImportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("stemImport"));
  setMinimumSize(1030, 480);
  // The window is dark in every theme: its own grey with light text.
  QPalette background = palette();
  // Both roles are set on the window's own palette, from which child widgets inherit the light
  // text.
  background.setColor(QPalette::Window, kImportBackground);
  background.setColor(QPalette::WindowText, kText);
  setPalette(background);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  // Has to come before the signals are connected and before resetRows, since applyHeader uses the
  // widgets made here without testing them for null.
  buildHeader(header);
  column->addWidget(header);
  column->addWidget(importDivider(this));

  body_ = new QStackedWidget(this);
  emptyPage_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(emptyPage_);
  auto* empty = new QLabel(emptyPage_);
  empty->setObjectName(QStringLiteral("empty"));
  empty->setFont(pointFont(12));
  localizeText(*empty, QStringLiteral("stem.empty"));
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(empty, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  keepStyled(*emptyPage_, [this, empty] { setTextColour(empty, admstyle::secondary(*this)); });

  listPage_ = new QWidget(body_);
  auto* listColumn = new QVBoxLayout(listPage_);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  auto* scroll = new QScrollArea(listPage_);
  scroll->setObjectName(QStringLiteral("rows"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Rows follow the width of the viewport, which is why the horizontal bar can stay off.
  scroll->setWidgetResizable(true);
  // Stays visible even for a short list, so the width left for the rows doesn't jump when rows are
  // added. The column header below is given the width of this bar.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rowsHolder = new QWidget(scroll);
  rowsHolder->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rowsHolder);
  rowsLayout_->setContentsMargins(8, 8, 8, 8);
  rowsLayout_->setSpacing(4);
  // Takes up the free height so that a few rows stay at the top. It must remain the last item,
  // because resetRows inserts new views just before it.
  rowsLayout_->addStretch(1);
  scroll->setWidget(rowsHolder);
  scroll->viewport()->setAutoFillBackground(false);
  listColumn->addWidget(stemColumnHeader(scroll->verticalScrollBar()->sizeHint().width(), listPage_));
  listColumn->addWidget(importDivider(listPage_));
  listColumn->addWidget(scroll, 1);

  body_->addWidget(emptyPage_);
  body_->addWidget(listPage_);
  column->addWidget(body_, 1);

  connect(model_.get(), &StemImportModel::rowsReset, this, &StemImportView::resetRows);
  // A change in one row can alter the number of included stems, so the header is brought up to
  // date as well.
  connect(model_.get(), &StemImportModel::rowChanged, this, [this](int index) {
    refreshRow(index);
    applyHeader();
  });
  connect(model_.get(), &StemImportModel::analysisChanged, this, &StemImportView::applyHeader);
  keepStyled(*this, [this] {
    applyHeader();
    for (size_t i = 0; i < rows_.size(); ++i) refreshRow(static_cast<int>(i));
  });
  // Takes over rows the model may already hold, for which no signal will arrive after the
  // connections above.
  resetRows();
}

// Creates the header's widgets and connects their clicks. Whatever depends on the model, such as
// the count, the progress and the apply text, is left to applyHeader.
void StemImportView::buildHeader(QWidget* header) {
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);

  pick_ = new QPushButton(header);
  pick_->setObjectName(QStringLiteral("pick"));
  // Matters inside a dialog, where an auto-default button could be pressed by the Enter key.
  pick_->setAutoDefault(false);
  localizeText(*pick_, QStringLiteral("stem.import.button"));
  connect(pick_, &QPushButton::clicked, model_.get(), &StemImportModel::pickStems);
  row->addWidget(pick_);

  reload_ = new QPushButton(header);
  reload_->setObjectName(QStringLiteral("reload"));
  reload_->setAutoDefault(false);
  localizeText(*reload_, QStringLiteral("stem.reload.dict"));
  connect(reload_, &QPushButton::clicked, model_.get(), &StemImportModel::reloadDictionary);
  row->addWidget(reload_);

  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("count"));
  count_->setFont(pointFont(11));
  row->addWidget(count_);

  analysis_ = new QProgressBar(header);
  analysis_->setObjectName(QStringLiteral("analysisBar"));
  analysis_->setRange(0, kAnalysisSteps);
  analysis_->setTextVisible(false);
  analysis_->setFixedSize(90, 6);
  row->addWidget(analysis_);
  row->addStretch(1);

  apply_ = new QToolButton(header);
  apply_->setObjectName(QStringLiteral("apply"));
  apply_->setAutoRaise(true);
  // A press opens the menu at once; the button has no action of its own.
  apply_->setPopupMode(QToolButton::InstantPopup);
  apply_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  applyMenu_ = new QMenu(apply_);
  applyMenu_->setObjectName(QStringLiteral("applyMenu"));
  // The lambda below may keep the bare pointer, since string literals live as long as the program.
  // The target "new" gives the key "stem.apply.new", which serves as text key and object name.
  for (const char* target : {"current", "new"}) {
    const QString key = QStringLiteral("stem.apply.") + QLatin1String(target);
    QAction* action = applyMenu_->addAction(QString());
    action->setObjectName(key);
    followLanguage(*applyMenu_, [action, key] { action->setText(talvenLocalized(key)); });
    connect(action, &QAction::triggered, this, [this, target] { runApply(QLatin1String(target)); });
  }
  apply_->setMenu(applyMenu_);
  row->addWidget(apply_);
}

// Can be called at any time after buildHeader and in any order with the row updates, as it derives
// the whole header from the model on each call.
void StemImportView::applyHeader() {
  setButtonSymbol(pick_, "square.and.arrow.down");
  setButtonSymbol(reload_, "arrow.clockwise");
  const auto rows = static_cast<qlonglong>(model_->rows().size());
  count_->setText(talvenLocalizedFormat(QStringLiteral("stem.count"), {rows}));
  count_->setVisible(rows > 0);
  setTextColour(count_, admstyle::secondary(*this));
  const TALVENStemAnalyzer& analyzer = model_->analyzer();
  analysis_->setVisible(analyzer.running());
  // Clamped before scaling so the value stays within the bar's range: 0.2567 becomes 257, and 1.2
  // becomes 1000.
  analysis_->setValue(static_cast<int>(std::lround(std::clamp(analyzer.progress(), 0.0, 1.0) * kAnalysisSteps)));
  const int included = model_->includedCount();
  apply_->setText(talvenLocalizedFormat(QStringLiteral("stem.accept"), {included}));
  // With no included stem there is nothing to apply, so the menu can't be opened.
  apply_->setEnabled(included > 0);
}

void StemImportView::resetRows() {
  const std::vector<TLVStemClass>& rows = model_->rows();
  // Row views are kept and bound anew; only the surplus goes.
  while (rows_.size() > rows.size()) {
    delete rows_.back();
    rows_.pop_back();
  }
  while (rows_.size() < rows.size()) {
    auto* view = new StemImportRow(*model_, rowsLayout_->parentWidget());
    // A window's own style reaches only the widgets it had when it was set.
    if (style() != QApplication::style()) {
      view->setStyle(style());
      for (QWidget* widget : view->findChildren<QWidget*>()) widget->setStyle(style());
    }
    // Before the closing stretch.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, view);
    rows_.push_back(view);
  }
  // Kept views are bound too, because their position may now belong to another stem.
  for (size_t i = 0; i < rows.size(); ++i) rows_[i]->bind(static_cast<int>(i), rows[i]);
  body_->setCurrentWidget(rows.empty() ? emptyPage_ : listPage_);
  applyHeader();
}

void StemImportView::refreshRow(int index) {
  const std::vector<TLVStemClass>& rows = model_->rows();
  // Checked against both lists, since a row signal can arrive while views and model rows differ in
  // number.
  if (index < 0 || index >= static_cast<int>(rows_.size()) || index >= static_cast<int>(rows.size())) return;
  rows_[static_cast<size_t>(index)]->bind(index, rows[static_cast<size_t>(index)]);
}

// The view still belongs to the window. Don't hold on to the pointer, as resetRows deletes surplus
// views when the list shrinks.
StemImportRow* StemImportView::rowView(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<size_t>(index)];
}

void StemImportView::runApply(const QString& target) {
  // The target goes to the model first, before the title and message of the question are read from
  // it.
  model_->requestApply(target);
  TALVENAlert question;
  question.style = TALVENAlert::Style::informational;
  question.message = model_->applyDialogTitle();
  question.informativeText = model_->applyDialogMessage();
  // The order matters: the result of runAlert is passed to the model unchanged, and escapeButton
  // gives the position of cancel, counted from 0.
  question.buttons = {talvenLocalized(QStringLiteral("stem.apply.copy")),
                      talvenLocalized(QStringLiteral("stem.apply.reference")),
                      talvenLocalized(QStringLiteral("stem.apply.cancel"))};
  question.escapeButton = 2;
  model_->answerApplyDialog(talvenDialogs().runAlert(question));
  // Without a result there is nothing to report, and the second alert is left out.
  if (!model_->applyResult()) return;
  TALVENAlert result;
  result.style = TALVENAlert::Style::informational;
  result.message = talvenLocalized(QStringLiteral("stem.apply.done"));
  result.informativeText = *model_->applyResult();
  result.buttons = {talvenLocalized(QStringLiteral("stem.apply.ok"))};
  result.escapeButton = 0;
  talvenDialogs().runAlert(result);
  // Done only after the alert has returned, so the result stays in the model while it is on
  // screen.
  model_->dismissApplyResult();
}
