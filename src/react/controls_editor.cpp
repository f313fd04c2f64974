/*
 * Lists the project's controls as rows, offers the used triggers that have no control yet, and
 * shows the findings of controlWarnings. The project holds the data: each edit copies its list,
 * changes the copy and hands it back through store. The project's change signals then lead to
 * showControls, which brings rows, menu and findings up to date. Besides the widgets, the editor's
 * own state is the id of the open control and the ids the rows were built for. Lookups go by id
 * and take the first match, so reading and writing meet the same control.
 */
#include "react/controls_editor.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "react/control_checks.h"
#include "react/control_row.h"
#include "react/react_symbols.h"
#include "react/trigger_keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString shortKey(const std::string& key) { return QString::fromStdString(std::string(shortTriggerKey(key))); }

}  // namespace

TALVENControlsEditor::TALVENControlsEditor(EditProject& edit, QWidget* parent) : QWidget(parent), edit_(edit) {
  setObjectName(QStringLiteral("controlsEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  symbol_ = new QLabel(this);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("controlsCount"));
  count_->setFont(monospacedFont(11));
  header->addWidget(symbol_);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(count_);
  column->addLayout(header);

  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("controlsEmpty"));
  empty_->setFont(pointFont(11));
  empty_->setWordWrap(true);
  column->addWidget(empty_);
  rowBox_ = new QWidget(this);
  rowList_ = new QVBoxLayout(rowBox_);
  rowList_->setContentsMargins(0, 0, 0, 0);
  rowList_->setSpacing(6);
  column->addWidget(rowBox_);

  add_ = new QToolButton(this);
  add_->setObjectName(QStringLiteral("controlsAdd"));
  add_->setAutoRaise(true);
  add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // A press opens the menu at once; the button has no action of its own. The style sheet below
  // hides the arrow that Qt would draw for the menu.
  add_->setPopupMode(QToolButton::InstantPopup);
  add_->setFont(pointFont(11));
  add_->setFocusPolicy(Qt::NoFocus);
  add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  menu_ = new QMenu(add_);
  add_->setMenu(menu_);
  column->addWidget(add_, 0, Qt::AlignLeft);
  noneAddable_ = new QLabel(this);
  noneAddable_->setObjectName(QStringLiteral("controlsNoneAddable"));
  noneAddable_->setFont(pointFont(11));
  noneAddable_->setWordWrap(true);
  column->addWidget(noneAddable_);

  findingBox_ = new QWidget(this);
  findingList_ = new QVBoxLayout(findingBox_);
  findingList_->setContentsMargins(0, 0, 0, 0);
  findingList_->setSpacing(4);
  column->addWidget(findingBox_);

  connect(&edit_, &EditProject::controlsChanged, this, &TALVENControlsEditor::showControls);
  // The tracks matter too: their triggers decide what can be added, and the used keys decide the
  // findings.
  connect(&edit_, &EditProject::tracksChanged, this, &TALVENControlsEditor::showControls);
  // Last, because applyTexts uses the widgets created above and ends in showControls.
  keepStyled(*this, [this] { applyTexts(); });
}

std::vector<TlvUsedTrigger> TALVENControlsEditor::addable() const {
  std::vector<TlvUsedTrigger> list = collectUsedTriggers(edit_.tracks());
  const TlvControls& controls = edit_.controls();
  // Drops the triggers whose key a control already has as its id, so the menu does not offer a key
  // twice.
  std::erase_if(list, [&controls](const TlvUsedTrigger& used) {
    return std::ranges::any_of(controls, [&used](const TlvControl& c) { return c.id == used.key; });
  });
  return list;
}

void TALVENControlsEditor::store(std::vector<TlvControl> controls) {
  // The new list goes in first, so that markDirtyAndPush already works on the changed project.
  edit_.setControls(std::move(controls));
  edit_.markDirtyAndPush();
}

void TALVENControlsEditor::addControl(const std::string& key, bool isImpulse) {
  TALVEN_ASSERT_MAIN_THREAD();
  TlvControl control;
  control.id = key;
  // Starts with the short key as its label, so the field has a text the user can replace.
  control.label = std::string(shortTriggerKey(key));
  // Follows the rule of controlKindFits: a button for an impulse key, a slider for a value key.
  control.kind = isImpulse ? "button" : "slider";
  TlvControls controls = edit_.controls();
  controls.push_back(std::move(control));
  // Set before store, so the row that a change signal builds for the new control is open from the
  // start.
  openID_ = key;
  store(std::move(controls));
  talvenLog(TALVENLogLevel::info, "🎛️ Bedienelement angelegt: " + key);
}

void TALVENControlsEditor::removeControl(const TlvControl& control) {
  TALVEN_ASSERT_MAIN_THREAD();
  const std::string id = control.id;  // the control may live in the list that changes
  TlvControls controls = edit_.controls();
  // Takes out every control with this id, duplicates included, unlike updateControl, which changes
  // only the first.
  std::erase_if(controls, [&id](const TlvControl& c) { return c.id == id; });
  // Otherwise a control added later under the same key would count as open.
  if (openID_ == id) openID_.clear();
  store(std::move(controls));
}

void TALVENControlsEditor::toggleOpen(const std::string& id) {
  // One id is kept, so opening a row closes the one open before. Rows that share an id open and
  // close together.
  openID_ = openID_ == id ? std::string() : id;
  // Opening a row changes nothing in the project, so no signal would refresh the view.
  showControls();
}

void TALVENControlsEditor::updateControl(const std::string& id, const std::function<void(TlvControl&)>& change) {
  TALVEN_ASSERT_MAIN_THREAD();
  TlvControls controls = edit_.controls();
  const auto it = std::ranges::find_if(controls, [&id](const TlvControl& c) { return c.id == id; });
  // With no control of this id left, the edit is dropped: nothing is stored and the project is not
  // marked.
  if (it == controls.end()) return;
  change(*it);
  store(std::move(controls));
}

// Returns a reference into the project's list, or the caller's copy when the id is gone. It must
// not be kept across a change of the list, and the copy must outlive its use.
const TlvControl& TALVENControlsEditor::readControl(const std::string& id, const TlvControl& copy) const {
  const TlvControls& controls = edit_.controls();
  const auto it = std::ranges::find_if(controls, [&id](const TlvControl& c) { return c.id == id; });
  return it == controls.end() ? copy : *it;
}

void TALVENControlsEditor::setTranslation(const TlvControl& control, const std::string& code, const std::string& text) {
  // Starts from the map of the control passed in and replaces the stored map as a whole. An empty
  // text removes the code, so with two translations stored, clearing one leaves a map of size 1.
  std::map<std::string, std::string> i18n = control.i18n;
  if (text.empty())
    i18n.erase(code);
  else
    i18n[code] = text;
  // Moving out of the captured map is fine because updateControl calls the change at most once.
  updateControl(control.id, [&i18n](TlvControl& c) { c.i18n = std::move(i18n); });
}

QStringList TALVENControlsEditor::findingTexts() const {
  QStringList texts;
  for (const QLabel* line : findings_) texts << line->text();
  return texts;
}

// Brings the whole view in line with the project and can be called at any time. Rows are reused
// where possible, while the menu and the findings are built anew on each call.
void TALVENControlsEditor::showControls() {
  const TlvControls& controls = edit_.controls();
  count_->setText(QString::number(controls.size()));
  empty_->setVisible(controls.empty());

  // The rows stay while the ids at their places stay, so a field being typed in keeps its focus.
  std::vector<std::string> ids;
  for (const TlvControl& c : controls) ids.push_back(c.id);
  // Compares ids and their order: a changed label keeps all rows, while adding, removing or
  // reordering controls replaces every one of them.
  if (ids != rowIDs_) {
    // A row may be the sender of the change (its remove button): it goes once the event is done.
    for (ControlRow* row : rows_) {
      row->hide();
      row->deleteLater();
    }
    rows_.clear();
    for (size_t i = 0; i < controls.size(); ++i) {
      auto* row = new ControlRow(*this, rowBox_);
      rowList_->addWidget(row);
      row->setVisible(true);
      rows_.push_back(row);
    }
    rowIDs_ = std::move(ids);
  }
  // From here on rows_ has one row per control in the same order, so the shared index is valid.
  for (size_t i = 0; i < controls.size(); ++i) rows_[i]->showControl(controls[i], controls[i].id == openID_);
  rowBox_->setVisible(!controls.empty());

  const std::vector<TlvUsedTrigger> offered = addable();
  menu_->clear();
  for (const TlvUsedTrigger& used : offered) {
    QAction* item = menu_->addAction(shortKey(used.key) + QStringLiteral("  ·  ") + QString::fromStdString(used.subtitle()));
    // Key and kind are captured by value, since the list of offered triggers ends with this call
    // while the menu item stays.
    connect(item, &QAction::triggered, this, [this, key = used.key, impulse = used.isImpulse] { addControl(key, impulse); });
  }
  add_->setVisible(!offered.empty());
  // The note shows only when there is neither a control nor a trigger to add; with controls
  // present, the missing button is enough.
  noneAddable_->setVisible(offered.empty() && controls.empty());

  // findings_ holds the text labels. Their parent is the line's widget, and deleting it takes
  // symbol and text along and removes the line from the layout.
  for (QLabel* line : findings_) delete line->parentWidget();
  findings_.clear();
  const QColor warn = themeColor(QStringLiteral("warn"));
  for (const TlvControlWarning& finding : controlWarnings(controls, edit_.tracks())) {
    auto* line = new QWidget(findingBox_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* symbol = new QLabel(line);
    symbol->setPixmap(reactSymbol(QStringLiteral("exclamationmark.triangle"), 10, warn, devicePixelRatioF()));
    auto* text = new QLabel(shortKey(finding.id) + QStringLiteral(": ") + finding.text, line);
    text->setObjectName(QStringLiteral("controlFinding"));
    text->setFont(pointFont(10));
    text->setWordWrap(true);
    setTextColour(text, warn);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    findingList_->addWidget(line);
    line->setVisible(true);
    // Keeps the label rather than the line, because findingTexts reads the shown text from it.
    findings_.push_back(text);
  }
  findingBox_->setVisible(!findings_.empty());
}

void TALVENControlsEditor::applyTexts() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  const qreal ratio = devicePixelRatioF();
  symbol_->setPixmap(reactSymbol(QStringLiteral("hand.tap"), 11, dim, ratio));
  // Upper case is applied after the lookup, so the stored translation can keep its normal
  // spelling.
  title_->setText(talvenLocalized(QStringLiteral("controls_title")).toUpper());
  for (QLabel* label : {title_, count_, empty_, noneAddable_}) setTextColour(label, dim);
  empty_->setText(talvenLocalized(QStringLiteral("controls_empty")));
  noneAddable_->setText(talvenLocalized(QStringLiteral("controls_none_addable")));
  add_->setText(talvenLocalized(QStringLiteral("controls_add")));
  add_->setIcon(QIcon(reactSymbol(QStringLiteral("plus.circle"), 11, accent, ratio)));
  setTextColour(add_, accent);
  // The findings' texts follow the language.
  showControls();
}
