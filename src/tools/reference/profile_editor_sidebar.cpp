/*
 * Builds the editor's left column and keeps its list in step with the model in both directions. A
 * row the user picks goes to the model as a profile id; the model's changed signal comes back
 * through refresh, which marks the row of the selected id and enables or disables Delete. A change
 * in the store makes fillList rebuild the rows, and that ends in refresh too. Both methods block
 * the list's signals while they work, so a selection set from code is not taken for the user's
 * choice.
 */
#include "tools/reference/profile_editor_sidebar.h"

#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"
#include "tools/reference/profile_editor_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kSidebarRowSymbol = 9;
constexpr int kSidebarToolSymbol = 11;
constexpr int kSidebarRowPadding = 5;
// refresh finds the label by this name, and profileRow's style sheet spells it out as
// QLabel#profileName, so a new name has to go into the style sheet as well.
const QString kProfileNameLabel = QStringLiteral("profileName");

// One list row: the lock or pencil, then the name over the author.
QWidget* profileRow(const TLVRefProfile& profile, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(qs(profile.id));
  // Clicks reach the list beneath, which selects the row.
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(8, kSidebarRowPadding, 8, kSidebarRowPadding);
  line->setSpacing(6);
  line->addWidget(new ToolSymbolLabel(profile.builtIn ? QStringLiteral("lock") : QStringLiteral("pencil"),
                                      kSidebarRowSymbol, toolRole(QStringLiteral("textDim")), row),
                  0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* name = new QLabel(qs(profile.name), row);
  name->setObjectName(kProfileNameLabel);
  // Plain text, because a QLabel otherwise guesses the format and would render a name that holds
  // HTML tags instead of showing its characters.
  name->setTextFormat(Qt::PlainText);
  texts->addWidget(name);
  if (!profile.author.empty()) {
    auto* author = new QLabel(qs(profile.author), row);
    author->setObjectName(QStringLiteral("profileAuthor"));
    author->setTextFormat(Qt::PlainText);
    author->setFont(pointFont(9));
    texts->addWidget(author);
  }
  line->addLayout(texts, 1);
  // Set on the row itself: the list's own palette reaches its item widgets and
  // would otherwise paint the selected row's texts in the desktop's colours.
  keepStyled(*row, [row] {
    row->setStyleSheet(QStringLiteral("QLabel#profileName { color: %1; } QLabel#profileAuthor { color: %2; }")
                           .arg(themeColor(QStringLiteral("textPrimary")).name(QColor::HexArgb),
                                themeColor(QStringLiteral("textDim")).name(QColor::HexArgb)));
  });
  return row;
}

}  // namespace

// The order matters towards the end: fillList runs into refresh, which uses both list_ and
// delete_, so the list and the toolbar have to exist before it is called.
ProfileEditorSidebar::ProfileEditorSidebar(ProfileEditorModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("profileSidebar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* heading = new QLabel(this);
  heading->setObjectName(QStringLiteral("pe_profiles"));
  heading->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  heading->setContentsMargins(12, 12, 12, 6);
  keepStyled(*heading, [heading] {
    heading->setText(talvenLocalized(QStringLiteral("pe_profiles")).toUpper());
    setTextColour(heading, themeColor(QStringLiteral("textDim")));
  });
  column->addWidget(heading);

  list_ = toolResultList(QStringLiteral("profileList"), this);
  // The item is null when the list is left without a current row; the model then keeps its
  // selection. The id is read from the data fillList stored, not from the row's position.
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) model_.selectProfile(item->data(Qt::UserRole).toString().toStdString());
  });
  // Single selection with no way to clear it: a row the user deselects is selected again.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    // The deselected row is still the current one, so currentItemChanged stays silent here and
    // refresh restores the mark from the model's id.
    if (list_->selectedItems().isEmpty()) refresh();
  });
  column->addWidget(list_, 1);

  auto* divider = new ToolCard(toolRole(QStringLiteral("line")), {}, this);
  divider->setRadius(0);
  divider->setFixedHeight(1);
  column->addWidget(divider);
  column->addWidget(buildToolbar());

  fillList();
  connect(&model_.store(), &TALVENRefProfileStore::profilesChanged, this, [this] { fillList(); });
  connect(&model_, &ProfileEditorModel::changed, this, [this] { refresh(); });
}

QWidget* ProfileEditorSidebar::buildToolbar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("profileToolbar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(6);
  auto* duplicate = toolButton(QStringLiteral("pe_duplicate"), QStringLiteral("plus.square.on.square"),
                               QStringLiteral("pe_duplicate"));
  connect(duplicate, &QToolButton::clicked, &model_, [this] { model_.duplicateDraft(); });
  row->addWidget(duplicate);
  auto* import = toolButton(QStringLiteral("pe_import"), QStringLiteral("square.and.arrow.down"),
                            QStringLiteral("pe_import"));
  connect(import, &QToolButton::clicked, &model_, [this] { model_.importProfile(); });
  row->addWidget(import);
  auto* exporting = toolButton(QStringLiteral("pe_export"), QStringLiteral("square.and.arrow.up"),
                               QStringLiteral("pe_export"));
  connect(exporting, &QToolButton::clicked, &model_, [this] { model_.exportProfile(); });
  row->addWidget(exporting);
  row->addStretch(1);
  delete_ = toolButton(QStringLiteral("pe_delete"), QStringLiteral("trash"), QStringLiteral("pe_delete"));
  connect(delete_, &QToolButton::clicked, &model_, [this] { model_.deleteProfile(); });
  row->addWidget(delete_);
  auto* folder = toolButton(QStringLiteral("rp_open_folder"), QStringLiteral("folder"), QStringLiteral("rp_open_folder"));
  connect(folder, &QToolButton::clicked, &model_, [this] { model_.openFolder(); });
  row->addWidget(folder);
  return bar;
}

// The button starts as a child of the sidebar, and adding it to the toolbar's layout moves it
// under the bar. Icon and tooltip are made inside the keepStyled function because they depend on
// the theme's colour and the localized text.
QToolButton* ProfileEditorSidebar::toolButton(const QString& name, const QString& symbol, const QString& tooltipKey) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setProperty("symbol", symbol);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kSidebarToolSymbol, kSidebarToolSymbol));
  button->setCursor(Qt::PointingHandCursor);
  keepStyled(*button, [button, symbol, tooltipKey] {
    button->setIcon(QIcon(
        toolSymbol(symbol, kSidebarToolSymbol, themeColor(QStringLiteral("textDim")), button->devicePixelRatioF())));
    button->setToolTip(talvenLocalized(tooltipKey));
  });
  return button;
}

void ProfileEditorSidebar::fillList() {
  // Without the block, emptying and refilling the list could emit currentItemChanged and make the
  // model select another profile in the middle of the rebuild.
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const TLVRefProfile& profile : model_.store().profiles()) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, qs(profile.id));
    QWidget* row = profileRow(profile, list_);
    // The list sizes a row by its item's hint and does not ask the widget set on it, so the
    // widget's own hint is copied over.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  refresh();
}

// Brings the marks to the model's state and selects nothing in the model. When no row holds the
// selected id, the current row is left alone and the names get the normal weight.
void ProfileEditorSidebar::refresh() {
  const QString selected = model_.selIDText();
  // fillList already holds a blocker on this list when it calls refresh; the inner one puts back
  // the state it found, so the signals stay blocked until fillList returns.
  const QSignalBlocker quiet(list_);
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const bool chosen = item->data(Qt::UserRole).toString() == selected;
    if (chosen) list_->setCurrentItem(item);
    if (auto* name = list_->itemWidget(item)->findChild<QLabel*>(kProfileNameLabel))
      name->setFont(pointFont(11, chosen ? QFont::DemiBold : QFont::Normal));
  }
  delete_->setEnabled(model_.canDelete());
}
