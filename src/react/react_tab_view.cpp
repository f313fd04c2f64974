/*
 * Lays out the reaction editor tab around one shared ReactTabModel: the object column beside the
 * editor pane, with the monitor bar and the presets bar below. Controls write to the model, and
 * its changed() signal leads back to refresh(), which reads the current object anew and picks the
 * page to show. applyTexts() redoes words, symbols and colours and ends in refresh(). A delete
 * question travels from the model through askDelete() and back as an answer. Showing and hiding
 * the tab start and end the model's visit.
 */
#include "react/react_tab_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "project/edit_project.h"
#include "react/react_audition.h"
#include "react/react_monitor_bar.h"
#include "react/react_object_column.h"
#include "react/react_presets_bar.h"
#include "react/react_rehearsal_row.h"
#include "react/react_symbols.h"
#include "react/react_trigger_lists.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QColor tabWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

// A 1-point line in white at 0.08 between the tab's parts.
class Divider : public QWidget {
 public:
  // Only the thickness is fixed; the layout stretches the line along its other direction.
  explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr) : QWidget(parent) {
    if (orientation == Qt::Horizontal)
      setFixedHeight(1);
    else
      setFixedWidth(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), tabWhite(0.08)); }
};

// A part of the tab on one theme role.
class RoleBackground : public QWidget {
 public:
  RoleBackground(QString role, QWidget* parent = nullptr) : QWidget(parent), role_(std::move(role)) {}

 protected:
  // The role is looked up at every paint, so a new theme colour needs no more than a repaint.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), themeColor(role_)); }

 private:
  QString role_;
};

}  // namespace

ReactEmptyHint::ReactEmptyHint(QString symbol, QString textKey, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), textKey_(std::move(textKey)) {
  // The equal stretches at the top and the bottom of this layout keep the symbol and the text
  // centred vertically.
  auto* stack = new QVBoxLayout(this);
  stack->setSpacing(8);
  stack->addStretch(1);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  text_ = new QLabel(this);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  text_->setFont(pointFont(12));
  stack->addWidget(icon_);
  stack->addWidget(text_);
  stack->addStretch(1);
  keepStyled(*this, [this] { applyTexts(); });
}

QString ReactEmptyHint::text() const { return text_->text(); }

void ReactEmptyHint::applyTexts() {
  // The symbol is drawn for the widget's current pixel ratio, so it has to be made again when that
  // ratio or the colour changes.
  icon_->setPixmap(reactSymbol(symbol_, 26, tabWhite(0.18), devicePixelRatioF()));
  text_->setText(talvenLocalized(textKey_));
  setTextColour(text_, tabWhite(0.45));
}

// Parented before any panel exists, so that the model and its signals go first
// when the view is deleted.
ReactTabView::ReactTabView(std::unique_ptr<ReactTabModel> model, QWidget* parent)
    : QWidget(parent), model_(model.release()) {
  // release() has ended the unique_ptr's ownership, so the view must take the model here; from
  // then on Qt's parent and child deletion frees it.
  model_->setParent(this);
  setMinimumSize(760, 520);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* mainRow = new QHBoxLayout;
  mainRow->setSpacing(0);
  objects_ = new ReactObjectColumn(*model_, this);
  mainRow->addWidget(objects_);
  mainRow->addWidget(new Divider(Qt::Vertical, this));
  // The stretch of 1 gives spare width to the editor pane rather than to the object column.
  mainRow->addWidget(buildEditorPane(), 1);
  stack->addLayout(mainRow, 1);
  stack->addWidget(new Divider(Qt::Horizontal, this));
  auto* monitorBack = new RoleBackground(QStringLiteral("surface2"), this);
  auto* monitorStack = new QVBoxLayout(monitorBack);
  monitorStack->setContentsMargins(0, 0, 0, 0);
  monitor_ = new ReactMonitorBar(*model_, monitorBack);
  monitorStack->addWidget(monitor_);
  stack->addWidget(monitorBack);
  stack->addWidget(new Divider(Qt::Horizontal, this));
  auto* presetsBack = new RoleBackground(QStringLiteral("surface"), this);
  auto* presetsStack = new QVBoxLayout(presetsBack);
  presetsStack->setContentsMargins(0, 0, 0, 0);
  presets_ = new ReactPresetsBar(*model_, presetsBack);
  presetsStack->addWidget(presets_);
  stack->addWidget(presetsBack);

  // Connected directly, so the header and pages already match the model when the call that changed
  // it returns.
  connect(model_, &ReactTabModel::changed, this, &ReactTabView::refresh);
  // Queued: the alert opens after the click that asked for it has finished.
  connect(model_, &ReactTabModel::confirmDeleteChanged, this, &ReactTabView::askDelete, Qt::QueuedConnection);
  // Queued, so the texts and the presets bar are redone from the event loop, after the code that
  // switched the language has returned.
  connect(&TALVENPrefs::shared(), &TALVENPrefs::languageChanged, this, &ReactTabView::applyTexts,
          Qt::QueuedConnection);
  keepStyled(*this, [this] { applyTexts(); });
  refresh();
}

// Builds two nested stacks. The outer one, pane_, chooses between the hint for a project without
// objects and the editor; the inner one, body_, sits under the editor's header and chooses between
// the trigger lists and the hint for an object whose reactive switch is off. refresh() sets both.
QWidget* ReactTabView::buildEditorPane() {
  auto* pane = new RoleBackground(QStringLiteral("base"), this);
  pane_ = new QStackedLayout(pane);
  noObjects_ = new ReactEmptyHint(QStringLiteral("tray"), QStringLiteral("react_no_objects"), pane);
  pane_->addWidget(noObjects_);

  editor_ = new QWidget(pane);
  auto* editorStack = new QVBoxLayout(editor_);
  editorStack->setContentsMargins(0, 0, 0, 0);
  editorStack->setSpacing(0);
  auto* header = new RoleBackground(QStringLiteral("surface2"), editor_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 8, 12, 8);
  headerRow->setSpacing(7);
  headerSymbol_ = new QLabel(header);
  name_ = new QLabel(header);
  name_->setFont(pointFont(11, QFont::DemiBold));
  rehearsal_ = new ReactRehearsalRow(model_->audition(), header);
  playbackOffSymbol_ = new QLabel(header);
  playbackOff_ = new QLabel(header);
  playbackOff_->setFont(pointFont(11));
  switchLabel_ = new QLabel(header);
  switchLabel_->setFont(pointFont(11, QFont::Medium));
  switch_ = new QCheckBox(header);
  switch_->setObjectName(QStringLiteral("reactiveSwitch"));
  headerRow->addWidget(headerSymbol_);
  headerRow->addWidget(name_);
  headerRow->addStretch(1);
  headerRow->addWidget(rehearsal_);
  headerRow->addWidget(playbackOffSymbol_);
  headerRow->addWidget(playbackOff_);
  headerRow->addStretch(1);
  headerRow->addWidget(switchLabel_);
  headerRow->addWidget(switch_);
  editorStack->addWidget(header);
  // clicked comes only from the user, not from setChecked(), so refresh() can set the box without
  // writing back to the project. The id is the one refresh() last displayed, so the switch acts on
  // the object whose name stands in the header.
  connect(switch_, &QCheckBox::clicked, this, [this](bool on) { model_->setReactive(shownID_, on); });

  auto* body = new QWidget(editor_);
  body_ = new QStackedLayout(body);
  listsScroll_ = new QScrollArea(body);
  listsScroll_->setFrameShape(QFrame::NoFrame);
  listsScroll_->setWidgetResizable(true);
  listsScroll_->viewport()->setAutoFillBackground(false);
  lists_ = new ReactTriggerLists(*model_);
  // The lists were made without a parent; the scroll area takes ownership of them here.
  listsScroll_->setWidget(lists_);
  body_->addWidget(listsScroll_);
  disabled_ = new ReactEmptyHint(QStringLiteral("bolt.slash"), QStringLiteral("react_disabled"), body);
  body_->addWidget(disabled_);
  editorStack->addWidget(body, 1);
  pane_->addWidget(editor_);
  return pane;
}

bool ReactTabView::showsNoObjects() const { return pane_->currentWidget() == noObjects_; }
// body_ keeps its last page while the outer stack shows the empty hint, so the outer page has to
// be asked first.
bool ReactTabView::showsDisabled() const { return !showsNoObjects() && body_->currentWidget() == disabled_; }
// isHidden() tells whether the row itself was hidden, so the answer holds even while the window is
// not on screen; isVisible() would be false then.
bool ReactTabView::showsRehearsal() const { return !showsNoObjects() && !rehearsal_->isHidden(); }
QString ReactTabView::headerName() const { return name_->text(); }

// Brings the header and both stacks in line with the model. Without an object it stops after the
// outer page: the header and shownID_ keep their old values, but the editor that holds them is out
// of sight.
void ReactTabView::refresh() {
  const EditTrack* current = model_->currentObject();
  if (current == nullptr) {
    pane_->setCurrentWidget(noObjects_);
    return;
  }
  pane_->setCurrentWidget(editor_);
  shownID_ = current->id;
  name_->setText(QString::fromStdString(current->name));
  // The rehearsal row and the playback-off notice share one place in the header, so exactly one of
  // them is shown.
  const bool rehearsed = model_->audition().isActive(current->id);
  rehearsal_->setVisible(rehearsed);
  playbackOff_->setVisible(!rehearsed);
  playbackOffSymbol_->setVisible(!rehearsed);
  if (rehearsed) rehearsal_->refresh();
  switch_->setChecked(current->reactive);
  setTextColour(switchLabel_, current->reactive ? themeColor(QStringLiteral("accent")) : tabWhite(0.4));
  // The cast gives both branches a common type, as a scroll area pointer and a hint pointer do not
  // convert to each other.
  body_->setCurrentWidget(current->reactive ? static_cast<QWidget*>(listsScroll_) : disabled_);
}

// Covers what refresh() leaves alone: the symbols, the translated words and the fixed colours. The
// closing refresh() is needed because the switch label's colour depends on the object's reactive
// flag and is set there.
void ReactTabView::applyTexts() {
  const qreal ratio = devicePixelRatioF();
  headerSymbol_->setPixmap(
      reactSymbol(QStringLiteral("slider.horizontal.3"), 11, themeColor(QStringLiteral("accent")), ratio));
  setTextColour(name_, tabWhite(0.85));
  playbackOffSymbol_->setPixmap(
      reactSymbol(QStringLiteral("pause.circle"), 11, themeColor(QStringLiteral("textDim")), ratio));
  playbackOff_->setText(talvenLocalized(QStringLiteral("react_playback_off")));
  setTextColour(playbackOff_, themeColor(QStringLiteral("textDim")));
  switchLabel_->setText(talvenLocalized(QStringLiteral("react_active")));
  switch_->setToolTip(talvenLocalized(QStringLiteral("react_toggle_hint")));
  noObjects_->applyTexts();
  disabled_->applyTexts();
  monitor_->applyTexts();
  presets_->applyTexts();
  presets_->rebuild();
  objects_->update();
  refresh();
}

// The signal also comes when a question ends, so answering leads to a second queued call, which
// finds no key and returns.
void ReactTabView::askDelete() {
  const std::optional<std::string> key = model_->confirmDelete();
  if (!key) return;
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = talvenLocalized(QStringLiteral("react_delete_title"));
  alert.informativeText =
      talvenLocalizedFormat(QStringLiteral("react_delete_msg"), {QString::fromStdString(*key)});
  alert.buttons = {talvenLocalized(QStringLiteral("react_delete_cancel")),
                   talvenLocalized(QStringLiteral("react_delete_confirm"))};
  // These are positions in the buttons list: 0 cancels, also by Escape, and 1 deletes. Any result
  // other than 1 counts as a refusal, and the model is told either way so that its question ends.
  alert.escapeButton = 0;
  alert.destructiveButton = 1;
  model_->answerDelete(talvenDialogs().runAlert(alert) == 1);
}

namespace {

bool isAddTriggerKey(const QKeyEvent& key) {
  // The keypad flag is masked out before the comparison, which is exact otherwise: Ctrl+N matches,
  // Ctrl+Shift+N does not.
  return key.key() == Qt::Key_N && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

bool ReactTabView::event(QEvent* event) {
  // While the focus is inside the tab, Ctrl+N adds a trigger: the tab claims
  // the key before the menu's New Project sees it.
  if (event->type() == QEvent::ShortcutOverride && isAddTriggerKey(*static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
    // keyPressEvent() instead of a shortcut.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void ReactTabView::keyPressEvent(QKeyEvent* event) {
  if (isAddTriggerKey(*event)) {
    // Without an object, or with its switch off, nothing is added, yet the press is still used up
    // and goes no further.
    if (model_->currentObject() != nullptr && model_->currentObject()->reactive) model_->addTrigger();
    return;
  }
  // The base class ignores keys it does not use, which lets them travel on to the parent widget.
  QWidget::keyPressEvent(event);
}

void ReactTabView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base"))); }

void ReactTabView::showEvent(QShowEvent* event) {
  // A window coming back from the task bar is no new visit.
  if (!event->spontaneous()) {
    // Resets the model and picks the first object, so what was selected or typed on an earlier
    // visit is gone.
    model_->shown();
    // The object list holds the keyboard: the arrows pick, the digits fire the pads.
    objects_->list()->setFocus(Qt::OtherFocusReason);
  }
  QWidget::showEvent(event);
}

void ReactTabView::hideEvent(QHideEvent* event) {
  // The counterpart of showEvent(): minimising the window is spontaneous and leaves a rehearsal
  // running, while switching away from the tab ends it.
  if (!event->spontaneous()) model_->left();
  QWidget::hideEvent(event);
}
