/*
 * Builds the lift split window and keeps it in step with its model. The widgets are made once, and
 * most are left without text or picture; a single refresh then fills them from the model on every
 * change signal and on restyling. User input goes the other way, straight into the model's
 * methods, and comes back as a change. The view holds no split state of its own beyond a flag for
 * a result alert that is queued but not yet shown. It owns the model, so closing the window ends
 * that too.
 */
#include "lift/lift_split_view.h"

#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "import/adm_import_style.h"
#include "import/import_widgets.h"
#include "inspector/inspector_rows.h"
#include "lift/distribution_store.h"
#include "lift/lift_split_config.h"
#include "lift/lift_symbols.h"
#include "lift/lift_window_look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// 0.11 of 255 is 28.05, hence 28.
const QColor kSplitBackground(28, 28, 28);  // white 0.11
constexpr int kSplitCaption2 = 10;
constexpr int kCallout = 12;
constexpr int kJobBarWidth = 360;
// One choice of the mode control: the tag is the value handed to the model, the key names its
// localized label.
struct SplitSegment {
  const char* tag;
  const char* key;
};
// Shown in this order. The tags must match the texts the split job compares, because it treats an
// unknown one as left/right.
constexpr SplitSegment kModes[] = {{"lr", "lsplit.mode.lr"}, {"ms", "lsplit.mode.ms"}, {"lrms", "lsplit.mode.lrms"}};

// Passes on the widget's own pixel ratio, so the symbol is drawn for the screen the widget is on.
QPixmap symbolFor(const QWidget& widget, const char* symbol, int size, const QColor& colour) {
  return liftSymbol(QString::fromLatin1(symbol), size, colour, widget.devicePixelRatioF());
}

QLabel* heading(const QString& key, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(10, QFont::DemiBold));
  localizeText(*label, key);
  // The colour is worked out again inside the callback, because it depends on the label's current
  // style.
  keepStyled(*label, [label] { setTextColour(label, admstyle::secondary(*label)); });
  return label;
}

}  // namespace

LiftSplitView::LiftSplitView(std::unique_ptr<LiftSplitModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("liftSplit"));
  setMinimumSize(500, 380);
  setLiftWindowColours(*this, kSplitBackground);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addWidget(importDivider(this));
  body_ = new QStackedWidget(this);
  emptyPage_ = buildEmptyState();
  formPage_ = buildForm();
  body_->addWidget(emptyPage_);
  body_->addWidget(formPage_);
  column->addWidget(body_, 1);

  // Connected only after both pages exist: the refresh uses their widgets without checking for
  // null.
  connect(model_.get(), &LiftSplitModel::changed, this, &LiftSplitView::applyModel);
  keepStyled(*this, [this] { applyModel(); });
}

// Makes the pick button for both the header and the empty page, so the two differ only in object
// name and size. The icon is 2 larger than the text: 14 gives 16.
QPushButton* LiftSplitView::pickButton(QWidget* parent, const QString& name, int textSize) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  // In a dialog, Enter would otherwise press this button.
  button->setAutoDefault(false);
  button->setFont(pointFont(textSize));
  localizeText(*button, QStringLiteral("lsplit.pick"));
  const int size = textSize + 2;
  button->setIconSize({size, size});
  // Drawn in the button's text colour, so it has to be made anew when the palette changes.
  keepStyled(*button, [button, size] {
    button->setIcon(QIcon(symbolFor(*button, "square.and.arrow.down", size, button->palette().color(QPalette::ButtonText))));
  });
  connect(button, &QPushButton::clicked, model_.get(), &LiftSplitModel::pickSource);
  return button;
}

QWidget* LiftSplitView::buildHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  pick_ = pickButton(header, QStringLiteral("pick"), admstyle::kCaption);
  row->addWidget(pick_);
  headerName_ = new QLabel(header);
  headerName_->setObjectName(QStringLiteral("sourceName"));
  headerName_->setFont(pointFont(admstyle::kCaption));
  row->addWidget(headerName_);
  jobBar_ = new TALVENJobBar(header);
  jobBar_->setObjectName(QStringLiteral("jobBar"));
  jobBar_->setMaximumWidth(kJobBarWidth);
  // The bar takes the free width up to its limit; the space takes the rest.
  row->addWidget(jobBar_, 1);
  row->addStretch(0);

  apply_ = new QToolButton(header);
  apply_->setObjectName(QStringLiteral("apply"));
  apply_->setAutoRaise(true);
  // A click opens the menu at once; the button has no action of its own, as a split needs a
  // target.
  apply_->setPopupMode(QToolButton::InstantPopup);
  apply_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  localizeText(*apply_, QStringLiteral("lsplit.apply"));
  applyMenu_ = new QMenu(apply_);
  applyMenu_->setObjectName(QStringLiteral("applyMenu"));
  // The targets are string literals, so the pointers captured below stay valid for the life of the
  // program. "new" is the very text the model compares; any other means the current project.
  for (const char* target : {"current", "new"}) {
    const QString key = QStringLiteral("lsplit.apply.") + QLatin1String(target);
    QAction* action = applyMenu_->addAction(QString());
    action->setObjectName(key);
    // The action is added without text and gets it here, in the language in use.
    followLanguage(*applyMenu_, [action, key] { action->setText(talvenLocalized(key)); });
    connect(action, &QAction::triggered, this, [this, target] { model_->runLiftSplit(QLatin1String(target)); });
  }
  apply_->setMenu(applyMenu_);
  row->addWidget(apply_);
  return header;
}

QWidget* LiftSplitView::buildEmptyState() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  // This stretch and the one at the end share the spare height and so centre the content.
  column->addStretch(1);
  emptySymbol_ = new QLabel(page);
  emptySymbol_->setObjectName(QStringLiteral("emptySymbol"));
  // Matches the symbol size of 44 used in the refresh; change both together.
  emptySymbol_->setFixedSize(44, 44);
  column->addWidget(emptySymbol_, 0, Qt::AlignHCenter);
  auto* text = new QLabel(page);
  text->setObjectName(QStringLiteral("empty"));
  text->setFont(pointFont(admstyle::kHeadline, QFont::DemiBold));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  localizeText(*text, QStringLiteral("lsplit.empty"));
  keepStyled(*text, [this, text] { setTextColour(text, admstyle::secondary(*this)); });
  column->addWidget(text);
  column->addWidget(pickButton(page, QStringLiteral("pickLarge"), 14), 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

QWidget* LiftSplitView::buildForm() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  auto* previewRow = new QHBoxLayout;
  previewRow->setSpacing(8);
  preview_ = new QToolButton(page);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setAutoRaise(true);
  preview_->setIconSize({24, 24});
  localizeToolTip(*preview_, QStringLiteral("lsplit.preview"));
  connect(preview_, &QToolButton::clicked, model_.get(), &LiftSplitModel::previewSource);
  formName_ = new QLabel(page);
  formName_->setObjectName(QStringLiteral("formName"));
  formName_->setFont(pointFont(kCallout));
  previewRow->addWidget(preview_);
  previewRow->addWidget(formName_);
  previewRow->addStretch(1);
  column->addLayout(previewRow);

  // A widget rather than a bare layout, so symbol and text can be hidden with one call and then
  // take up no space.
  errorRow_ = new QWidget(page);
  errorRow_->setObjectName(QStringLiteral("errorRow"));
  auto* errorLayout = new QHBoxLayout(errorRow_);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  errorLayout->setSpacing(6);
  errorSymbol_ = new QLabel(errorRow_);
  error_ = new QLabel(errorRow_);
  error_->setObjectName(QStringLiteral("error"));
  error_->setFont(pointFont(admstyle::kCaption));
  error_->setWordWrap(true);
  // Keeps the symbol beside the first line when a long error wraps.
  errorLayout->addWidget(errorSymbol_, 0, Qt::AlignTop);
  errorLayout->addWidget(error_, 1);
  column->addWidget(errorRow_);
  column->addWidget(importDivider(page));

  column->addWidget(heading(QStringLiteral("lsplit.mode"), page));
  std::vector<InspectorChoice> modes;
  // The labels start empty and are filled by the refresh, which also puts them in the current
  // language.
  for (const SplitSegment& mode : kModes) modes.push_back({QString(), QLatin1String(mode.tag)});
  mode_ = new InspectorSegments(std::move(modes), model_->config().mode(),
                                [this](const QString& mode) { model_->setMode(mode); }, page);
  mode_->setObjectName(QStringLiteral("mode"));
  column->addWidget(mode_, 0, Qt::AlignLeft);
  hint_ = new QLabel(page);
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setFont(pointFont(kSplitCaption2));
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  column->addWidget(heading(QStringLiteral("lsplit.dist"), page));
  auto* presetRow = new QHBoxLayout;
  presetRow->setSpacing(8);
  preset_ = new QComboBox(page);
  preset_->setObjectName(QStringLiteral("preset"));
  preset_->setMinimumWidth(200);
  // This signal comes only from a choice by the user, not from an index set in code, so the
  // refresh cannot write back into the model through it.
  connect(preset_, &QComboBox::activated, this, [this](int index) { model_->setPresetName(preset_->itemText(index)); });
  auto* edit = new QToolButton(page);
  edit->setObjectName(QStringLiteral("editDistributions"));
  edit->setAutoRaise(true);
  edit->setIconSize({14, 14});
  localizeToolTip(*edit, QStringLiteral("lsplit.dist.edit"));
  keepStyled(*edit, [edit] {
    edit->setIcon(QIcon(symbolFor(*edit, "slider.horizontal.3", 14, edit->palette().color(QPalette::ButtonText))));
  });
  connect(edit, &QToolButton::clicked, model_.get(), &LiftSplitModel::openDistributionEditor);
  presetRow->addWidget(preset_);
  presetRow->addWidget(edit);
  presetRow->addStretch(1);
  column->addLayout(presetRow);
  column->addStretch(1);
  return page;
}

void LiftSplitView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on every show but leaves a chosen preset alone. With no stored presets the name stays
  // empty, and splitting stays disabled.
  model_->adoptDefaultPreset();
}

// Sets everything from the model rather than just what changed. It runs for each progress report
// as well, so it must be repeatable and must not start work of its own.
void LiftSplitView::applyModel() {
  const QColor secondary = admstyle::secondary(*this);
  const QColor orange = admstyle::colour(ADMColour::orange, *this);
  headerName_->setText(model_->srcName());
  headerName_->setVisible(!model_->srcName().isEmpty());
  setTextColour(headerName_, secondary);
  // An empty text stands for no running job.
  jobBar_->setJob(model_->busy() ? talvenLocalized(QStringLiteral("lsplit.running")) : QString(), model_->progress(), {});
  apply_->setEnabled(model_->canSplit());

  // The form appears for a rejected source too, since that is where its error is shown.
  body_->setCurrentWidget(model_->srcURL().isEmpty() ? emptyPage_ : formPage_);
  emptySymbol_->setPixmap(symbolFor(*emptySymbol_, "square.split.2x1", 44, withOpacity(secondary, 0.5)));
  preview_->setIcon(QIcon(symbolFor(*preview_, "play.circle.fill", 24, themeColor(QStringLiteral("accent")))));
  formName_->setText(model_->srcName());
  errorRow_->setVisible(model_->srcErr().has_value());
  error_->setText(model_->srcErr().value_or(QString()));
  setTextColour(error_, orange);
  errorSymbol_->setPixmap(symbolFor(*errorSymbol_, "exclamationmark.triangle.fill", 12, orange));

  for (const SplitSegment& mode : kModes) mode_->segment(QLatin1String(mode.tag))->setText(talvenLocalized(QLatin1String(mode.key)));
  // Follows the shared mode, which may have been set outside this window.
  mode_->showTag(model_->config().mode());
  hint_->setText(talvenLocalized(model_->modeHint()));
  setTextColour(hint_, secondary);
  {
    // Silences the box for this block only, while its items and index are replaced.
    const QSignalBlocker quiet(preset_);
    const QStringList& available = model_->distributions().available();
    QStringList shown;
    for (int i = 0; i < preset_->count(); ++i) shown << preset_->itemText(i);
    // The list is rebuilt only when it differs, so progress reports leave it alone.
    if (shown != available) {
      preset_->clear();
      preset_->addItems(available);
    }
    // A name that is not in the list gives -1, which leaves the box with nothing selected.
    preset_->setCurrentIndex(preset_->findText(model_->presetName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  // Queued, because this can run inside the model's end-of-job step, which a modal alert would
  // hold up. The flag keeps several changes before the alert from queuing it more than once.
  if (model_->result() && !alertPending_) {
    alertPending_ = true;
    QMetaObject::invokeMethod(this, &LiftSplitView::showResult, Qt::QueuedConnection);
  }
}

void LiftSplitView::showResult() {
  alertPending_ = false;
  // The result may have been dismissed between queuing and this call.
  if (!model_->result()) return;
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::informational;
  alert.message = talvenLocalized(QStringLiteral("lsplit.done.title"));
  alert.informativeText = *model_->result();
  alert.buttons = {talvenLocalized(QStringLiteral("lsplit.ok"))};
  alert.escapeButton = 0;
  talvenDialogs().runAlert(alert);
  // Clears the text once the alert is closed; left in place, the next change would bring up the
  // same alert again.
  model_->dismissResult();
}
