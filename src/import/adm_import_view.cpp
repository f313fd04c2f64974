/*
 * Builds the import window once and from then on copies the model's state into it. The header
 * stays on top while a stack below shows one of three pages: loading, list or empty. Clicks go
 * straight to the model, and its signals come back to three apply functions, for the header, the
 * status and the body. These read the model afresh instead of taking values from the signal, so
 * they may be repeated and run in any order. The widgets they touch must exist before the signals
 * are connected.
 */
#include "import/adm_import_view.h"

#include "app/job_bar.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/adm_import_list.h"
#include "import/adm_import_style.h"
#include "import/import_symbols.h"
#include "import/import_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAnalysisSteps = 1000;  // the analysis bar's resolution

// The icon is a pixmap drawn in the button's present text colour and pixel ratio, so it goes stale
// when either changes; both pick buttons call this again from their styling step.
void setPickLook(QPushButton* button, int symbolSize) {
  button->setIconSize({symbolSize, symbolSize});
  button->setIcon(QIcon(importSymbol(QStringLiteral("square.and.arrow.down"), symbolSize,
                                     button->palette().color(QPalette::ButtonText), button->devicePixelRatioF())));
}

}  // namespace

ADMImportView::ADMImportView(std::unique_ptr<ADMImportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("admImport"));
  setMinimumSize(760, 500);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  buildHeader(header);
  column->addWidget(header);
  column->addWidget(importDivider(this));
  body_ = new QStackedWidget(this);
  loadingPage_ = buildLoadingPage();
  listPage_ = buildListPage();
  emptyPage_ = buildEmptyPage();
  for (QWidget* page : {loadingPage_, listPage_, emptyPage_}) body_->addWidget(page);
  column->addWidget(body_, 1);

  // Return imports, as the default button of the window.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, &ADMImportView::importIfAllowed);
  }

  connect(model_.get(), &ADMImportModel::fileNameChanged, this, &ADMImportView::applyHeader);
  // The number of rows decides both the header's texts and whether the list or the empty page
  // shows.
  connect(model_.get(), &ADMImportModel::rowsReset, this, [this] {
    applyHeader();
    applyBody();
  });
  connect(model_.get(), &ADMImportModel::includedChanged, this, &ADMImportView::applyHeader);
  connect(model_.get(), &ADMImportModel::loadingChanged, this, [this] {
    applyHeader();
    applyBody();
  });
  // The progress is shown by the job bar of the loading page, which applyBody feeds.
  connect(model_.get(), &ADMImportModel::loadProgressChanged, this, &ADMImportView::applyBody);
  connect(model_.get(), &ADMImportModel::importingChanged, this, &ADMImportView::applyHeader);
  connect(model_.get(), &ADMImportModel::statusChanged, this, &ADMImportView::applyStatus);
  // The status symbol and colour depend on whether the analysis runs, not only on the written
  // flag, so statusChanged alone would leave them stale.
  connect(model_.get(), &ADMImportModel::analysisChanged, this, [this] {
    applyHeader();
    applyStatus();
  });
  connect(model_.get(), &ADMImportModel::dismissRequested, this, [this] { window()->close(); });
  // Icons and text colours are worked out from the palette at the moment they are applied, so a
  // restyle has to run all three functions again.
  keepStyled(*this, [this] {
    applyHeader();
    applyStatus();
    applyBody();
  });
}

void ADMImportView::buildHeader(QWidget* header) {
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);

  pick_ = new QPushButton(header);
  pick_->setObjectName(QStringLiteral("pick"));
  // In a dialog, a focused button with auto-default on takes over Return; off, Return stays with
  // the import button.
  pick_->setAutoDefault(false);
  localizeText(*pick_, QStringLiteral("adm.open"));
  connect(pick_, &QPushButton::clicked, model_.get(), &ADMImportModel::pickFile);
  row->addWidget(pick_);

  const auto caption = [header](const char* name) {
    auto* label = new QLabel(header);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(pointFont(admstyle::kCaption));
    return label;
  };
  fileName_ = caption("fileName");
  count_ = caption("count");
  row->addWidget(fileName_);
  row->addWidget(count_);

  analysis_ = new QProgressBar(header);
  analysis_->setObjectName(QStringLiteral("analysisBar"));
  analysis_->setRange(0, kAnalysisSteps);
  analysis_->setTextVisible(false);
  analysis_->setFixedSize(90, 6);
  row->addWidget(analysis_);

  status_ = new QWidget(header);
  status_->setObjectName(QStringLiteral("status"));
  auto* statusRow = new QHBoxLayout(status_);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(4);
  statusSymbol_ = new QLabel(status_);
  statusSymbol_->setObjectName(QStringLiteral("statusSymbol"));
  statusText_ = caption("statusText");
  // caption() makes its label a child of the header. Under status_ it is shown and hidden together
  // with the symbol.
  statusText_->setParent(status_);
  statusRow->addWidget(statusSymbol_);
  statusRow->addWidget(statusText_);
  row->addWidget(status_);
  // Takes the spare width, which keeps the import button at the right edge whichever of the labels
  // before it are hidden.
  row->addStretch(1);

  import_ = new QPushButton(header);
  import_->setObjectName(QStringLiteral("import"));
  import_->setDefault(true);
  connect(import_, &QPushButton::clicked, model_.get(), &ADMImportModel::importIncluded);
  row->addWidget(import_);
}

QWidget* ADMImportView::buildLoadingPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setSpacing(12);
  column->addStretch(1);
  auto* centred = new QHBoxLayout;
  jobBar_ = new TALVENJobBar(page);
  jobBar_->setObjectName(QStringLiteral("jobBar"));
  jobBar_->setFixedWidth(360);
  centred->addStretch(1);
  centred->addWidget(jobBar_);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);
  return page;
}

QWidget* ADMImportView::buildListPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Made before the column header, because the header's right inset is the width of this list's
  // scroll bar. The size hint is used since the bar has no laid-out width yet.
  list_ = new ADMImportList(*model_, page);
  column->addWidget(admColumnHeader(list_->verticalScrollBar()->sizeHint().width(), page));
  column->addWidget(importDivider(page));
  column->addWidget(list_, 1);
  return page;
}

QWidget* ADMImportView::buildEmptyPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setSpacing(14);
  column->addStretch(1);
  auto* symbol = new QLabel(page);
  symbol->setObjectName(QStringLiteral("emptySymbol"));
  auto* title = new QLabel(page);
  title->setFont(pointFont(admstyle::kHeadline, QFont::DemiBold));
  localizeText(*title, QStringLiteral("adm.empty.title"));
  auto* hint = new QLabel(page);
  hint->setFont(pointFont(admstyle::kCaption));
  localizeText(*hint, QStringLiteral("adm.empty.hint"));
  auto* pick = new QPushButton(page);
  pick->setObjectName(QStringLiteral("pickLarge"));
  pick->setAutoDefault(false);
  pick->setFont(pointFont(admstyle::kHeadline));
  pick->setMinimumHeight(32);
  localizeText(*pick, QStringLiteral("adm.open"));
  connect(pick, &QPushButton::clicked, model_.get(), &ADMImportModel::pickFile);
  for (QWidget* widget : std::initializer_list<QWidget*>{symbol, title, hint, pick})
    column->addWidget(widget, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Styled apart from the apply functions: nothing on this page depends on the model's state, only
  // on the palette and the pixel ratio.
  keepStyled(*page, [page, symbol, title, hint, pick] {
    const QColor secondary = admstyle::secondary(*page);
    symbol->setPixmap(importSymbol(QStringLiteral("waveform.and.magnifyingglass"), 44, withOpacity(secondary, 0.5),
                                   page->devicePixelRatioF()));
    setTextColour(title, secondary);
    setTextColour(hint, secondary);
    setPickLook(pick, 18);
  });
  return page;
}

void ADMImportView::applyHeader() {
  const QColor secondary = admstyle::secondary(*this);
  setPickLook(pick_, 14);
  pick_->setEnabled(model_->canPick());
  fileName_->setText(model_->fileName());
  fileName_->setVisible(!model_->fileName().isEmpty());
  setTextColour(fileName_, secondary);
  // Counts the excluded rows too: with 12 rows and 2 left out, this label gets 12 and the import
  // button 10.
  const auto rows = static_cast<qlonglong>(model_->rows().size());
  count_->setText(talvenLocalizedFormat(QStringLiteral("adm.count"), {rows}));
  count_->setVisible(rows > 0);
  setTextColour(count_, secondary);
  analysis_->setVisible(model_->analysisRunning());
  // The bar takes whole steps, so the progress is held to 0 to 1, scaled and rounded: 0.4567 sets
  // 457 of 1000, and 1.2 sets 1000.
  analysis_->setValue(static_cast<int>(std::lround(std::clamp(model_->analysisProgress(), 0.0, 1.0) * kAnalysisSteps)));
  import_->setText(
      talvenLocalizedFormat(QStringLiteral("adm.import.n"), {static_cast<qlonglong>(model_->includedCount())}));
  // Off during a load, during an import and with no row included. importIfAllowed reads this same
  // state, so the keys and the mouse follow one rule.
  import_->setEnabled(model_->canImport());
}

void ADMImportView::applyStatus() {
  // Both must hold: while the analysis runs, the status keeps the neutral symbol and the secondary
  // colour even if the flag is set.
  const bool done = model_->jsonsWritten() && !model_->analysisRunning();
  const QColor colour = done ? admstyle::colour(ADMColour::green, *this) : admstyle::secondary(*this);
  const QString symbol = done ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("square.and.arrow.down");
  // The label itself holds only a pixmap; the property keeps the symbol's name readable on it.
  statusSymbol_->setProperty("symbol", symbol);
  statusSymbol_->setPixmap(importSymbol(symbol, 12, colour, devicePixelRatioF()));
  statusText_->setText(model_->statusText());
  setTextColour(statusText_, colour);
  // The model empties the text when a new load starts, which takes the previous file's status off
  // the header.
  status_->setVisible(!model_->statusText().isEmpty());
}

void ADMImportView::applyBody() {
  // Loading is tested before the rows. The model empties the rows when a load starts, so the empty
  // page would otherwise show throughout it. At the end the new rows arrive while loading is still
  // set, and the page changes once, when the flag drops.
  if (model_->loading()) {
    jobBar_->setJob(talvenLocalized(QStringLiteral("adm.extracting")), model_->loadProgress(), {});
    body_->setCurrentWidget(loadingPage_);
  } else {
    jobBar_->setJob({}, 0, {});
    body_->setCurrentWidget(model_->rows().empty() ? emptyPage_ : listPage_);
  }
}

void ADMImportView::importIfAllowed() {
  // Goes through the button and not the model, so a key press takes the same path as a mouse click
  // and does nothing while the button is disabled.
  if (import_->isEnabled()) import_->click();
}
