/*
 * Lays out the editor window's content and mirrors the model's state in it. Buttons and keys call
 * the model and alter no widget themselves; the model's changed signal leads to refresh, which
 * sets the dimming, the banner, the unsaved mark, the status and the button states. The build
 * methods run once, from the constructor, and store the widgets refresh needs, so they have to
 * come before it. Showing the window from the program reverts the draft.
 */
#include "tools/reference/profile_editor_view.h"

#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/profile_editor_cards.h"
#include "tools/reference/profile_editor_model.h"
#include "tools/reference/profile_editor_sidebar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kEditorMinWidth = 820;
constexpr int kEditorMinHeight = 560;
constexpr int kProfileColumnWidth = 230;
constexpr qreal kBuiltInOpacity = 0.65;

}  // namespace

// split_ is made first because the sidebar and the editor column take it as their parent. refresh
// is tied in last, to the model's changed signal and through keepStyled, when the pointers it
// follows have been set.
ProfileEditorView::ProfileEditorView(ProfileEditorModel& model, QWidget* parent)
    : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("profileEditor"));
  setMinimumSize(kEditorMinWidth, kEditorMinHeight);
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  split_ = new QSplitter(Qt::Horizontal, this);
  split_->setObjectName(QStringLiteral("profileSplit"));
  split_->setChildrenCollapsible(false);
  split_->setHandleWidth(1);
  auto* sidebar = new ProfileEditorSidebar(*model_, split_);
  sidebar->setMinimumWidth(kProfileColumnWidth);
  split_->addWidget(sidebar);
  split_->addWidget(buildEditorColumn());
  // Extra width goes to the editor column, since the sidebar's stretch factor stays 0. The
  // starting sizes are 230 and 820 - 230 = 590.
  split_->setStretchFactor(1, 1);
  split_->setSizes({kProfileColumnWidth, kEditorMinWidth - kProfileColumnWidth});
  keepStyled(*split_, [this] {
    split_->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                              .arg(themeColor(QStringLiteral("line")).name(QColor::HexArgb)));
  });
  frame->addWidget(split_);
  bindKeys();
  connect(model_, &ProfileEditorModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this] { refresh(); });
}

// Only the content widget scrolls; the bottom bar is added below the scroll area in the outer
// column and therefore keeps its place.
QWidget* ProfileEditorView::buildEditorColumn() {
  auto* editor = new QWidget(split_);
  editor->setObjectName(QStringLiteral("editorColumn"));
  auto* column = new QVBoxLayout(editor);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* scroll = new QScrollArea(editor);
  scroll->setObjectName(QStringLiteral("editorScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar always there, the viewport keeps its width when the cards grow past its height,
  // so their layout does not jump.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("editorContent"));
  auto* items = new QVBoxLayout(content);
  items->setContentsMargins(16, 16, 16, 16);
  items->setSpacing(14);
  items->addWidget(buildHeader(content));
  items->addWidget(buildLockBanner(content));
  items->addWidget(new ProfileEditorCards(*model_, content));
  items->addSpacing(20);
  items->addStretch(1);
  // The effect acts on the content widget and everything in it, header and banner included, but
  // not on the bottom bar. It changes only the painting and keeps no control from being used.
  dimming_ = new QGraphicsOpacityEffect(content);
  content->setGraphicsEffect(dimming_);
  scroll->setWidget(content);
  // The window's "base" shows through the scrolled column (setWidget makes it opaque).
  content->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  column->addWidget(scroll, 1);
  column->addWidget(buildBottomBar());
  return editor;
}

QWidget* ProfileEditorView::buildHeader(QWidget* parent) {
  auto* header = new ToolPaneHeader(QStringLiteral("pe_title"), QStringLiteral("pe_sub"), parent);
  unsaved_ = new QLabel(header);
  unsaved_->setObjectName(QStringLiteral("pe_unsaved"));
  unsaved_->setFont(monospacedFont(10));
  localizeText(*unsaved_, QStringLiteral("pe_unsaved"));
  keepStyled(*unsaved_, [this] { setTextColour(unsaved_, themeColor(QStringLiteral("warn"))); });
  header->trailing()->addWidget(unsaved_, 0, Qt::AlignTop);
  return header;
}

// The two colours are functions, not values, so the theme's current "glow" is looked up whenever
// they are called: at 10 % opacity for the fill, 30 % for the outline. Visibility is left to
// refresh, which shows the banner only for a built-in draft.
QWidget* ProfileEditorView::buildLockBanner(QWidget* parent) {
  const ToolColour fill = [] { return withOpacity(themeColor(QStringLiteral("glow")), 0.10); };
  const ToolColour outline = [] { return withOpacity(themeColor(QStringLiteral("glow")), 0.30); };
  auto* banner = new ToolCard(fill, outline, parent);
  banner->setObjectName(QStringLiteral("lockBanner"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("lock"), 11, toolRole(QStringLiteral("glow")), banner), 0,
                 Qt::AlignVCenter);
  auto* text = new QLabel(banner);
  text->setObjectName(QStringLiteral("pe_locked"));
  text->setFont(pointFont(11));
  text->setWordWrap(true);
  localizeText(*text, QStringLiteral("pe_locked"));
  keepStyled(*text, [text] { setTextColour(text, themeColor(QStringLiteral("textPrimary"))); });
  row->addWidget(text, 1, Qt::AlignVCenter);
  auto* duplicate = new QPushButton(banner);
  duplicate->setObjectName(QStringLiteral("bannerDuplicate"));
  duplicate->setFont(pointFont(11));
  localizeText(*duplicate, QStringLiteral("pe_duplicate"));
  connect(duplicate, &QPushButton::clicked, model_, [this] { model_->duplicateDraft(); });
  row->addWidget(duplicate, 0, Qt::AlignVCenter);
  lockBanner_ = banner;
  return banner;
}

QWidget* ProfileEditorView::buildBottomBar() {
  auto* bar = new ToolCard(toolRole(QStringLiteral("surface")), {}, this);
  bar->setObjectName(QStringLiteral("bottomBar"));
  bar->setRadius(0);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  status_ = new QLabel(bar);
  status_->setObjectName(QStringLiteral("status"));
  status_->setFont(pointFont(11));
  status_->setTextFormat(Qt::PlainText);
  row->addWidget(status_, 0, Qt::AlignVCenter);
  // The stretch keeps Revert and Save at the right edge even while refresh hides an empty status.
  row->addStretch(1);
  revert_ = new QPushButton(bar);
  revert_->setObjectName(QStringLiteral("pe_revert"));
  revert_->setFont(pointFont(11));
  localizeText(*revert_, QStringLiteral("pe_revert"));
  connect(revert_, &QPushButton::clicked, model_, [this] { model_->revertDraft(); });
  row->addWidget(revert_, 0, Qt::AlignVCenter);
  save_ = new QPushButton(bar);
  save_->setObjectName(QStringLiteral("pe_save"));
  save_->setFont(pointFont(11));
  // This is only the hint, taken from Qt's standard Save sequence; the key itself is bound in
  // bindKeys, so a change there has to be matched here.
  save_->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
  localizeText(*save_, QStringLiteral("pe_save"));
  keepStyled(*save_, [this] { styleProminentButton(*save_, themeColor(QStringLiteral("accent"))); });
  connect(save_, &QPushButton::clicked, model_, [this] { model_->saveDraft(); });
  row->addWidget(save_, 0, Qt::AlignVCenter);
  return bar;
}

void ProfileEditorView::bindKeys() {
  // The window's own keys: the menu's Ctrl+E (and Ctrl+S, Ctrl+D) would otherwise collide.
  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::window);
  // canSave goes along as the key's condition, the same test that enables the Save button in
  // refresh. Duplicate and Export are bound without one.
  keys->add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { model_->saveDraft(); }, [this] { return model_->canSave(); });
  keys->add(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { model_->duplicateDraft(); });
  keys->add(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { model_->exportProfile(); });
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored, and leaves unsaved edits alone. A show from the program reverts the draft and so drops
// them.
void ProfileEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The editor always starts from the stored version of the selected profile.
  if (!event->spontaneous()) model_->revertDraft();
}

// The colour is read at each paint, so a repaint is enough to follow a new theme. This fill is
// what shows behind the transparent scroll area.
void ProfileEditorView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base"))); }

// Reads the model and writes only to widgets. A built-in draft decides the dimming and the banner,
// dirty decides the unsaved mark and Revert, and canSave decides Save.
void ProfileEditorView::refresh() {
  const bool builtIn = model_->draft().builtIn;
  dimming_->setOpacity(builtIn ? kBuiltInOpacity : 1.0);
  lockBanner_->setVisible(builtIn);
  unsaved_->setVisible(model_->dirty());
  status_->setVisible(!model_->status().isEmpty());
  status_->setText(model_->status());
  setTextColour(status_, themeColor(model_->statusFailed() ? QStringLiteral("warn") : QStringLiteral("ok")));
  revert_->setEnabled(model_->dirty());
  save_->setEnabled(model_->canSave());
}
